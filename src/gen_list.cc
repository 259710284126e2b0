#include "gen_list.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "gen_latex.h"
#include "lexer_markup.h"
#include "text.h"
#include "xref.h"

bool use_enumitem = false, use_amssymb = false, use_pifont = false;

namespace {

constexpr int kSpacesPerLevel = 4;
constexpr int kNoLevel = -1;
constexpr int kEnumerateLevels = 4;  // the outer levels; the inner ones are itemize

bool hasText(const std::string& s) { return !Code::Logic::trim(s).empty(); }

bool isDotOrDash(char c) { return c == '.' || c == '-'; }
bool isNestedMarker(char c) { return c == '.' || c == '-' || c == '+' || c == '*'; }

// A line cut at its marker: leading markers are skipped, the label runs up to
// the next marker, the rest follows that marker.
struct Labelled {
  std::string label;
  std::string rest;
  bool has_marker;
};

template <typename IsMarker>
Labelled splitAtMarker(const std::string& line, IsMarker is_marker) {
  size_t start = 0;
  while (start < line.size() && is_marker(line[start])) ++start;
  size_t stop = start;
  while (stop < line.size() && !is_marker(line[stop])) ++stop;
  if (stop == line.size()) return {line.substr(start), std::string(), false};
  return {line.substr(start, stop - start), line.substr(stop + 1), true};
}

// The label's number as a C-style integer read would give it: blanks, a sign,
// digits. Values beyond the 32-bit range stick at its ends.
long long labelValue(const std::string& label) {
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

// An empty string with room for the entries and their commands, so that a long
// list is written once instead of regrown; unused room is never touched.
std::string roomFor(const std::vector<std::string>& items) {
  size_t size = 4096;
  for (const std::string& line : items) size += line.size() + 32;
  std::string out;
  out.reserve(size);
  return out;
}

const char* nestedEnv(int level) { return level < kEnumerateLevels ? "enumerate" : "itemize"; }

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "\item" and the converted entry text. A letter (or a multibyte character)
// right after the command would join its name, so a blank goes between; a
// leading "[" would be read as the entry's label, so an empty group goes
// between and the blanks before the bracket are dropped.
std::string item(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first != std::string::npos && text[first] == '[') return "\\item{}" + text.substr(first);
  // A reference's mark becomes a word ("Figure~\\ref...") only later.
  if (!text.empty() && (isAsciiLetter(text[0]) || static_cast<unsigned char>(text[0]) >= 0x80 ||
                        text[0] == Xref::kMark))
    return "\\item " + text;
  return "\\item" + text;
}

// The inline markup of one entry, piece by piece: an emphasis group may run on
// over the entry's lines but never into the next entry.
class EntryMarkup {
 public:
  std::string convert(const std::string& raw) { return AuxFuncs::analyzeListText(raw, open_); }
  std::string convertTrimmed(const std::string& raw) { return Code::Logic::trim(convert(raw)); }
  // Ends the entry: a group still open is closed at the end of its last line,
  // which out ends with (the line feed stays last).
  void close(std::string& out) {
    if (!open_) return;
    open_ = false;
    if (!out.empty() && out.back() == '\n')
      out.insert(out.size() - 1, 1, '}');
    else
      out += '}';
  }
  // One piece that is a whole entry by itself.
  std::string whole(const std::string& raw) {
    std::string out = convert(raw);
    close(out);
    return out;
  }

 private:
  bool open_ = false;
};

}  // namespace

// ---------------------------------------------------------------------------
// List

List::List(const ListHeader& header, std::string body)
    : headerFields(header), text(std::move(body)) {
  if (!headerFields[1].empty()) use_enumitem = true;
}

void List::fillItemsVector() {
  // The last line shares its line with the closing brace; usually it is only
  // the indentation before it, but an entry there is kept.
  std::vector<std::string> lines = Text::nonEmptyLines(text);
  if (items.empty())
    items = std::move(lines);
  else
    items.insert(items.end(), std::make_move_iterator(lines.begin()),
                 std::make_move_iterator(lines.end()));
  std::string().swap(text);  // the items hold it now
}

std::string List::getParams() {
  const std::string p1 = trim(headerFields[1]);
  const std::string p2 = trim(headerFields[2]);
  if (p1.empty()) return std::string();
  std::string options = "[" + getParamCode(p1);
  if (!p2.empty()) options += "," + getParamCode(p2);
  return options + "]";
}

std::string List::wrapped() { return getBegin() + getContent() + getEnd(); }

std::string List::entryLines() {
  fillItemsVector();
  return generateItems();
}

std::string List::trim(const std::string& s) const { return Code::Logic::trim(s); }

// ---------------------------------------------------------------------------
// Ordered list

OrderedList::OrderedList(const ListHeader& header, std::string body)
    : List(header, std::move(body)) {
  setBegin(getParams());
  setEnd();
}

void OrderedList::setBegin(const std::string& options) {
  begin = "\t\\begin{enumerate} " + options + "\n";
}
void OrderedList::setEnd() { end = "\t\\end{enumerate}\n"; }

