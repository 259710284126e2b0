#pragma once
// How messages reach the writer: colour codes only where someone sees them,
// and under a source error the line it stands on with a caret at the column.

#include <cstddef>
#include <iosfwd>
#include <map>
#include <string>

/// ANSI colour escapes for console messages.
class Color {
 public:
  Color();
  std::string open(int id) const;
  std::string close() const { return "\x1b[0m"; }

 private:
  std::map<int, std::string> codes_;
};

namespace Diagnostics {

/// Whether colour codes go to the stream on this file descriptor.
/// FORCE_COLOR (set, non-empty) turns them on and wins over NO_COLOR (set,
/// non-empty), which turns them off; otherwise only a terminal gets them.
bool useColor(int fd);

/// "Line N: message", the prefix in bold red when standard error takes colour.
std::string lineMessage(long line, const std::string& message);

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
