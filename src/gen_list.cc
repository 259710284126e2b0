#include "gen_list.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "byte_scan.h"
#include "gen_latex.h"
#include "lexer_markup.h"
#include "memory.h"
#include "text.h"
#include "xref.h"

// Every list is written straight into one string: the body's lines are views
// into it and each entry is appended where it ends up, since one list can be
// most of the document.

namespace {

using std::string_view;
constexpr size_t npos = string_view::npos;

constexpr size_t kCountFrom = size_t{64} << 10;  // bodies whose lines are counted for their room
constexpr int kSpacesPerLevel = 4;
constexpr int kLevels = 6;           // nested levels by indentation
constexpr int kEnumerateLevels = 4;  // the outer levels; the inner ones are itemize

using Text::trimmed;

// Where the first byte other than a blank or a TAB is, or npos.
size_t firstNonBlank(string_view s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] != ' ' && s[i] != '\t') return i;
  return npos;
}

bool isNestedMarker(char c) { return c == '.' || c == '-' || c == '+' || c == '*'; }

// As types, so that the cut below is compiled with the test in it.
struct DotOrDash {
  bool operator()(char c) const { return c == '.' || c == '-'; }
};
struct NestedMarker {
  bool operator()(char c) const { return isNestedMarker(c); }
};

// A line cut at its marker: leading markers are skipped, the label runs up to
// the next marker, the rest follows that marker.
struct Labelled {
  string_view label;
  string_view rest;
  bool has_marker;
};

template <typename IsMarker>
Labelled splitAtMarker(string_view line, IsMarker is_marker) {
  size_t start = 0;
  while (start < line.size() && is_marker(line[start])) ++start;
  size_t stop = start;
  while (stop < line.size() && !is_marker(line[stop])) ++stop;
  if (stop == line.size()) return {line.substr(start), string_view(), false};
  return {line.substr(start, stop - start), line.substr(stop + 1), true};
}

// The label's number as a C-style integer read would give it: blanks, a sign,
// digits. Values beyond the 32-bit range stick at its ends.
long long labelValue(string_view label) {
  size_t i = 0;
  while (i < label.size() && Text::isBlank(label[i])) ++i;
  bool negative = false;
  if (i < label.size() && (label[i] == '+' || label[i] == '-')) negative = label[i++] == '-';
  long long value = 0;
  for (; i < label.size() && label[i] >= '0' && label[i] <= '9'; ++i)
    if (value <= INT_MAX) value = value * 10 + (label[i] - '0');
  if (value > INT_MAX) value = negative ? static_cast<long long>(INT_MAX) + 1 : INT_MAX;
  return negative ? -value : value;
}

// The body can be long and its lines short.
size_t countLineFeeds(string_view s) { return ByteScan::countFeeds(s); }

// An empty string with room for the whole list, so that a long one is written
// once instead of regrown: the body and the commands of each line. Unused room
// is never touched.
// Makes room in out for a list of this body and extra bytes more.
void makeRoom(std::string& out, string_view body, size_t extra) {
  // A short list is not worth the count: twice its size is room enough but
  // for lines of a few bytes, and regrowing a short string is cheap.
  const size_t lines = body.size() < kCountFrom ? body.size() / 32 : 1 + countLineFeeds(body);
  const size_t need = out.size() + body.size() + 32 * lines + 256 + extra;
  if (need <= out.capacity()) return;
  out.reserve(need);
  Memory::preferHugePages(out.data(), out.capacity());
}