std::string OrderedList::getCode() { return wrapped(); }
std::string OrderedList::getContent() { return entryLines(); }

std::string OrderedList::getParamCode(const std::string& param) {
  if (param == "alph") return "label=\\alph*.";
  if (param == "Alph") return "label=\\Alph*.";
  if (param == "arabic") return "label=\\arabic*.";
  if (param == "roman") return "label=\\roman*.";
  if (param == "Roman") return "label=\\Roman*.";
  if (param == "noitemsep") return "noitemsep";
  return "label=\\arabic*.";
}

std::string OrderedList::generateItems() {
  std::string out = roomFor(items);
  EntryMarkup markup;
  bool bare = false;  // the last entry has no text yet: a "[" would still be its label
  bool started = false;
  for (const std::string& line : items) {
    const Labelled cut = splitAtMarker(line, isDotOrDash);
    const long long value = labelValue(cut.label);
    if (!started && (cut.label.empty() || value <= 0 || value == INT_MAX)) {
      // Text before the first entry: LaTeX wants an \item before any text.
      if (trim(line).empty()) continue;
      out += "\t\t" + item(markup.convertTrimmed(line)) + "\n";
      started = true;
      continue;
    }
    started = true;
    if (cut.label.empty() || value <= 0 || value == INT_MAX) {
      std::string text = markup.convert(line);  // continues the previous entry
      const size_t first = text.find_first_not_of(" \t");
      if (bare && first != std::string::npos) {
        if (text[first] == '[') text.insert(first, "{}");
        bare = false;
      }
      out += "\t\t" + text + "\n";
      continue;
    }
    markup.close(out);
    bare = false;
    if (cut.has_marker) {
      // LaTeX numbers it; the user's number goes.
      const std::string text = markup.convert(cut.rest);
      bare = text.find_first_not_of(" \t") == std::string::npos;
      out += "\t\t" + item(text) + "\n";
    } else {
      // A number without "." or "-" after it ("1) text"): an entry that keeps the line.
      out += "\t\t\\item " + markup.convertTrimmed(line) + "\n";
    }
  }
  markup.close(out);
  return out;
}

// ---------------------------------------------------------------------------
// Unordered list

UnorderedList::UnorderedList(const ListHeader& header, std::string body)
    : List(header, std::move(body)) {
  setBegin(getParams());
  setEnd();
}

void UnorderedList::setBegin(const std::string& options) {
  begin = "\t\\begin{itemize}" + options + "\n";
}
void UnorderedList::setEnd() { end = "\t\\end{itemize}\n"; }

std::string UnorderedList::getCode() { return wrapped(); }
std::string UnorderedList::getContent() { return entryLines(); }

