#pragma once
// A format file of the document's preamble (mylatexformat), so that a rebuild
// starts pdflatex at \begin{document} instead of loading every package again:
// when the format fits the .tex, the option that loads it, and making it
// after the PDF. Every failure falls back to the plain run; none is an error.

#include <functional>
#include <string>
#include <string_view>

namespace PdfFormat {

/// What a typesetting run does with the format.
struct Choice {
  bool use = false;    ///< typeset with the format
  std::string file;    ///< the format's name in the tex folder, e.g. "doc.fmt"
  std::string reason;  ///< why it is not used, "" when it is
  bool make = false;   ///< to be made from the .tex once the PDF is there
  bool loaded_changed = false;  ///< a file the format loaded changed since
};

/// The format of tex_dir/tex_name, when it was made from the same preamble
/// and none of the files it loaded has changed since. FOLIO_FORMAT=off
/// turns the format off.
Choice choose(const std::string& tex_dir, const std::string& tex_name);

/// " with the preamble's format" or " without the preamble's format
/// (REASON)", for the progress line.
std::string describe(const Choice& choice);

/// The pdflatex option that loads the format, from the tex folder.
std::string option(const Choice& choice);

/// Sets the environment a TeX run is confined by; out is its output folder.
using Confiner = std::function<void(const std::string& out)>;

/// Makes the format from the .tex as it stands, in a folder under build_dir
/// (given from tex_dir too, as build_from_tex), then moves it into tex_dir:
/// detached in the background, or before returning when FOLIO_FORMAT is
/// "wait". read_roots are the folders the preamble may read from (as
/// Confine::encode gives them); a preamble that reads elsewhere gets no
/// format. A failure is recorded and the plain run goes on being used.
void make(const std::string& tex_dir, const std::string& tex_name, const std::string& build_dir,
          const std::string& build_from_tex, const std::string& roots, const Confiner& confine);

/// Before a run without the format because a file it loaded changed: when
/// latexmk's last run used the format, its record (build_dir/BASE.fdb_latexmk)
/// names none of the preamble's files, and the change would go unnoticed
/// for a .tex that is the same; the record is dropped.
void forgetFormatRun(const std::string& build_dir, const std::string& tex_name);

/// The format was used and the run failed: it is not used again for this
/// preamble.
void failedInUse(const std::string& tex_dir, const std::string& tex_name);

/// The text of the .tex before the line of its first \begin{document};
/// npos-free: "" when there is none.
std::string_view preamble(std::string_view tex);

/// The LaTeX read before mylatexformat.ltx: it keeps what the preamble left
/// on the main vertical list and puts it back when the format is loaded, so
/// that the page builder starts the document as it does without the format.
std::string driver();

}  // namespace PdfFormat
