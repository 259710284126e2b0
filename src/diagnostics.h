#pragma once
// How messages reach the writer: every message folio prints is made here,
// on the stream it belongs to, with colour codes only where someone sees them,
// and under a source error the line it stands on with a caret at the column.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace Diagnostics {

/// Whether colour codes go to the stream on this file descriptor.
/// FORCE_COLOR (set, non-empty) turns them on and wins over NO_COLOR (set,
/// non-empty), which turns them off; otherwise only a terminal gets them.
bool useColor(int fd);

/// From now on every message about the source names it the GNU way, for
/// editors and their problem matchers: "SOURCE:LINE:COLUMN: error: message",
/// "SOURCE:LINE: warning: message", warnings on standard error. For --pdf
/// and --watch, whose standard output is the PDF's path; "" goes back to
/// the plain form.
void useFileForm(const std::string& source);

/// "Line N: message" of an error in the source, the prefix in bold red when
/// standard error takes colour; in the file form "SOURCE:N:COLUMN: error:
/// message" (column 1-based, in bytes; left out when 0), "error:" in bold red.
/// It is thrown, and shown by sourceError.
std::string lineMessage(long line, const std::string& message, long column = 0);

/// A source error as thrown (lineMessage and the context under it), on
/// standard error.
void sourceError(const std::string& text);

/// "Line N: message" on standard output, for a source that is odd but
/// compiles; the prefix in bold yellow when standard output takes colour. In
/// the file form "SOURCE:N: warning: message" on standard error.
void lineWarning(long line, const std::string& message);

/// "The NAME parameter will take the default value" on standard output, the
/// name in bold yellow when standard output takes colour. In the file form
/// "SOURCE:LINE: warning: the NAME parameter will take the default value" on
/// standard error.
void defaultValueWarning(long line, const std::string& name);

/// "folio: text" on standard error: what the run is doing.
void note(std::string_view text);

/// "folio: text" on standard error: why the run fails.
void error(std::string_view text);

/// "folio: cannot write PATH: REASON" on standard error.
void writeError(const std::string& path, const std::string& reason);

/// "FILE:LINE: error: message" on standard error ("FILE: error: message" for
/// line 0; "warning:" for a warning): what the checks of --pdf found, or a
/// LaTeX or biber error on its source line.
void fileMessage(const std::string& file, long line, const std::string& message,
                 bool warning = false);

/// "  text" on standard error, under the message before it.
void detail(std::string_view text);

/// One source line, or the part of a long line around the byte of interest.
struct SourceLine {
  std::string text;         ///< the bytes of the line without its line feed
  size_t column = 0;        ///< index in text of the byte under the caret; text.size(): past the end
  bool cut_before = false;  ///< the line starts before text
  bool cut_after = false;   ///< the line goes on after text
};

/// Reads back the line that holds stream offset at (a position between
/// bytes: the caret goes under the byte that follows it) and leaves the
/// stream where it was. False when the stream cannot be read again.
bool readSourceLine(std::istream& in, std::streamoff at, SourceLine& line);

/// The two lines shown under an error message, each after a line feed:
///   "  37 | source text" and "     |   ^", with the byte under the caret
/// named after it when name_byte is set. Control bytes and bytes that are not
/// UTF-8 show as "?", a TAB as the blanks up to the next multiple of 8; a
/// line that does not fit in 72 columns is cut around the caret ("...").
std::string context(long line_no, const SourceLine& line, bool name_byte);

/// How the caret line names a byte: "byte 0x09 (TAB)", "byte 0x7C ('|')", "byte 0xE9".
std::string byteName(unsigned char c);

/// The text without its colour codes (ESC up to the closing "m").
std::string withoutColor(const std::string& text);

}  // namespace Diagnostics
