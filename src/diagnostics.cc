#include "diagnostics.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <istream>
#include <string_view>
#include <vector>

#include "text.h"
namespace Diagnostics {

namespace {

// How much of a line is read back on each side of the caret: far more than is
// shown, and a line of megabytes costs no more than that.
constexpr std::streamoff kReadBack = 4096;
constexpr std::streamoff kReadAhead = 4096;
// Columns of source text in the context line, ellipses included: with the
// gutter the line fits a terminal of 80 columns.
constexpr size_t kWidth = 72;
constexpr size_t kTabStop = 8;
const std::string kEllipsis = "...";

const char kBoldRed[] = "\x1b[1;31m";
const char kBoldYellow[] = "\x1b[1;33m";
const char kReset[] = "\x1b[0m";
const char kProgram[] = "folio: ";

// Set by useFileForm: the source as messages name it.
bool file_form = false;
std::string source_name;

bool setAndNonEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The length of the well-formed UTF-8 sequence at s[i], or 0; a C1 control
// counts as none, since a terminal may act on it.
size_t utf8Length(std::string_view s, size_t i) {
  const Text::Utf8 u = Text::decodeUtf8(s, i);
  return u.code < 0xA0 ? 0 : u.length;
}

// What one column of the context line shows.
struct Cell {
  std::string shown;
  size_t byte;  // index of the character's first byte in the line
};

// The text in the colour, when the stream on fd takes colour.
std::string painted(int fd, const char* color, const std::string& text) {
  return useColor(fd) ? color + text + kReset : text;
}

// Flushed at once: a warning on standard output keeps its place among the
// messages on standard error.
void toStdout(const std::string& line) { std::cout << line << std::endl; }

// Without a copy: "out of memory" goes this way.
void toStderr(std::string_view prefix, std::string_view line) {
  std::cerr << prefix << line << '\n';
}

// "error: " or "warning: " in the colour of its kind, when standard error
// takes colour.
std::string severity(bool warning) {
  return warning ? painted(STDERR_FILENO, kBoldYellow, "warning:") + " "
                 : painted(STDERR_FILENO, kBoldRed, "error:") + " ";
}

// "SOURCE:LINE: warning: message" on standard error.
void fileWarning(long line, const std::string& message) {
  toStderr(source_name + ":" + std::to_string(line) + ": " + severity(true), message);
}

}  // namespace

void useFileForm(const std::string& source) {
  file_form = !source.empty();
  source_name = source;
}

bool useColor(int fd) {
  if (setAndNonEmpty("FORCE_COLOR")) return true;
  if (setAndNonEmpty("NO_COLOR")) return false;
  // A terminal that says it is dumb shows the codes as garbage.
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::string_view(term) == "dumb") return false;
  return isatty(fd) == 1;
}

std::string lineMessage(long line, const std::string& message, long column) {
  if (file_form)
    return source_name + ":" + std::to_string(line) + ":" +
           (column > 0 ? std::to_string(column) + ":" : "") + " " + severity(false) + message;
  return painted(STDERR_FILENO, kBoldRed, "Line " + std::to_string(line)) + ": " + message;
}

void sourceError(const std::string& text) { toStderr("", text); }

void lineWarning(long line, const std::string& message) {
  if (file_form) return fileWarning(line, message);
  toStdout(painted(STDOUT_FILENO, kBoldYellow, "Line " + std::to_string(line)) + ": " + message);
}

void defaultValueWarning(long line, const std::string& name) {
  if (file_form) return fileWarning(line, "the " + name + " parameter will take the default value");
  toStdout("The " + painted(STDOUT_FILENO, kBoldYellow, name) +
           " parameter will take the default value");
}

void note(std::string_view text) { toStderr(kProgram, text); }

void error(std::string_view text) { toStderr(kProgram, text); }

void writeError(const std::string& path, const std::string& reason) {
  error("cannot write " + path + ": " + reason);
}

void fileMessage(const std::string& file, long line, const std::string& message, bool warning) {
  toStderr(file + ":" + (line > 0 ? std::to_string(line) + ":" : "") + " " + severity(warning),
           message);
}

void detail(std::string_view text) { toStderr("  ", text); }