std::string UnorderedList::getParamCode(const std::string& param) {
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

std::string UnorderedList::generateItems() {
  std::string out = roomFor(items);
  EntryMarkup markup;
  bool started = false;
  for (const std::string& line : items) {
    const std::string t = trim(line);
    const bool entry = t.size() >= 2 && (t[0] == '-' || t[0] == '+' || t[0] == '*') && t[1] == ' ';
    if (entry) {
      markup.close(out);
      out += "\t\t" + item(markup.convert(t.substr(1))) + "\n";
      started = true;
    } else if (!started) {
      // Text before the first entry: LaTeX wants an \item before any text.
      if (t.empty()) continue;
      out += "\t\t" + item(markup.convertTrimmed(line)) + "\n";
      started = true;
    } else {
      out += "\t\t" + markup.convertTrimmed(line) + "\n";
    }
  }
  markup.close(out);
  return out;
}

// ---------------------------------------------------------------------------
// Description list

DescriptionList::DescriptionList(const ListHeader& header, std::string body)
    : List(header, std::move(body)) {
  setBegin(getParams());
  setEnd();
}

void DescriptionList::setBegin(const std::string& options) {
  begin = "\t\\begin{description}" + options + "\n";
}
void DescriptionList::setEnd() { end = "\t\\end{description}\n"; }

std::string DescriptionList::getCode() { return wrapped(); }
std::string DescriptionList::getContent() { return entryLines(); }

std::string DescriptionList::getParamCode(const std::string& param) {
  if (param == "nextline") return "style=nextline";
  if (param == "noitemsep") return "noitemsep";
  return std::string();
}

std::string DescriptionList::generateItems() {
  std::string out = roomFor(items);
  for (const std::string& line : items) {
    if (!hasText(line)) continue;  // a line of blanks is an empty line
    // Without a "." or "-" the whole line is the term, with no description.
    const Labelled cut = splitAtMarker(line, isDotOrDash);
    EntryMarkup markup;
    // Brackets in the term would end the label early: braces hide them.
    const std::string term = markup.whole(trim(cut.label));
    const bool bracket = term.find_first_of("[]") != std::string::npos;
    out += "\t\t\\item[" + (bracket ? "{" + term + "}" : term) + "] " + markup.whole(cut.rest) +
           "\n";
  }
  return out;
}

// ---------------------------------------------------------------------------
// To-do list

ToDoList::ToDoList(const ListHeader& header, std::string body)
    : List(header, std::move(body)) {
  use_enumitem = true;
  use_amssymb = true;
  use_pifont = true;
  setBegin();
  setEnd();
}

void ToDoList::setBegin() {
  begin = "\t\\begin{itemize}[label=]\n\t\t\\item \\begin{todolist}[label=$\\square$]\n";
}
void ToDoList::setEnd() { end = "\t\t\\end{todolist}\n\t\\end{itemize}\n"; }

std::string ToDoList::getCode() { return wrapped(); }
std::string ToDoList::getContent() { return entryLines(); }

// A to-do list takes no options.
std::string ToDoList::getParamCode(const std::string&) { return std::string(); }

std::string ToDoList::generateItems() {
  std::string out = roomFor(items);
  EntryMarkup markup;
  bool started = false;
  for (const std::string& line : items) {
    const std::string t = trim(line);
    const char mark = t.size() >= 2 && t[1] == ' ' ? t[0] : '\0';
    // The list's label is a box: an entry without one gets an empty label.
    const char* label = mark == '-'   ? "[\\undone]"
                        : mark == '+' ? "[\\done]"
                        : mark == '*' ? "[]"
                                      : nullptr;
    if (label == nullptr) {
      // Text before the first entry: LaTeX wants an \item before any text.
      if (!started && t.empty()) continue;
      out += std::string("\t\t\t") + (started ? "" : "\\item[] ") + markup.convertTrimmed(line) + "\n";
      started = true;
      continue;
    }
    started = true;
    markup.close(out);
    out += "\t\t\t\\item" + std::string(label) + markup.convert(t.substr(1)) + "\n";
  }
  markup.close(out);
  return out;
}

// ---------------------------------------------------------------------------
// Nested list

NestedList::NestedList(const ListHeader& header, std::string body)
    : List(header, std::move(body)) {
  for (int k = 0; k <= kLevels; ++k) tabs[k] = std::string(k + 1, '\t');
}

std::string NestedList::getCode() { return getContent(); }

std::string NestedList::getContent() {
  fillItemsVector();
  levels.clear();
  levels.reserve(items.size());
  for (const std::string& line : items) {
    size_t spaces = 0;
    while (spaces < line.size() && line[spaces] == ' ') ++spaces;
    levels.push_back(hasText(line) ? static_cast<int>(spaces) : kNoLevel);
  }
  return generateItems();
}

// Nested lists take no options.
std::string NestedList::getParamCode(const std::string&) { return std::string(); }

std::string NestedList::generateItems() {
  std::string out = roomFor(items);
  for (size_t i = 0; i < levels.size(); ++i) {
    const int e = levels[i];
    // Indentation that is no level, and blank lines, produce nothing.
    if (e < 0 || e % kSpacesPerLevel != 0 || e / kSpacesPerLevel >= kLevels) continue;
    const int level = e / kSpacesPerLevel;
    out += closeDeeperThan(level);
    out += getBeginEnvAndItems(level, items[i], nestedEnv(level));
  }
  return out + closeDeeperThan(-1);
}

std::string NestedList::closeDeeperThan(int level) {
  std::string out;
  for (int k = kLevels - 1; k > level; --k) {
    if (!opened[k]) continue;
    out += tabs[k] + getEnd(nestedEnv(k));
    opened[k] = false;
  }
  return out;
}

std::string NestedList::getBeginEnvAndItems(int level, const std::string& line,
                                            const std::string& env) {
  if (opened[level]) return getItem(line, level + 1);
  opened[level] = true;
  return tabs[level] + getBegin(env) + getItem(line, level + 1);
}

std::string NestedList::getItem(const std::string& line, int depth) {
  EntryMarkup markup;
  // A margin line that starts with its marker has an empty label: the text
  // is all that follows the marker, as on an indented line.
  if (!line.empty() && isNestedMarker(line[0]))
    return tabs[depth] + item(markup.whole(line.substr(1))) + "\n";
  const Labelled cut = splitAtMarker(line, isNestedMarker);
  if (cut.has_marker) return tabs[depth] + item(markup.whole(cut.rest)) + "\n";
  // No marker after the label ("1) text"): the label is the text.
  const std::string t = markup.whole(trim(cut.label));
  return tabs[depth] + item(t.empty() ? t : " " + t) + "\n";
}

// ---------------------------------------------------------------------------

namespace Code {

// The list takes the body over: it can be most of the document.
std::string list(const std::string& header, std::string body) {
  const ListHeader fields = Logic::getParams(header);
  const std::string kind = Logic::trim(fields[0]);
  if (kind == "unordered-list") return UnorderedList(fields, std::move(body)).getCode();
  if (kind == "ordered-list") return OrderedList(fields, std::move(body)).getCode();
  if (kind == "nested-list") return NestedList(fields, std::move(body)).getCode();
  if (kind == "description-list") return DescriptionList(fields, std::move(body)).getCode();
  if (kind == "todo-list") return ToDoList(fields, std::move(body)).getCode();
  return std::string();
}

void resetListState() { use_enumitem = use_amssymb = use_pifont = false; }

}  // namespace Code
