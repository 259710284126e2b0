#pragma once
// From the written .tex file to a PDF: checks of the files and citations the
// document needs, the latexmk run, and LaTeX and biber errors reported on
// the source line that caused them.

#include <string>
#include <vector>

#include "ast.h"
#include "render.h"
#include "xref.h"

namespace Pdf {

/// Where the run's files are; paths are relative to the working directory.
struct Project {
  std::string source;      ///< the source path as given, for messages
  std::string tex_dir;     ///< folder of the .tex file, where LaTeX runs
  std::string images_dir;  ///< folder of the images
  std::string tex_name;    ///< base name of the .tex file, e.g. "doc.tex"
  std::string root_dir = "latex";         ///< the project folder, which holds the others
  std::string build_dir = "latex/build";  ///< LaTeX's own files: log, aux, the PDF being made
};

/// Something the document names that typesetting would miss.
struct Problem {
  long line;            ///< source line of the element that names it
  std::string message;  ///< what is missing
  bool warning = false;  ///< told, but typesetting goes on
};

/// Missing images, CSV files and .bib files named by a parameter, citations
/// without a bibliography entry, then (as warnings) entries of the
/// bibliography block that nothing cites, in source order.
std::vector<Problem> checkDocument(const Ast::Document& root, const Xref::Registry& registry,
                                   const Project& project);

/// The paths of the images, CSV files and .bib files the document names, in
/// source order, as checkDocument looks for them (an image without extension stands for the
/// files of that name that graphicx finds).
std::vector<std::string> namedFiles(const Ast::Document& root, const Project& project);

/// Whether kpsewhich finds the .bbx file of a biblatex style on this
/// machine; a name that could not be a file's is no style.
bool styleInstalled(const std::string& style);

/// One error of a LaTeX log.
struct LatexError {
  std::string message;  ///< the text after "! ", wrapped lines joined
  long tex_line;        ///< the line of "l.NNN", 0 when the log names none
  std::string context;  ///< what the log shows of that line up to the error
  std::string runaway;  ///< the text of a "Runaway argument?" just before it
};

/// The errors of a LaTeX log in order; the follow-up "Emergency stop" and the
/// final "Fatal error" lines are not errors of their own.
std::vector<LatexError> latexErrors(const std::string& log);

/// True when the context that a log shows can come from this line of the
/// .tex file: an "l.NNN" inside a package file counts its own lines.
bool contextMatches(const std::string& tex_line, const std::string& context);

/// What a failure report says of one LaTeX error.
struct Explanation {
  std::string message;  ///< the log's message, naming the command or character at fault
  std::string hint;     ///< the likely cause when folio can know it, else ""
  long tex_line;        ///< the .tex line to report on, 0 when none is known
  bool from_context;    ///< tex_line is the log's "l.NNN", still to be checked
};

/// The message, hint and line of an error, given the lines of the .tex file.
Explanation explain(const LatexError& error, const std::vector<std::string>& tex_lines);

/// One error of a biber log.
struct BiberError {
  std::string message;   ///< the text after "ERROR - "
  std::string database;  ///< the data source biber was reading, as it names it, or ""
};

/// The errors of the "ERROR - " lines of a biber log, each with the data
/// source that biber had found last before it.
std::vector<BiberError> biberErrors(const std::string& blg);

/// Checks, typesets the written .tex with latexmk and reports what went wrong
/// on standard error, on the source line that the rendered document's line
/// map names; prints the PDF's path on success. Returns the exit status.
int typeset(const Ast::Document& root, const Render::Output& rendered, const Project& project,
            const std::vector<Problem>& problems);

}  // namespace Pdf