bool readSourceLine(std::istream& in, std::streamoff at, SourceLine& line) {
  in.clear();
  const std::istream::pos_type saved = in.tellg();
  if (saved == std::istream::pos_type(-1) || at < 0) return false;
  const std::streamoff from = std::max<std::streamoff>(0, at - kReadBack);
  const auto wanted = static_cast<size_t>(at - from + kReadAhead);
  std::string buf(wanted, '\0');
  size_t got = 0;
  if (in.seekg(from)) {
    in.read(buf.data(), static_cast<std::streamsize>(wanted));
    got = static_cast<size_t>(in.gcount());
  }
  const bool bad = in.bad();
  in.clear();
  in.seekg(saved);
  // A position past what could be read back: the stream is not the source.
  const auto pos = static_cast<size_t>(at - from);
  if (bad || pos > got) return false;
  buf.resize(got);

  size_t begin = 0;
  line.cut_before = false;
  if (pos > 0) {
    const size_t feed = buf.rfind('\n', pos - 1);
    if (feed != std::string::npos)
      begin = feed + 1;
    else
      line.cut_before = from > 0;
  }
  size_t end = buf.find('\n', pos);
  line.cut_after = end == std::string::npos && got == wanted;
  if (end == std::string::npos) end = got;
  // The CR of a CR LF line end is no part of the line.
  if (end > begin && end < got && buf[end - 1] == '\r' && pos < end) --end;
  line.text = buf.substr(begin, end - begin);
  line.column = pos - begin;
  return true;
}

std::string byteName(unsigned char c) {
  static const char* const kControl[] = {
      "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",
      "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
      "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
  static const char kHex[] = "0123456789ABCDEF";
  std::string name = "byte 0x";
  name += kHex[c >> 4];
  name += kHex[c & 0x0F];
  if (c < 0x20) return name + " (" + kControl[c] + ")";
  if (c == 0x20) return name + " (space)";
  if (c == 0x7F) return name + " (DEL)";
  if (c < 0x7F) return name + " ('" + static_cast<char>(c) + "')";
  return name;
}

std::string context(long line_no, const SourceLine& line, bool name_byte) {
  const std::string_view text = line.text;
  // Every character as the columns it takes; first[i] is the first column of
  // the character that byte i belongs to.
  std::vector<Cell> cells;
  std::vector<size_t> first(text.size() + 1, 0);
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t n = 1;
    first[i] = cells.size();
    if (c == '\t') {
      do cells.push_back({" ", i});
      while (cells.size() % kTabStop != 0);
    } else if (c < 0x20 || c == 0x7F) {
      cells.push_back({"?", i});
    } else if (c < 0x80) {
      cells.push_back({std::string(1, static_cast<char>(c)), i});
    } else if ((n = utf8Length(text, i)) != 0) {
      cells.push_back({std::string(text.substr(i, n)), i});
      for (size_t k = 1; k < n; ++k) first[i + k] = first[i];
    } else {
      n = 1;
      cells.push_back({"?", i});
    }
    i += n;
  }
  first[text.size()] = cells.size();
  const size_t count = cells.size();
  const size_t caret = first[std::min(line.column, text.size())];

  // A line too long for the width shows the columns around the caret; one
  // column more for a caret past the end.
  size_t b = 0;
  size_t e = count;
  const size_t marks = (line.cut_before ? kEllipsis.size() : 0) + (line.cut_after ? kEllipsis.size() : 0);
  if (count + marks > kWidth) {
    const size_t span = kWidth - 2 * kEllipsis.size();  // < count
    b = std::min(caret > span / 2 ? caret - span / 2 : 0, count - span);
    e = b + span;
  }
  const bool left = b > 0 || line.cut_before;
  const bool right = e < count || line.cut_after;

  std::string shown = left ? kEllipsis : "";
  for (size_t k = b; k < e; ++k) shown += cells[k].shown;
  if (right) shown += kEllipsis;

  const std::string number = std::to_string(line_no);
  const size_t width = std::max<size_t>(4, number.size());
  std::string out = "\n" + std::string(width - number.size(), ' ') + number + " |";
  if (!shown.empty()) out += " " + shown;
  out += "\n" + std::string(width, ' ') + " | ";
  out += std::string(caret - b + (left ? kEllipsis.size() : 0), ' ') + "^";
  if (name_byte && line.column < text.size())
    out += " " + byteName(static_cast<unsigned char>(text[line.column]));
  return out;
}

std::string withoutColor(const std::string& text) {
  std::string plain;
  plain.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b') {
      while (i < text.size() && text[i] != 'm') ++i;
      continue;
    }
    plain += text[i];
  }
  return plain;
}

}  // namespace Diagnostics
