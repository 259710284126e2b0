// Inline markup of running text and list bodies: emphasis markers, LaTeX's
// special characters, quotes, numeric citations and hard line breaks.
//
// Both conversions read their input once, left to right, and append to a new
// string: nothing is inserted into the middle of a long text.
#include <array>

#include "lexer.h"

namespace AuxFuncs {

namespace {

// Two spaces that end a text line force a line break in front of them. No
// line feed after the command: the spaces would then stand on a line of their
// own, which TeX reads as the end of the paragraph.
constexpr std::string_view kHardBreak = "\\newline";

// Bytes that a marker, an escape, a command word or a citation may start with;
// runs of all other bytes are copied as they are.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : std::string_view("*_~#$%&{}^<>\\[\"`"))
    t[c] = true;
  return t;
}();

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

void convert(std::string_view in, bool text_line, bool& open, std::string& out) {
  const size_t n = in.size();
  out.reserve(n + n / 4 + kHardBreak.size());
  // The hard break is tested at the last two bytes only.
  const size_t plain_end = text_line && n >= 2 ? n - 2 : n;
  size_t i = 0;
  while (i < n) {
    size_t j = i;
    while (j < plain_end && !kSpecial[static_cast<unsigned char>(in[j])]) ++j;
    if (j > i) {
      out.append(in, i, j - i);
      i = j;
      continue;
    }
    if (text_line && i + 2 == n && in[i] == ' ' && in[i + 1] == ' ') out += kHardBreak;
    // A replaced marker leaves i on the character after it, which gets no
    // emphasis step of its own but still goes through the escapes below.
    open = emphasisCommands(in, i, open, out);
    if (i == n) break;
    const char c = in[i];
    switch (c) {
      case '#':
      case '$':
      case '%':
      case '&':
      case '_':
      case '{':
      case '}':
        out += '\\';
        out += c;
        break;
      // Followed by an empty group so that they stay accents of nothing.
      case '^':
        out += "\\^{}";
        break;
      case '~':
        out += "\\~{}";
        break;
      case '<':
      case '>':
      case '\\':
        specialLatexCommands(c, out);
        break;
      case '[':
        if (text_line && citationCommand(in, i, out)) continue;
        out += c;
        break;
      case '"':
        quoteCommand(out);
        break;
      // "!`" and "?`" are the ligatures of the inverted marks: keep them apart.
      case '`':
        if (!out.empty() && (out.back() == '!' || out.back() == '?')) out += "{}";
        out += c;
        break;
      default:
        out += c;
    }
    ++i;
  }
}

bool isSingleMarker(char c) { return c == '*' || c == '_'; }

}  // namespace

bool emphasisCommands(std::string_view in, size_t& i, bool open, std::string& out) {
  const char c = in[i];
  const bool has_next = i + 1 < in.size();
  const bool doubled = has_next && in[i + 1] == c;
  // The opening forms need a non-space after the marker; "no character" (the
  // end of the text) is not a space.
  const bool word_follows_pair = i + 2 < in.size() && in[i + 2] != ' ';
  if (!open) {
    if (isSingleMarker(c) && doubled && word_follows_pair) {
      out += "\\textbf{";
      i += 2;
      return true;
    }
    if (isSingleMarker(c) && !(has_next && (doubled || in[i + 1] == ' '))) {
      out += "\\textit{";
      i += 1;
      return true;
    }
    if (c == '~' && doubled && word_follows_pair) {
      out += "\\underline{";
      i += 2;
      return true;
    }
    return false;
  }
  // Groups do not nest: any closing marker closes the one open group. The
  // character before it is the last one written, replacements included.
  const bool after_space = !out.empty() && out.back() == ' ';
  if (after_space) return true;
  if ((isSingleMarker(c) || c == '~') && doubled) {
    out += '}';
    i += 2;
    return false;
  }
  if (isSingleMarker(c)) {
    out += '}';
    i += 1;
    return false;
  }
  return true;
}

void specialLatexCommands(char c, std::string& out) {
  // The empty group ends the command word, so a following letter or blank
  // stays text.
  switch (c) {
    case '<':
      out += "\\textless{}";
      break;
    case '>':
      out += "\\textgreater{}";
      break;
    default:
      out += "\\textbackslash{}";
  }
}

void quoteCommand(std::string& out) {
  const char before = out.empty() ? ' ' : out.back();
  const bool opens = isBlank(before) || before == '(' || before == '[' || before == '{';
  // An apostrophe right before would join the pair into a triple.
  if (!opens && before == '\'') out += "{}";
  out += opens ? "``" : "''";
}

bool citationCommand(std::string_view in, size_t& i, std::string& out) {
  size_t j = i + 1;
  while (j < in.size() && in[j] != ']') {
    if (in[j] < '0' || in[j] > '9') return false;
    ++j;
  }
  // Empty brackets are text: a citation names a key.
  if (j == in.size() || j == i + 1) return false;
  out += "\\cite{";
  out += in.substr(i + 1, j - i - 1);
  out += '}';
  i = j + 1;
  return true;
}

std::string analyzeTextLine(std::string_view line) {
  std::string out;
  bool open = false;
  convert(line, true, open, out);
  // A heading or a text line must leave its LaTeX balanced.
  if (open) out += '}';
  return out;
}

std::string analyzeListText(std::string_view text, bool& open) {
  std::string out;
  convert(text, false, open, out);
  return out;
}

}  // namespace AuxFuncs
