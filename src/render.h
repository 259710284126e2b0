#pragma once
// The renderer: the LaTeX document of a tree that it reads and never changes.
// All it keeps while it writes (packages, preamble snippets, the settings of
// the parameter blocks, the line map) lives in one object of render.cc.

#include <functional>
#include <iosfwd>
#include <memory>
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
  /// Once the body holds this many bytes it goes on in an unnamed file in
  /// spill_folder (0: the body stays in memory): a long document then needs
  /// memory for its source, not for its LaTeX as well.
  size_t spill_at = 0;
  std::string spill_folder;
  /// Whether a biblatex style that folio does not list is installed on the
  /// machine; null: none is. The renderer asks once per name and starts no
  /// process of its own.
  std::function<bool(const std::string&)> style_installed;
};

/// Body text written out of memory while the rest is rendered: an unnamed
/// file whose pieces each end between two elements, so that no reference or
/// footnote mark is cut in two.
class Spill {
 public:
  /// Null when no such file can be made there: the body then stays in memory.
  static std::unique_ptr<Spill> create(const std::string& folder);
  Spill(const Spill&) = delete;
  Spill& operator=(const Spill&) = delete;
  ~Spill();

  /// Adds a piece, whole or not at all; false (with error() set) when it
  /// could not be written.
  bool append(std::string_view piece);
  /// Calls take with each piece, in order; false when one could not be read.
  bool forEachPiece(const std::function<void(std::string_view)>& take) const;
  bool empty() const { return ends_.empty(); }
  /// errno of the last failure.
  int error() const { return error_; }
  /// Marks the pieces as not to be used: reading them fails with err.
  void fail(int err) {
    failed_ = true;
    error_ = err;
  }

 private:
  explicit Spill(int fd) : fd_(fd) {}
  int fd_;
  std::vector<size_t> ends_;  // offset past each piece
  mutable int error_ = 0;
  bool failed_ = false;
};

/// The start of a run of output lines and the source line that wrote it.
struct OutputSpan {
  long first_line;   ///< 1-based line of the generated text
  long source_line;  ///< 0 for the document frame, which no element wrote
};

/// A rendered document.
struct Output {
  std::string head;  ///< known only once the body is written
  /// The start of the body, when it was written out of memory (or null).
  std::unique_ptr<Spill> spilled;
  std::string body;  ///< the body, or its rest after what was spilled
  std::vector<OutputSpan> line_map;  ///< in output order, when asked for
  /// A reference to a footnote without its definition: a fault of the source,
  /// to be shown with its line; the document is not finished then.
  Xref::Fault footnotes;
  /// The warnings of the rendering, in order, told by tellWarnings() after
  /// the warnings of the footnotes.
  std::vector<std::function<void()>> warnings;
  /// The block whose entries go into bibliography.bib (the last one), or null.
  const Ast::Bibliography* database = nullptr;

  /// Writes the whole document; a spilled piece that cannot be read sets
  /// the stream's badbit (and errno).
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
