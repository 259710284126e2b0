#pragma once
// The renderer: the LaTeX document of a tree that it reads and never changes.
// All it keeps while it writes (packages, preamble snippets, the settings of
// the parameter blocks, the line map) lives in one object of render.cc.

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ast.h"
#include "xref.h"


namespace Render {

struct Options {
  /// Whether the output's line map is made (only --pdf reads it).
  bool map_lines = false;
  /// Bytes to reserve for the body: a little more than the source, one
  /// allocation instead of a series of doubling copies.
  size_t reserve = 0;
  /// The source's folder as the .tex file's folder reaches it ("../../" for
  /// a source in the working folder), for the databases the document names.
  std::string source_folder = "../../";
};

/// The start of a run of output lines and the source line that wrote it.
struct OutputSpan {
  long first_line;   ///< 1-based line of the generated text
  long source_line;  ///< 0 for the document frame, which no element wrote
};

/// A rendered document.
struct Output {
  std::string head;  ///< known only once the body is written
  std::string body;
  std::vector<OutputSpan> line_map;  ///< in output order, when asked for
  /// A reference to a footnote without its definition: a fault of the source,
  /// to be shown with its line; the document is not finished then.
  Xref::Fault footnotes;
  /// The warnings of the rendering, in order, told by tellWarnings() after
  /// the warnings of the footnotes.
  std::vector<std::function<void()>> warnings;
  /// The block whose entries go into bibliography.bib (the last one), or null.
  const Ast::Bibliography* database = nullptr;

  /// Writes the whole document.
  void write(std::ostream& out) const;
  /// The whole document as one text.
  std::string text() const;
  /// The source line that wrote line n of the document (0: none).
  long sourceLine(long n) const;
  void tellWarnings() const;
};

/// Renders the document. The registry holds what the scan collected (labels,
/// footnote definitions); what the rendering meets in the text (references,
/// footnote references, citations) is noted in it, anew at each rendering,
/// and references and footnotes are resolved from it.
Output render(const Ast::Document& document, Xref::Registry& registry, const Options& options);

}  // namespace Render
