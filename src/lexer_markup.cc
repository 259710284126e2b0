// Inline markup of running text and list bodies: emphasis markers, LaTeX's
// special characters, quotes, numeric citations, hard line breaks, inline
// math and code, URLs and links, footnote references and cross-references.
//
// Both conversions read their input once, left to right, and append to a new
// string: nothing is inserted into the middle of a long text.
#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "byte_scan.h"
#include "lexer_markup.h"
#include "text.h"
#include "unicode.h"
#include "xref.h"

namespace Markup {


namespace {

// Two spaces that end a text line force a line break in front of them. No
// line feed after the command: the spaces would then stand on a line of their
// own, which TeX reads as the end of the paragraph.
constexpr std::string_view kHardBreak = "\\newline";

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isWordChar(char c) { return Xref::isNameChar(c) && c != '-'; }

// The characters of a code span as typed. The typewriter font has every
// ASCII glyph at its code, so the specials are set by number, not through
// text commands that borrow other fonts; so is the double quote, which
// babel makes a shorthand in Spanish, German, Catalan and others.
void appendTyped(std::string_view code, std::string& out) {
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    switch (c) {
      case '#': case '$': case '%': case '&':
        out += '\\';
        out += c;
        break;
      case '\\': case '{': case '}': case '<': case '>': case '^': case '~': case '_': case '"':
        out += "\\char" + std::to_string(static_cast<int>(c)) + "{}";
        break;
      case '\'': out += "\\textquotesingle{}"; break;
      case '`': out += "\\textasciigrave{}"; break;
      // Blanks after the first would melt into one.
      case ' ': out += i > 0 && code[i - 1] == ' ' ? "\\ " : " "; break;
      default:
        if (static_cast<unsigned char>(c) >= 0x80) {
          // A glyph the typewriter font lacks would print as nothing.
          const Text::Utf8 u = Text::decodeUtf8(code, i);
          const size_t len = u.length != 0 ? u.length : 1;
          if (Unicode::notInTypewriter(u.code)) {
            out += "\\textrm{";
            out.append(code.substr(i, len));
            out += '}';
          } else {
            out.append(code.substr(i, len));
          }
          i += len - 1;
          break;
        }
        out += c;
    }
  }
}

// A URL for \url or \href: as typed, but "%" and "#" escaped, which both
// take also inside the argument of another command.
void appendUrl(std::string_view url, std::string& out) {
  for (char c : url) {
    if (c == '%' || c == '#') out += '\\';
    out += c;
  }
}

bool startsUrl(std::string_view s) {
  return s.substr(0, 7) == "http://" || s.substr(0, 8) == "https://";
}

// Bytes that end a URL written into running text.
bool endsUrl(char c) {
  return Text::isBlank(c) || c == '<' || c == '>' || c == '"' || c == '`' || c == '{' || c == '}' ||
         c == '|' || c == '\\' || c == '^' || c == '[' || c == ']' || c == '$';
}

// The search state of one text: each search remembers where it found
// nothing, so that a line full of openers stays linear.
struct Spans {
  size_t math_fail = 0;   // no closing "$" before this position
  size_t bracket_at = 0;  // the first "]" at or after the last "[" searched
  size_t line_end = 0;    // the end of the line of the last "$" searched from
  // No run of n backquotes before this; made at the first failed code span.
  std::optional<std::map<size_t, size_t>> code_fail;
};

// "$...$" at in[i]: a "$" before a non-blank opens; a "$" after a non-blank
// and before no digit closes, on the same line.
bool mathSpan(std::string_view in, bool text_line, size_t& i, std::string& out, Spans& spans) {
  if (i + 1 >= in.size() || Text::isBlank(in[i + 1]) || in[i + 1] == '$' || i + 2 < spans.math_fail)
    return false;
  // The search goes from dollar to dollar, up to the end of the line: a text
  // line has no line feed, a list body's line ends are found once each.
  const size_t n = in.size();
  if (text_line) {
    spans.line_end = n;
  } else if (spans.line_end < i + 2) {
    const void* feed = std::memchr(in.data() + i + 2, '\n', n - i - 2);
    spans.line_end = feed ? static_cast<const char*>(feed) - in.data() : n;
  }
  const size_t end = spans.line_end;
  for (size_t from = i + 2;;) {
    const void* found = std::memchr(in.data() + from, '$', end - from);
    if (!found) {
      spans.math_fail = end;
      return false;
    }
    const size_t j = static_cast<const char*>(found) - in.data();
    // "\$" is the math's own dollar; "\\$" a line break, then the close.
    size_t backslashes = 0;
    while (j - backslashes > i + 1 && in[j - backslashes - 1] == '\\') ++backslashes;
    if (backslashes % 2 == 1) {
      from = j + 1;
      continue;
    }
    // A dollar that cannot close ends the search: math never holds a bare
    // "$", so "$5 and $x$" is a price and then math.
    if (Text::isBlank(in[j - 1]) || (j + 1 < n && isDigit(in[j + 1]))) {
      spans.math_fail = j;
      return false;
    }
    out.append(in.substr(i, j + 1 - i));  // math as typed
    i = j + 1;
    return true;
  }
}

// "`code`" at in[i]: a run of backquotes up to the next run of the same length.
bool codeSpan(std::string_view in, size_t& i, std::string& out, Spans& spans) {
  size_t n = 0;
  while (i + n < in.size() && in[i + n] == '`') ++n;
  if (spans.code_fail) {
    const auto failed = spans.code_fail->find(n);
    if (failed != spans.code_fail->end() && i + n < failed->second) return false;
  }
  size_t j = i + n;
  while (j < in.size() && in[j] != '\n') {
    if (in[j] != '`') {
      ++j;
      continue;
    }
    size_t m = 0;
    while (j + m < in.size() && in[j + m] == '`') ++m;
    if (m == n) {
      std::string_view code = in.substr(i + n, j - i - n);
      // One blank inside each end lets the code begin or end with a backquote.
      if (code.size() >= 2 && code.front() == ' ' && code.back() == ' ' &&
          code.find_first_not_of(' ') != std::string_view::npos)
        code = code.substr(1, code.size() - 2);
      // `\clearpage`{=latex}: the writer's own LaTeX, copied as written.
      constexpr std::string_view kRaw = "{=latex}";
      if (in.substr(j + m, kRaw.size()) == kRaw) {
        out += code;
        i = j + m + kRaw.size();
        return true;
      }
      out += "\\texttt{";
      appendTyped(code, out);
      out += '}';
      i = j + m;
      return true;
    }
    j += m;
  }
  if (!spans.code_fail) spans.code_fail.emplace();
  (*spans.code_fail)[n] = j;
  return false;
}

// The end of a bare URL that starts at `from`: trailing punctuation and an
// unbalanced ")" belong to the sentence.
size_t urlEnd(std::string_view in, size_t from) {
  size_t end = from;
  while (end < in.size() && !endsUrl(in[end])) ++end;
  for (;;) {
    if (end == from) return end;
    const char last = in[end - 1];
    if (std::string_view(".,:;!?*_~'").find(last) != std::string_view::npos) {
      --end;
      continue;
    }
    if (last == ')') {
      const std::string_view url = in.substr(from, end - from);
      const auto open = std::count(url.begin(), url.end(), '(');
      const auto close = std::count(url.begin(), url.end(), ')');
      if (close > open) {
        --end;
        continue;
      }
    }
    return end;
  }
}

// At in[i] == ':': "http" or "https" just written at a word start and "//"
// ahead make a bare URL; the scheme is taken back from out.
bool bareUrl(std::string_view in, size_t& i, std::string& out) {
  size_t scheme = 0;
  if (i >= 5 && in.substr(i - 5, 5) == "https") scheme = 5;
  else if (i >= 4 && in.substr(i - 4, 4) == "http") scheme = 4;
  if (scheme == 0 || in.substr(i, 3) != "://") return false;
  const size_t start = i - scheme;
  if (start > 0 && isWordChar(in[start - 1])) return false;
  if (out.size() < scheme || out.compare(out.size() - scheme, scheme, in.substr(start, scheme)) != 0)
    return false;
  const size_t end = urlEnd(in, i + 3);
  if (end == i + 3) return false;
  out.resize(out.size() - scheme);
  out += "\\url{";
  appendUrl(in.substr(start, end - start), out);
  out += '}';
  i = end;
  return true;
}

// "<https://...>" at in[i] == '<'.
bool autolink(std::string_view in, size_t& i, std::string& out) {
  if (!startsUrl(in.substr(i + 1))) return false;
  size_t end = i + 1;
  while (end < in.size() && in[end] != '>' && !endsUrl(in[end])) ++end;
  if (end == in.size() || in[end] != '>') return false;
  out += "\\url{";
  appendUrl(in.substr(i + 1, end - i - 1), out);
  out += '}';
  i = end + 1;
  return true;
}

// Where the text being converted stands: its source line (the first, for a
// text over several lines), whether it is a footnote's, and the registry of
// the references, footnotes and forms it holds.
struct Where {
  long line;
  bool in_footnote;
  Xref::Registry& registry;
  bool note_citations;  // for the checks of --pdf: running text, not a setting's value
  bool checked;         // its references and footnotes are checked
  bool emphasis;        // markers open and close groups: not in a caption or a cell
  bool heading = false;  // copied into a running head, which upper-cases it
};

void convert(std::string_view in, bool text_line, bool& open, std::string& out, const Where& where);

// "[text](https://...)" at in[i] == '['.
bool link(std::string_view in, size_t& i, std::string& out, Spans& spans, const Where& where) {
  if (spans.bracket_at <= i) {
    const size_t close = in.find(']', i);
    spans.bracket_at = close == std::string_view::npos ? in.size() : close;
  }
  const size_t close = spans.bracket_at;
  if (close + 1 >= in.size() || in[close + 1] != '(' || close == i + 1) return false;
  const std::string_view text = in.substr(i + 1, close - i - 1);
  if (text.find('\n') != std::string_view::npos) return false;
  const size_t url = close + 2;
  if (!startsUrl(in.substr(url)) && in.substr(url, 7) != "mailto:") return false;
  size_t end = url;
  int depth = 0;
  while (end < in.size() && !endsUrl(in[end]) && !(in[end] == ')' && depth == 0)) {
    depth += in[end] == '(' ? 1 : in[end] == ')' ? -1 : 0;
    ++end;
  }
  if (end == in.size() || in[end] != ')') return false;
  out += "\\href{";
  appendUrl(in.substr(url, end - url), out);
  out += "}{";
  std::string label;
  bool label_open = false;
  convert(text, true, label_open, label, where);
  if (label_open) label += '}';  // the link text closes what it opens
  out += label;
  out += '}';
  i = end + 1;
  return true;
}

// "[^id]" at in[i] == '['.
bool footnoteReference(std::string_view in, size_t& i, std::string& out, long line,
                       const Where& where) {
  const bool in_footnote = where.in_footnote;
  if (in_footnote || i + 1 >= in.size() || in[i + 1] != '^') return false;
  size_t j = i + 2;
  while (j < in.size() && Xref::isNameChar(in[j])) ++j;
  if (j == i + 2 || j == in.size() || in[j] != ']') return false;
  out += where.registry.footnoteReference(std::string(in.substr(i + 2, j - i - 2)), line,
                                          where.checked);
  i = j + 1;
  return true;
}

// "@fig:name" (also tbl, sec, eq) at a word start, at in[i] == '@'.
bool crossReference(std::string_view in, size_t& i, std::string& out, long line,
                    const Where& where) {
  if (i > 0 && (isWordChar(in[i - 1]) || in[i - 1] == '.')) return false;
  size_t kind = 0;
  for (std::string_view k : {"fig:", "tbl:", "sec:", "eq:"})
    if (in.substr(i + 1, k.size()) == k) kind = k.size();
  if (kind == 0) return false;
  size_t j = i + 1 + kind;
  while (j < in.size() && Xref::isNameChar(in[j])) ++j;
  if (j == i + 1 + kind) return false;
  out += where.registry.reference(std::string(in.substr(i + 1, j - i - 1)), line, where.checked);
  i = j;
  return true;
}

bool isSingleMarker(char c) { return c == '*' || c == '_'; }

// One emphasis step at in[i] while a group is open or not: a marker that
// opens or closes a group is appended to out as its LaTeX and i moves past
// it; anything else leaves out and i alone. Returns whether a group is open
// after.
// Whether in[at] stands at a word's edge for an underscore: the text's end,
// a blank or an ASCII punctuation mark (a letter beyond ASCII is a word's).
inline bool edgeAt(std::string_view in, size_t at) {
  if (at >= in.size()) return true;
  const auto c = static_cast<unsigned char>(in[at]);
  return c == ' ' || c == '\t' || (c < 0x80 && std::ispunct(c) != 0);
}

inline bool emphasisStep(std::string_view in, size_t& i, bool open, std::string& out) {
  const char c = in[i];
  const bool has_next = i + 1 < in.size();
  const bool doubled = has_next && in[i + 1] == c;
  // An underscore inside a word (aq_05, pm25_raw) is a literal one: it opens
  // only after a word's edge and closes only before one.
  if (c == '_') {
    // A run of underscores counts as one: the bytes around the run decide.
    size_t first = i, past = i + 1;
    while (first > 0 && in[first - 1] == '_') --first;
    while (past < in.size() && in[past] == '_') ++past;
    if (!open && first > 0 && !edgeAt(in, first - 1)) return false;
    if (open && !edgeAt(in, past)) return true;
  }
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

// The command words of '<', '>' and a backslash, the quotes and the escapes
// of running text.
inline void latexCommand(char c, std::string& out) {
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

inline void quote(std::string& out) {
  const char before = out.empty() ? ' ' : out.back();
  const bool opens = Text::isBlank(before) || before == '(' || before == '[' || before == '{';
  // An apostrophe right before would join the pair into a triple.
  if (!opens && before == '\'') out += "{}";
  out += opens ? "``" : "''";
}

inline void escape(std::string& out, char c) {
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
      latexCommand(c, out);
      break;
    case '|':
      out += "\\textbar{}";
      break;
    case '"':
      quote(out);
      break;
    default:
      out += c;
  }
}

// Finds the runs of plain bytes in a text, 64 bytes classified at a time: the
// bits of one load serve all the specials in it. A few bytes besides those of
// ByteScan::kMarkupBytes are marked too; each is copied like any other.
class PlainRuns {
 public:
  PlainRuns(std::string_view in, size_t end) : in_(in), end_(end) { load(0); }

  // The end of the run of plain bytes from i, at most end.
  size_t from(size_t i) {
    if (i >= end_) return i;
    for (;;) {
      if (i - at_ >= 64) load(i);
      const uint64_t bits = bits_ >> (i - at_);
      if (bits != 0) return std::min(end_, i + static_cast<size_t>(std::countr_zero(bits)));
      i = at_ + 64;
      if (i >= end_) return end_;
    }
  }

 private:
  // The bits of in[i, i + 64); none past the end. Kept out of line:
  // inlined, its constants would be reloaded at every run.
  [[gnu::noinline]] void load(size_t i) {
    at_ = i;
    bits_ = ByteScan::markupMask(in_, i);
  }

  std::string_view in_;
  size_t end_;
  size_t at_;
  uint64_t bits_;
};

// A "$" at in[i] that opens no math: "$$" inside a line opens nothing,
// neither of its dollars.
inline void dollars(std::string_view in, size_t& i, std::string& out) {
  const bool two = i + 1 < in.size() && in[i + 1] == '$';
  out += two ? "\\$\\$" : "\\$";
  i += two ? 2 : 1;
}

// A run of backquotes at in[i] without its closing run: text as a whole.
inline void backquotes(std::string_view in, size_t& i, std::string& out) {
  const size_t run = in.find_first_not_of('`', i);
  const size_t end = run == std::string_view::npos ? in.size() : run;
  // "!`" and "?`" are the ligatures of the inverted marks: keep them apart.
  if (!out.empty() && (out.back() == '!' || out.back() == '?')) out += "{}";
  out.append(end - i, '`');
  i = end;
}

bool citationCommand(std::string_view in, size_t& i, std::string& out, std::string& keys,
                     const Where& where);
bool textualCitation(std::string_view in, size_t& i, std::string& out, std::string& keys);

// A citation at in[i] == '[' (or "@key" in running text at in[i] == '@'),
// its keys noted on line for the checks.
inline bool citation(std::string_view in, size_t& i, std::string& out, long line,
                     const Where& where) {
  std::string keys;
  // A running head upper-cases its heading, and with it a key or note that
  // follows a citation's optional argument: "GARCIA1967" is no key.
  const size_t from = out.size();
  if (where.heading) out += "\\NoCaseChange{";
  if (in[i] == '@' ? !textualCitation(in, i, out, keys) : !citationCommand(in, i, out, keys, where)) {
    out.resize(from);
    return false;
  }
  if (where.heading) out += '}';
  if (where.note_citations) where.registry.addCitation(keys, line);
  return true;
}

void convert(std::string_view in, bool text_line, bool& open, std::string& out,
             const Where& where) {
  const size_t n = in.size();
  out.reserve(out.size() + n + n / 4 + kHardBreak.size());
  // The hard break is tested at the last two bytes, if they are blanks.
  const size_t plain_end = text_line && n >= 2 && in[n - 2] == ' ' && in[n - 1] == ' ' ? n - 2 : n;
  Spans spans;
  PlainRuns plain(in, plain_end);
  // The source line at i, for references: counted only when one is met.
  size_t counted = 0;
  long line = where.line;
  const auto lineAt = [&](size_t i) {
    if (text_line) return line;  // one line, no line feed in it
    if (counted < i) {
      line += static_cast<long>(ByteScan::countFeeds(in.data() + counted, in.data() + i));
      counted = i;
    }
    return line;
  };
  size_t i = 0;
  while (i < n) {
    const size_t j = plain.from(i);
    if (j > i) {
      out.append(in.data() + i, j - i);
      i = j;
      if (i == n) break;
    }
    if (text_line && i + 2 == n && in[i] == ' ' && in[i + 1] == ' ') out += kHardBreak;
    // A replaced marker leaves i on the character after it, which gets no
    // emphasis step of its own but still goes through the escapes below.
    // Only a marker opens or closes a group.
    if (where.emphasis && (in[i] == '*' || in[i] == '_' || in[i] == '~'))
      open = emphasisStep(in, i, open, out);
    if (i == n) break;
    const char c = in[i];
    switch (c) {
      case '$':
        if (const size_t from = out.size(); mathSpan(in, text_line, i, out, spans)) {
          where.registry.math = true;
          where.registry.characters.noteMath(std::string_view(out).substr(from));
          if (usesUnits(std::string_view(out).substr(from))) where.registry.units = true;
        } else {
          dollars(in, i, out);
        }
        continue;
      case '`':
        if (!codeSpan(in, i, out, spans)) backquotes(in, i, out);
        continue;
      case ':':
        if (bareUrl(in, i, out)) {
          where.registry.link = true;
          continue;
        }
        out += c;
        break;
      case '@':
        if (crossReference(in, i, out, lineAt(i), where)) continue;
        if (text_line && where.registry.textual_citations && (i == 0 || !isWordChar(in[i - 1])) &&
            citation(in, i, out, lineAt(i), where))
          continue;
        out += c;
        break;
      case '#':
      case '%':
      case '&':
      case '_':
      case '{':
      case '}':
      case '^':
      case '~':
        escape(out, c);
        break;
      case '<':
        if (autolink(in, i, out)) {
          where.registry.link = true;
          continue;
        }
        latexCommand(c, out);
        break;
      case '\\':
        // "\$" is a dollar that opens no math.
        if (i + 1 < n && in[i + 1] == '$') {
          out += "\\$";
          i += 2;
          continue;
        }
        latexCommand(c, out);
        break;
      case '>':
        latexCommand(c, out);
        break;
      case '[':
        if (footnoteReference(in, i, out, lineAt(i), where)) continue;
        if (text_line && citation(in, i, out, lineAt(i), where)) continue;
        if (link(in, i, out, spans, where)) {
          where.registry.link = true;
          continue;
        }
        out += c;
        break;
      // A bare bar prints as a dash in LaTeX's default font encoding.
      case '|':
      case '"':
        escape(out, c);
        break;
      // Inside running text a TAB is a blank; a list body keeps it, since
      // TABs give the depth of nested entries.
      case '\t':
        out += text_line ? ' ' : '\t';
        break;
      default: {
        // The plain run after it goes out with it.
        const size_t j = plain.from(i + 1);
        out.append(in.data() + i, j - i);
        i = j;
        continue;
      }
    }
    ++i;
  }
}

// The characters BibTeX allows in a key that folio cites by name.
bool isKeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == ':' || c == '.';
}

// "[@key]" or "[@a; @b]" at in[i]: appends \cite{a,b} and moves i past "]".
bool namedCitation(std::string_view in, size_t& i, std::string& out, std::string& keys,
                   const char* command) {
  const size_t n = in.size();
  size_t j = i + 1;
  for (;;) {
    if (j >= n || in[j] != '@') return false;
    const size_t start = ++j;
    while (j < n && isKeyChar(in[j])) ++j;
    if (j == start) return false;
    if (!keys.empty()) keys += ',';
    keys.append(in, start, j - start);
    while (j < n && in[j] == ' ') ++j;
    if (j < n && in[j] == ']') break;
    if (j >= n || in[j] != ';') return false;
    ++j;
    while (j < n && in[j] == ' ') ++j;
  }
  out += command;
  out += '{';
  out += keys;
  out += '}';
  i = j + 1;
  return true;
}

// A key after "@": it starts with a letter, digit or "_" and ends before
// trailing punctuation (a full stop after "@key" ends the sentence).
size_t keyEnd(std::string_view in, size_t start) {
  if (start >= in.size() || !(isKeyChar(in[start]) && in[start] != '-' && in[start] != ':' &&
                              in[start] != '.'))
    return start;
  size_t j = start;
  while (j < in.size() && isKeyChar(in[j])) ++j;
  while (j > start + 1 && (in[j - 1] == '.' || in[j - 1] == ':' || in[j - 1] == '-')) --j;
  return j;
}

bool isCrossReference(std::string_view key) {
  for (std::string_view k : {"fig:", "tbl:", "sec:", "eq:"})
    if (key.substr(0, k.size()) == k) return true;
  return false;
}

// One citation of a bracket as pandoc writes it: "see @key, p. 42",
// "-@key" (the year alone).
struct CiteItem {
  std::string_view prefix, key, suffix;
  bool suppress = false;
};

// Splits the bracket's text at ";" into citations, each with one "@key" at
// the start of a word; false when a piece holds none.
bool citeItems(std::string_view text, std::vector<CiteItem>& items) {
  for (size_t from = 0; from <= text.size();) {
    const size_t semi = std::min(text.find(';', from), text.size());
    const std::string_view piece = text.substr(from, semi - from);
    CiteItem item;
    size_t at = std::string_view::npos;
    for (size_t k = 0; k < piece.size(); ++k) {
      if (piece[k] != '@') continue;
      const bool minus = k > 0 && piece[k - 1] == '-';
      const size_t word = minus ? k - 1 : k;
      if (word > 0 && !Text::isBlank(piece[word - 1])) continue;
      at = k;
      item.suppress = minus;
      break;
    }
    if (at == std::string_view::npos) return false;
    const size_t end = keyEnd(piece, at + 1);
    if (end == at + 1) return false;
    item.key = piece.substr(at + 1, end - at - 1);
    if (isCrossReference(item.key)) return false;
    item.prefix = Text::trimmed(piece.substr(0, item.suppress ? at - 1 : at));
    std::string_view suffix = Text::trimmed(piece.substr(end));
    if (!suffix.empty() && suffix.front() == ',') suffix = Text::trimmed(suffix.substr(1));
    item.suffix = suffix;
    items.push_back(item);
    from = semi + 1;
  }
  return !items.empty();
}

// A note of a citation: its inline markup, balanced. A bracket in it would
// end the optional argument.
std::string citeNote(std::string_view note, const Where& where) {
  std::string out;
  bool open = false;
  convert(note, true, open, out, where);
  if (open) out += '}';
  return out;
}

// The note after a key, "p. 42": a tie after an abbreviation's full stop
// keeps the number on its line ("p.~42", "S.~87") and gives no space of a
// sentence's end.
std::string locator(std::string_view note, const Where& where) {
  std::string out = citeNote(note, where);
  for (size_t k = out.find(". "); k != std::string::npos; k = out.find(". ", k + 2))
    if (k + 2 < out.size() && isDigit(out[k + 2])) out[k + 1] = '~';
  return out;
}

// At in[i] == '[': brackets holding only digits ("[12]"), keys by name
// ("[@key]", "[@a; @b]") or citations as pandoc writes them ("[see @k, p.
// 42]", "[-@k]") are appended as a citation command, i moves past the ']'
// and keys gets the keys cited, comma-separated; otherwise nothing changes.
bool citationCommand(std::string_view in, size_t& i, std::string& out, std::string& keys,
                     const Where& where) {
  const char* command = where.registry.auto_citations ? "\\autocite" : "\\cite";
  if (i + 1 < in.size() && in[i + 1] == '@' && namedCitation(in, i, out, keys, command))
    return true;
  keys.clear();
  size_t j = i + 1;
  bool digits = true;
  while (j < in.size() && in[j] != ']' && in[j] != '[' && in[j] != '\n') {
    digits = digits && isDigit(in[j]);
    ++j;
  }
  // "[]" cites nothing: it stays text.
  if (j == in.size() || in[j] != ']' || j == i + 1) return false;
  if (digits) {
    out += command;
    out += '{';
    keys.assign(in.substr(i + 1, j - i - 1));
    out += keys;
    out += '}';
    i = j + 1;
    return true;
  }
  // A link's text is no citation.
  if (j + 1 < in.size() && in[j + 1] == '(') return false;
  std::vector<CiteItem> items;
  if (!citeItems(in.substr(i + 1, j - i - 1), items)) return false;
  const auto notes = [&](const CiteItem& item) {
    if (!item.prefix.empty()) {
      out += '[';
      out += citeNote(item.prefix, where);
      out += "][";
      out += locator(item.suffix, where);
      out += ']';
    } else if (!item.suffix.empty()) {
      out += '[';
      out += locator(item.suffix, where);
      out += ']';
    }
  };
  out += command;
  if (items.size() == 1) {
    // The year alone: biblatex's starred form, where the style has one.
    if (items[0].suppress && where.registry.auto_citations) out += '*';
    notes(items[0]);
    out += '{';
    out += items[0].key;
    out += '}';
  } else {
    out += 's';
    for (const CiteItem& item : items) {
      notes(item);
      out += '{';
      out += item.key;
      out += '}';
    }
    // biblatex reads a bracket after the last key, blanks skipped, as the
    // notes of one more citation: "[@a; @b] [sic]" would lose its "[sic]".
    size_t next = j + 1;
    while (next < in.size() && Text::isBlank(in[next])) ++next;
    if (next < in.size() && in[next] == '[') out += "\\relax{}";
  }
  for (const CiteItem& item : items) {
    if (!keys.empty()) keys += ',';
    keys.append(item.key);
  }
  i = j + 1;
  return true;
}

// "@key" at the start of a word in running text: the author in the text,
// the year in parentheses ("Rossi (2018)").
bool textualCitation(std::string_view in, size_t& i, std::string& out, std::string& keys) {
  // "@@k" and a cross-reference without its name ("@fig:") stay text.
  if ((i > 0 && in[i - 1] == '@') || isCrossReference(in.substr(i + 1))) return false;
  const size_t end = keyEnd(in, i + 1);
  if (end == i + 1) return false;
  keys.assign(in.substr(i + 1, end - i - 1));
  out += "\\textcite{";
  out += keys;
  out += '}';
  i = end;
  return true;
}

}  // namespace