const char* nestedEnv(int level) { return level < kEnumerateLevels ? "enumerate" : "itemize"; }

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Appends "\item" and the converted entry text. A letter (or a multibyte
// character) right after the command would join its name, so a blank goes
// between; a leading "[" would be read as the entry's label, so an empty group
// goes between and the blanks before the bracket are dropped. With
// blank_before the text has a blank of its own in front.
void appendItem(std::string& out, string_view text, bool blank_before = false) {
  const size_t first = firstNonBlank(text);
  if (first != npos && text[first] == '[') {
    out += "\\item{}";
    out += text.substr(first);
    return;
  }
  out += "\\item";
  // A reference's mark becomes a word ("Figure~\\ref...") only later.
  if (blank_before ? !text.empty()
                   : !text.empty() && (isAsciiLetter(text[0]) ||
                                       static_cast<unsigned char>(text[0]) >= 0x80 ||
                                       text[0] == Xref::kMark))
    out += ' ';
  out += text;
}

// A piece without a byte the inline markup may change is its own LaTeX, and
// most pieces are.
bool isPlain(string_view s) {
  const auto& kMarkup = ByteScan::kMarkup;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t i = 0;
  // Eight lookups and one branch: the lookups do not wait for each other.
  for (; i + 8 <= s.size(); i += 8)
    if (kMarkup[p[i]] | kMarkup[p[i + 1]] | kMarkup[p[i + 2]] | kMarkup[p[i + 3]] |
        kMarkup[p[i + 4]] | kMarkup[p[i + 5]] | kMarkup[p[i + 6]] | kMarkup[p[i + 7]])
      return false;
  for (; i < s.size(); ++i)
    if (kMarkup[p[i]]) return false;
  return true;
}

// The LaTeX of one piece of list text: a view of the piece itself, or of the
// last conversion, valid until the next one.
class PieceMarkup {
 public:
  explicit PieceMarkup(const Code::ListSource& source) : source_(source) {}
  string_view convert(string_view raw, bool& open) {
    if (isPlain(raw)) return raw;
    converted_ = Markup::renderListText(source_.registry, raw, open, source_.line);
    return converted_;
  }

 private:
  const Code::ListSource& source_;
  std::string converted_;
};

// The inline markup of one entry, piece by piece: an emphasis group may run on
// over the entry's lines but never into the next entry.
class EntryMarkup {
 public:
  explicit EntryMarkup(const Code::ListSource& source) : markup_(source) {}
  string_view convert(string_view raw) { return markup_.convert(raw, open_); }
  // Ends the entry: a group still open is closed at the end of its last line,
  // which out ends with (the line feed stays last).
  void close(std::string& out) {
    if (!open_) return;
    open_ = false;
    if (!out.empty() && out.back() == '\n') {
      out.back() = '}';
      out += '\n';
    } else {
      out += '}';
    }
  }

 private:
  PieceMarkup markup_;
  bool open_ = false;
};

// The bracketed enumitem options from header fields 1 and 2, or "".
template <typename ParamCode>
std::string options(const std::array<std::string, 3>& fields, ParamCode code) {
  const string_view p1 = trimmed(fields[1]);
  const string_view p2 = trimmed(fields[2]);
  if (p1.empty()) return std::string();
  std::string out = "[";
  out += code(p1);
  if (!p2.empty()) {
    out += ',';
    out += code(p2);
  }
  out += ']';
  return out;
}

// ---------------------------------------------------------------------------
// Ordered list

const char* orderedParam(string_view param) {
  if (param == "alph") return "label=\\alph*.";
  if (param == "Alph") return "label=\\Alph*.";
  if (param == "arabic") return "label=\\arabic*.";
  if (param == "roman") return "label=\\roman*.";
  if (param == "Roman") return "label=\\Roman*.";
  if (param == "noitemsep") return "noitemsep";
  return "label=\\arabic*.";
}

void orderedItems(string_view body, std::string& out, const Code::ListSource& source) {
  EntryMarkup markup(source);
  bool bare = false;  // the last entry has no text yet: a "[" would still be its label
  bool started = false;
  Text::forEachNonEmptyLine(body, [&](string_view line) {
    const Labelled cut = splitAtMarker(line, DotOrDash());
    const long long value = labelValue(cut.label);
    const bool numbered = !cut.label.empty() && value > 0 && value != INT_MAX;
    if (!started && !numbered) {
      // Text before the first entry: LaTeX wants an \item before any text.
      if (trimmed(line).empty()) return;
      const string_view text = markup.convert(line);
      out += "\t\t";
      appendItem(out, trimmed(text));
      out += '\n';
      started = true;
      return;
    }
    started = true;
    if (!numbered) {
      const string_view text = markup.convert(line);  // continues the previous entry
      out += "\t\t";
      const size_t first = firstNonBlank(text);
      if (bare && first != npos) {
        bare = false;
        if (text[first] == '[') {
          out += text.substr(0, first);
          out += "{}";
          out += text.substr(first);
          out += '\n';
          return;
        }
      }
      out += text;
      out += '\n';
      return;
    }
    markup.close(out);
    bare = false;
    if (cut.has_marker) {
      // LaTeX numbers it; the user's number goes.
      const string_view text = markup.convert(cut.rest);
      bare = firstNonBlank(text) == npos;
      out += "\t\t";
      appendItem(out, text);
    } else {
      // A number without "." or "-" after it ("1) text"): an entry that keeps the line.
      const string_view text = markup.convert(line);
      out += "\t\t\\item ";
      out += trimmed(text);
    }
    out += '\n';
  });
  markup.close(out);
}

// ---------------------------------------------------------------------------
// Unordered list

const char* unorderedParam(string_view param) {
  if (param == "bullet") return "label=$\\bullet$";
  if (param == "cdot") return "label=$\\cdot$";
  if (param == "diamond") return "label=$\\diamond$";
  if (param == "ast") return "label=$\\ast$";
  if (param == "circ") return "label=$\\circ$";
  if (param == "dash") return "label=$-$";
  if (param == "star") return "label=$\\star$";
  if (param == "triangle") return "label=$\\triangleright$";
  if (param == "noitemsep") return "noitemsep";
  return "label=$\\bullet$";
}

void unorderedItems(string_view body, std::string& out, const Code::ListSource& source) {
  EntryMarkup markup(source);
  bool started = false;
  Text::forEachNonEmptyLine(body, [&](string_view line) {
    const string_view t = trimmed(line);
    const bool entry = t.size() >= 2 && (t[0] == '-' || t[0] == '+' || t[0] == '*') && t[1] == ' ';
    if (entry) {
      markup.close(out);
      const string_view text = markup.convert(t.substr(1));
      out += "\t\t";
      appendItem(out, text);
      out += '\n';
      started = true;
      return;
    }
    // Text before the first entry: LaTeX wants an \item before any text.
    if (!started && t.empty()) return;
    const string_view text = markup.convert(line);
    out += "\t\t";
    if (started)
      out += trimmed(text);
    else
      appendItem(out, trimmed(text));
    out += '\n';
    started = true;
  });
  markup.close(out);
}

// ---------------------------------------------------------------------------
// Description list

const char* descriptionParam(string_view param) {
  if (param == "nextline") return "style=nextline";
  if (param == "noitemsep") return "noitemsep";
  return "";
}

void descriptionItems(string_view body, std::string& out, const Code::ListSource& source) {
  PieceMarkup markup(source);
  Text::forEachNonEmptyLine(body, [&](string_view line) {
    if (trimmed(line).empty()) return;  // a line of blanks is an empty line
    // Without a "." or "-" the whole line is the term, with no description.
    const Labelled cut = splitAtMarker(line, DotOrDash());
    // The term and the description are each a whole entry for the markup.
    bool open = false;
    string_view term = markup.convert(trimmed(cut.label), open);
    // The term is set in a box, which loses a footnote: its mark stays, its
    // text follows the label.
    std::string marked, texts;
    if (term.find(Xref::kMark) != npos) {
      marked = term;
      texts = Xref::splitFootnotes(marked);
      term = marked;
    }
    // Brackets in the term would end the label early, and so would those of a
    // footnote mark: braces hide them.
    const bool bracket = !texts.empty() || std::any_of(term.begin(), term.end(), [](char c) {
      return c == '[' || c == ']';
    });
    out += "\t\t\\item[";
    if (bracket) out += '{';
    out += term;
    if (open) out += '}';
    if (bracket) out += '}';
    out += "] ";
    out += texts;
    open = false;
    const string_view rest = markup.convert(cut.rest, open);
    // After the text no blank is skipped as after the label.
    out += texts.empty() ? rest : rest.substr(std::min(rest.size(), firstNonBlank(rest)));
    if (open) out += '}';
    out += '\n';
  });
}

// ---------------------------------------------------------------------------
// To-do list: check boxes, an itemize holding the todolist environment of the preamble.

void todoItems(string_view body, std::string& out, const Code::ListSource& source) {
  EntryMarkup markup(source);
  bool started = false;
  Text::forEachNonEmptyLine(body, [&](string_view line) {
    const string_view t = trimmed(line);
    const char mark = t.size() >= 2 && t[1] == ' ' ? t[0] : '\0';
    // The list's label is a box: an entry without one gets an empty label.
    const char* label = mark == '-'   ? "[\\undone]"
                        : mark == '+' ? "[\\done]"
                        : mark == '*' ? "[]"
                                      : nullptr;
    if (label == nullptr) {
      // Text before the first entry: LaTeX wants an \item before any text.
      if (!started && t.empty()) return;
      const string_view text = markup.convert(line);
      out += "\t\t\t";
      if (!started) out += "\\item[] ";
      out += trimmed(text);
      out += '\n';
      started = true;
      return;
    }
    started = true;
    markup.close(out);
    const string_view text = markup.convert(t.substr(1));
    out += "\t\t\t\\item";
    out += label;
    out += text;
    out += '\n';
  });
  markup.close(out);
}

// ---------------------------------------------------------------------------
// Nested list: up to six levels by indentation of four spaces each, enumerate
// for the four outer levels, itemize for the two inner ones.

class NestedItems {
 public:
  NestedItems(std::string& out, const Code::ListSource& source) : out_(out), markup_(source) {}

  void line(string_view line) {
    size_t spaces = 0;
    while (spaces < line.size() && line[spaces] == ' ') ++spaces;
    // Indentation between two levels, and blank lines, produce nothing; an
    // entry deeper than the deepest level is kept there, never dropped.
    constexpr size_t kDeepest = (kLevels - 1) * kSpacesPerLevel;
    if (spaces < kDeepest && spaces % kSpacesPerLevel != 0) return;
    if (line.find_first_not_of(Text::kBlanks, spaces) == npos) return;
    const int level = static_cast<int>(std::min(spaces, kDeepest) / kSpacesPerLevel);
    closeDeeperThan(level);
    if (!opened_[level]) {
      opened_[level] = true;
      out_.append(level + 1, '\t');
      out_ += "\\begin{";
      out_ += nestedEnv(level);
      out_ += "}\n";
    }
    item(line, level + 2);
  }

  // Closes every open level deeper than `level`, innermost first.
  void closeDeeperThan(int level) {
    for (int k = kLevels - 1; k > level; --k) {
      if (!opened_[k]) continue;
      out_.append(k + 1, '\t');
      out_ += "\\end{";
      out_ += nestedEnv(k);
      out_ += "}\n";
      opened_[k] = false;
    }
  }

 private:
  // One \item line, indented by `tabs`; each entry is one line.
  void item(string_view line, int tabs) {
    out_.append(tabs, '\t');
    bool open = false;
    // A margin line that starts with its marker has an empty label: the text
    // is all that follows the marker, as on an indented line.
    if (!line.empty() && isNestedMarker(line[0])) {
      appendItem(out_, markup_.convert(line.substr(1), open));
    } else {
      const Labelled cut = splitAtMarker(line, NestedMarker());
      if (cut.has_marker)
        appendItem(out_, markup_.convert(cut.rest, open));
      else  // no marker: the label is the text
        appendItem(out_, markup_.convert(trimmed(cut.label), open), true);
    }
    if (open) out_ += '}';
    out_ += '\n';
  }

  std::string& out_;
  PieceMarkup markup_;
  std::array<bool, kLevels> opened_{};
};

void nestedItems(string_view body, std::string& out, const Code::ListSource& source) {
  NestedItems nested(out, source);
  Text::forEachNonEmptyLine(body, [&](string_view line) { nested.line(line); });
  nested.closeDeeperThan(-1);
}

// The flat kinds: the environment's opening, the entries, its closing.
template <typename Items>
void wrapped(std::string& out, const std::string& begin, string_view body,
             const Code::ListSource& source, Items items, const char* end) {
  out += begin;
  items(body, out, source);
  out += end;
}

}  // namespace