void appendEscaped(std::string& out, char c) { escape(out, c); }

std::string renderLine(Xref::Registry& registry, std::string_view line, long source_line,
                       bool in_footnote) {
  std::string out;
  renderLine(registry, line, source_line, in_footnote, true, out);
  return out;
}

void renderLine(Xref::Registry& registry, std::string_view line, long source_line,
                bool in_footnote, bool note_citations, std::string& out) {
  out.clear();
  appendLine(registry, line, source_line, in_footnote, note_citations, out);
}

namespace {

// \underline sets its text in a box, which loses a footnote: the mark stays
// in the group, the text follows it. Groups that close after out's end are
// left as they are.
void splitUnderlined(std::string& out, size_t from) {
  if (out.find(Xref::kMark, from) == std::string::npos) return;
  constexpr std::string_view kOpen = "\\underline{";
  for (size_t at = out.find(kOpen, from); at != std::string::npos; at = out.find(kOpen, at + 1)) {
    size_t end = at + kOpen.size();
    int depth = 1;
    for (; end < out.size() && depth > 0; ++end) {
      if (out[end] == '\\')
        ++end;
      else
        depth += out[end] == '{' ? 1 : out[end] == '}' ? -1 : 0;
    }
    if (depth > 0) return;
    std::string group = out.substr(at, end - at);
    const std::string texts = Xref::splitFootnotes(group);
    if (texts.empty()) continue;
    out.replace(at, end - at, group + texts);
  }
}

}  // namespace

void appendLine(Xref::Registry& registry, std::string_view line, long source_line,
                bool in_footnote, bool note_citations, std::string& out) {
  bool open = false;
  const size_t from = out.size();
  convert(line, true, open, out,
          Where{source_line, in_footnote, registry, note_citations, true, true});
  // A heading or a text line must leave its LaTeX balanced.
  if (open) out += '}';
  splitUnderlined(out, from);
}

std::string renderHeading(Xref::Registry& registry, std::string_view text, long source_line) {
  std::string out;
  bool open = false;
  Where where{source_line, false, registry, true, true, true};
  where.heading = true;
  convert(text, true, open, out, where);
  if (open) out += '}';
  splitUnderlined(out, 0);
  return out;
}

std::string renderListText(Xref::Registry& registry, std::string_view text, bool& open, long line) {
  std::string out;
  convert(text, false, open, out, Where{line, false, registry, false, true, true});
  splitUnderlined(out, 0);
  return out;
}

bool usesUnits(std::string_view math) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  for (size_t at = math.find('\\'); at != std::string_view::npos; at = math.find('\\', at)) {
    size_t end = at + 1;
    while (end < math.size() && letter(math[end])) ++end;
    const std::string_view word = math.substr(at + 1, end - at - 1);
    if (word == "SI" || word == "si" || word == "num" || word == "qty") return true;
    at = end == at + 1 ? at + 2 : end;  // past a control symbol such as "\\"
    if (at >= math.size()) break;
  }
  return false;
}

void appendSpans(Xref::Registry& registry, std::string_view text, long source_line,
                 std::string& out) {
  // Only a text with a span, a citation, a link or a reference is read as
  // running text; any other prints as typed, as captions and cells always have.
  if (text.find_first_of("[$`@<") == std::string_view::npos &&
      text.find("://") == std::string_view::npos) {
    for (char c : text) {
      if (ByteScan::kEscaped[static_cast<unsigned char>(c)])
        escape(out, c);
      else
        out += c;
    }
    return;
  }
  // The blanks around it as typed: two at the end would be a hard break.
  constexpr std::string_view kBlanks = " \t\n";
  const size_t first = text.find_first_not_of(kBlanks);
  const size_t last = text.find_last_not_of(kBlanks) + 1;
  out += text.substr(0, first);
  bool open = false;
  convert(text.substr(first, last - first), true, open, out,
          Where{source_line, true, registry, true, true, false});
  out += text.substr(last);
}

}  // namespace Markup