// ---------------------------------------------------------------------------

namespace Code {

void appendList(std::string& out, std::string_view header, std::string_view body,
                const ListSource& source, ListNeeds& needs) {
  const std::array<std::string, 3> fields = Logic::getParams(std::string(header));
  const std::string kind = Logic::trim(fields[0]);
  const bool known = kind == "unordered-list" || kind == "ordered-list" || kind == "nested-list" ||
                     kind == "description-list" || kind == "todo-list";
  if (!known) return;
  makeRoom(out, body, 0);
  if (!fields[1].empty()) needs.enumitem = true;
  if (kind == "unordered-list")
    return wrapped(out, "\t\\begin{itemize}" + options(fields, unorderedParam) + "\n", body, source,
                   unorderedItems, "\t\\end{itemize}\n");
  if (kind == "ordered-list")
    return wrapped(out, "\t\\begin{enumerate} " + options(fields, orderedParam) + "\n", body, source,
                   orderedItems, "\t\\end{enumerate}\n");
  if (kind == "description-list")
    return wrapped(out, "\t\\begin{description}" + options(fields, descriptionParam) + "\n", body,
                   source, descriptionItems, "\t\\end{description}\n");
  if (kind == "todo-list") {
    needs.enumitem = needs.amssymb = needs.pifont = true;
    return wrapped(out, "\t\\begin{itemize}[label=]\n\t\t\\item \\begin{todolist}[label=$\\square$]\n",
                   body, source, todoItems, "\t\t\\end{todolist}\n\t\\end{itemize}\n");
  }
  // Nested lists take no options and stand without an environment of their own.
  nestedItems(body, out, source);
}

}  // namespace Code
