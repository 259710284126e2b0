/*
 * Takes labels out of source text, notes labels, footnotes and citations in a Registry, and
 * replaces the marks in generated text with LaTeX. The take functions return a key; the Registry
 * stores keys and hands out marks, runs framed by kMark that hold a type letter and a key.
 * splitFootnotes and markHeadingReferences change that letter in place, so they must run before
 * resolve. resolve looks keys up in what the Registry holds at that moment, so footnote texts,
 * unnumbered titles, chapters and appendices must be set first.
 */
#include "xref.h"

#include <algorithm>


namespace Xref {


namespace {

bool isBlankByte(char c) { return c == ' ' || c == '\t'; }

// Where "{#KIND:name}" starting at `at` ends (one past "}"), or npos.
size_t labelEnd(const std::string& text, size_t at, const std::string& kind) {
  const std::string open = "{#" + kind + ":";
  // A rest shorter than the opening compares unequal, so a cut-off label needs no length check. In
  // "{#fig:a}" the name starts at 6, the brace is at 7 and the result is 8.
  if (text.compare(at, open.size(), open) != 0) return std::string::npos;
  size_t j = at + open.size();
  const size_t name = j;
  while (j < text.size() && isNameChar(text[j])) ++j;
  if (j == name || j >= text.size() || text[j] != '}') return std::string::npos;
  return j + 1;
}

// Expects end from labelEnd, since the length counts on "{#" and "}" being there: of the 8 bytes
// of "{#fig:a}" it returns the 5 from offset 2.
std::string cut(std::string& text, size_t at, size_t end) {
  const std::string label = text.substr(at + 2, end - at - 3);
  // Blanks before the label go and those after it stay, so "a {#fig:x} b" becomes "a b" with one
  // space.
  size_t from = at;
  while (from > 0 && isBlankByte(text[from - 1])) --from;
  size_t to = end;
  // A label that ends the text takes the blanks after it along.
  size_t rest = to;
  while (rest < text.size() && isBlankByte(text[rest])) ++rest;
  if (rest == text.size()) to = rest;
  text.erase(from, to - from);
  return label;
}

}  // namespace

// Plain ASCII ranges, independent of the locale: bytes of a UTF-8 letter are refused, and so is
// '}', which ends the name in labelEnd.
bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

std::string takeTrailingLabel(std::string& text, const std::string& kind) {
  size_t end = text.size();
  while (end > 0 && isBlankByte(text[end - 1])) --end;
  // Only the last "{#" is tried, and its label must end where the trimmed text does. In "A
  // {#fig:x} b" the label ends at 10 and the text at 12, so nothing is taken.
  const size_t at = text.rfind("{#", end);
  if (at == std::string::npos || labelEnd(text, at, kind) != end) return std::string();
  return cut(text, at, end);
}

HeadingAttributes takeHeadingAttributes(std::string& text) {
  // The early returns hand back this empty result, and text is changed only once the whole block
  // is read. A rejected block thus stays in the heading and sets no flags.
  HeadingAttributes a;
  size_t end = text.size();
  while (end > 0 && isBlankByte(text[end - 1])) --end;
  if (end == 0 || text[end - 1] != '}') return a;
  const size_t open = text.rfind('{', end - 1);
  if (open == std::string::npos) return a;
  // Words between the braces: "#sec:name", "-", ".unnumbered", ".abstract",
  // ".appendix"; any other word makes it no attribute block.
  HeadingAttributes found;
  size_t i = open + 1;
  const size_t close = end - 1;
  bool any = false;
  while (i < close) {
    if (isBlankByte(text[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < close && !isBlankByte(text[j])) ++j;
    const std::string word = text.substr(i, j - i);
    if (word == "-" || word == ".unnumbered") {
      found.unnumbered = true;
    } else if (word == ".abstract") {
      found.abstract = true;
    } else if (word == ".appendix") {
      found.appendix = true;
    } else {
      // With braces around it the word is judged by labelEnd like a label of its own: "#sec:a"
      // becomes "{#sec:a}", whose end must be its size, 8. A second label rejects the whole block;
      // a repeated flag does not.
      std::string braced = "{" + word + "}";
      if (!found.label.empty() || labelEnd(braced, 0, "sec") != braced.size()) return a;
      found.label = word.substr(1);
    }
    any = true;
    i = j;
  }
  if (!any) return a;
  size_t from = open;
  while (from > 0 && isBlankByte(text[from - 1])) --from;
  text.erase(from);
  found.found = true;
  return found;
}

std::string takeLabel(std::string& text, const std::string& kind) {
  // A "{#" of another kind, or a malformed one, is stepped over, so it does not hide a matching
  // label further on.
  for (size_t at = text.find("{#"); at != std::string::npos; at = text.find("{#", at + 1)) {
    const size_t end = labelEnd(text, at, kind);
    if (end != std::string::npos) return cut(text, at, end);
  }
  return std::string();
}

std::string referenceWord(const std::string& language, const std::string& kind) {
  // Figures, tables, chapters and appendices are called what babel calls them
  // in their captions and headings; babel has no word for a section or an
  // equation.
  struct Words {
    const char* language;
    const char* sec;
    const char* eq;
  };
  static const Words kWords[] = {
      {"english", "Section", "Equation"},
      {"american", "Section", "Equation"},
      {"british", "Section", "Equation"},
      {"spanish", "Secci\xc3\xb3n", "Ecuaci\xc3\xb3n"},
      {"catalan", "Secci\xc3\xb3", "Equaci\xc3\xb3"},
      {"galician", "Secci\xc3\xb3n", "Ecuaci\xc3\xb3n"},
      {"basque", "Atala", "Ekuazioa"},
      {"german", "Abschnitt", "Gleichung"},
      {"ngerman", "Abschnitt", "Gleichung"},
      {"austrian", "Abschnitt", "Gleichung"},
      {"naustrian", "Abschnitt", "Gleichung"},
      {"swissgerman", "Abschnitt", "Gleichung"},
      {"nswissgerman", "Abschnitt", "Gleichung"},
      {"french", "Section", "\xc3\x89quation"},
      {"italian", "Sezione", "Equazione"},
      {"portuguese", "Sec\xc3\xa7\xc3\xa3o", "Equa\xc3\xa7\xc3\xa3o"},
      {"brazilian", "Se\xc3\xa7\xc3\xa3o", "Equa\xc3\xa7\xc3\xa3o"},
      {"dutch", "Sectie", "Vergelijking"},
      {"danish", "Afsnit", "Ligning"},
      {"norsk", "Avsnitt", "Likning"},
      {"swedish", "Avsnitt", "Ekvation"},
      {"finnish", "Osio", "Yht\xc3\xa4l\xc3\xb6"},
      {"estonian", "Jaotis", "V\xc3\xb5rrand"},
      {"icelandic", "Kafli", "Jafna"},
      {"romanian", "Sec\xc5\xa3iunea", "Ecua\xc5\xa3ia"},
  };
  const Words* words = nullptr;
  // The match is exact. An empty or unlisted language leaves words null and gets the fixed English
  // words below.
  for (const Words& w : kWords)
    if (language == w.language) words = &w;
  if (words == nullptr) {
    // No language parameter: LaTeX's own English words, written out.
    if (kind == "fig") return "Figure";
    if (kind == "tbl") return "Table";
    if (kind == "sec") return "Section";
    if (kind == "chap") return "Chapter";
    if (kind == "app") return "Appendix";
    return "Equation";
  }
  if (kind == "fig") return "\\figurename";
  if (kind == "tbl") return "\\tablename";
  if (kind == "chap") return "\\chaptername";
  if (kind == "app") return "\\appendixname";
  if (kind == "sec") return words->sec;
  return words->eq;
}

Fault Registry::addLabel(const std::string& key, long line) {
  // emplace leaves an existing entry alone, so a third label of the same name is still reported
  // against the first line.
  const auto [it, added] = labels_.emplace(key, line);
  if (added) return {};
  return {line, "duplicate label {#" + key + "}: line " + std::to_string(it->second) +
                    " has it already"};
}

// Only the note of the use depends on checked; the flags are set either way, because the mark has
// to be resolved in both cases.
std::string Registry::reference(const std::string& key, long line, bool checked) {
  if (checked) references_.push_back({key, line});
  if (key.compare(0, 3, "eq:") == 0) math = true;  // \eqref is amsmath's
  marks_ = true;
  return std::string(1, kMark) + 'R' + key + kMark;
}

std::string Registry::footnoteReference(const std::string& id, long line, bool checked) {
  if (checked) footnote_uses_.push_back({id, line});
  marks_ = true;
  return std::string(1, kMark) + 'F' + id + kMark;
}

Fault Registry::addFootnote(const std::string& id, std::string text, long line) {
  // On a duplicate the first text and line stay and the id is not listed again. So footnote_order_
  // holds only ids that footnotes_ has, which the at() in checkFootnotes relies on.
  const auto [it, added] = footnotes_.emplace(id, Footnote{std::move(text), line});
  if (!added)
    return {line, "footnote [^" + id + "] is defined twice: line " +
                      std::to_string(it->second.line) + " defines it already"};
  footnote_order_.push_back(id);
  return {};
}

void Registry::setFootnoteText(const std::string& id, std::string text) {
  const auto it = footnotes_.find(id);
  if (it != footnotes_.end()) it->second.text = std::move(text);
}

void Registry::beginRender() {
  references_.clear();
  footnote_uses_.clear();
  citations_.clear();
  unnumbered_.clear();
  chapters_.clear();
  appendices_.clear();
  for (auto& [id, note] : footnotes_) note.used = false;
  marks_ = math = link = false;
}

// Marks the definitions that have a noted use, then lists the others in the order they were added.
// An undefined id returns at once and leaves unused untouched. Uses made with checked false do not
// count here.
Fault Registry::checkFootnotes(std::vector<Use>& unused) {
  for (const Use& use : footnote_uses_) {
    auto it = footnotes_.find(use.key);
    if (it == footnotes_.end())
      return {use.line, "footnote [^" + use.key + "] has no definition (a line \"[^" + use.key +
                            "]: text\")"};
    it->second.used = true;
  }
  for (const std::string& id : footnote_order_) {
    const Footnote& f = footnotes_.at(id);
    if (!f.used) unused.push_back({id, f.line});
  }
  return {};
}

void Registry::setUnnumbered(const std::string& key, const std::string& title) {
  // The title is quoted where it is referred to: its own footnotes stay at
  // the heading, its references are written in the quote too.
  unnumbered_[key] = withoutFootnotes(title);
}

// Copies the plain stretches of [from, to) and calls itself for quoted titles and footnote texts.
// in_footnote drops footnote marks, so a footnote that refers to itself ends. quoting holds the
// keys of the titles being quoted; when it is null no quote is open and in_heading is not read.
void Registry::appendResolved(const std::string& text, size_t from, size_t to, std::string& out,
                              const std::string& language, bool in_footnote,
                              std::vector<std::string>* quoting, bool in_heading) const {
  while (from < to) {
    const size_t mark = text.find(kMark, from);
    if (mark == std::string::npos || mark >= to) {
      out.append(text, from, to - from);
      return;
    }
    out.append(text, from, mark - from);
    const size_t close = text.find(kMark, mark + 1);
    if (close == std::string::npos || close > to || close == mark + 1) {
      // Not a mark written by the scanner: keep the byte.
      out += text[mark];
      from = mark + 1;
      continue;
    }
    const char type = text[mark + 1];
    const std::string key = text.substr(mark + 2, close - mark - 2);
    if (type == 'R' || type == 'H') {
      const std::string kind = key.substr(0, key.find(':'));
      // What the heading was noted as overrules the prefix of its key, and an appendix wins over a
      // chapter.
      const char* word = appendices_.count(key) != 0 ? "app"
                         : chapters_.count(key) != 0 ? "chap"
                                                     : kind.c_str();
      out += referenceWord(language, word);
      auto unnumbered = unnumbered_.find(key);
      if (unnumbered != unnumbered_.end()) {
        // A title inside its own quote is named by the word alone: headings
        // may name each other.
        std::vector<std::string> outer;
        std::vector<std::string>& open = quoting != nullptr ? *quoting : outer;
        // If a and b are unnumbered headings that name each other, a reference to a quotes a's
        // title, within it b's title, and there a is the bare word, since its key is still in the
        // list.
        if (std::find(open.begin(), open.end(), key) == open.end()) {
          const std::string& title = unnumbered->second;
          // A bookmark would keep the quotes' ligature characters as typed;
          // the outer quote decides for the inner ones.
          const bool copied = quoting != nullptr ? in_heading : type == 'H';
          out += copied ? "~\\textquotedblleft{}" : "~``";
          open.push_back(key);
          appendResolved(title, 0, title.size(), out, language, in_footnote, &open, copied);
          open.pop_back();
          out += copied ? "\\textquotedblright{}" : "''";
        }
      } else if (kind == "eq" && type == 'H') {
        // A heading is copied into the contents, the bookmark and the
        // running head, which \eqref's box and its upper-cased label break.
        out += "~\\textup{(\\ref{" + key + "})}";
      } else {
        out += (kind == "eq" ? "~\\eqref{" : "~\\ref{") + key + "}";
      }
    } else if (type == 'F' && !in_footnote) {
      auto it = footnotes_.find(key);
      if (it != footnotes_.end()) {
        out += "\\footnote{";
        appendResolved(it->second.text, 0, it->second.text.size(), out, language, true);
        out += "}";
      }
    } else if (type == 'M' && !in_footnote) {
      // Numbered by hand: hyperref would link it to a text it cannot find.
      if (footnotes_.count(key) != 0) out += "\\stepcounter{footnote}\\footnotemark[\\value{footnote}]";
    } else if (type == 'T' && !in_footnote) {
      // "back:id": the text of the mark that many marks before the last.
      const size_t colon = key.find(':');
      auto it = colon == std::string::npos ? footnotes_.end() : footnotes_.find(key.substr(colon + 1));
      if (it != footnotes_.end()) {
        // The 'M' marks have already stepped the counter to the last footnote, so each text counts
        // back from it: with the counter at 7, "1" gives number 6.
        const std::string back = key.substr(0, colon);
        out += back == "0" ? "\\footnotetext[\\value{footnote}]{"
                           : "\\footnotetext[\\numexpr\\value{footnote}-" + back + "\\relax]{";
        appendResolved(it->second.text, 0, it->second.text.size(), out, language, true);
        out += "}";
      }
    }
    // A mark with an unknown type letter or an undefined footnote id prints nothing.
    from = close + 1;
  }
}

std::string Registry::resolve(const std::string& text, const std::string& language) const {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  appendResolved(text, 0, text.size(), out, language, false);
  return out;
}

void Registry::addCitation(std::string_view keys, long line) {
  if (!collect_for_checks) return;
  for (size_t from = 0; from <= keys.size();) {
    // min turns npos into the end of the text for the last key. The loop also runs when from
    // equals the size, so "a," notes "a" and an empty key.
    const size_t comma = std::min(keys.find(',', from), keys.size());
    citations_.push_back({std::string(keys.substr(from, comma - from)), line});
    from = comma + 1;
  }
}

// The settings go back to their defaults too, collect_for_checks among them.
void Registry::reset() { *this = Registry(); }

namespace {

// Calls take(at, end) for each mark of the type in latex, [at, end) its bytes.
template <typename Take>
void forEachMark(std::string_view latex, char type, Take take) {
  const char open[] = {kMark, type};
  for (size_t at = latex.find(std::string_view(open, 2)); at != std::string_view::npos;) {
    // close is found before take runs, so take may overwrite the type letter. It must not change
    // the length of the text, which latex only views.
    const size_t close = latex.find(kMark, at + 2);
    if (close == std::string_view::npos) return;
    take(at, close + 1);
    at = latex.find(std::string_view(open, 2), close + 1);
  }
}

}  // namespace

std::vector<std::string> footnoteIds(std::string_view latex) {
  std::vector<std::string> ids;
  forEachMark(latex, 'F', [&](size_t at, size_t end) {
    ids.emplace_back(latex.substr(at + 2, end - at - 3));
  });
  return ids;
}

// The number is how many marks follow this one: ids a, b, c give "2:a", "1:b", "0:c". The result
// must therefore be set before another footnote steps the counter.
std::string footnoteTexts(const std::vector<std::string>& ids) {
  std::string out;
  for (size_t i = 0; i < ids.size(); ++i)
    out += std::string(1, kMark) + 'T' + std::to_string(ids.size() - 1 - i) + ':' + ids[i] + kMark;
  return out;
}

std::string splitFootnotes(std::string& latex) {
  // The ids are read first, because footnoteIds looks for 'F' and the next step turns those
  // letters into 'M'.
  const std::vector<std::string> ids = footnoteIds(latex);
  if (ids.empty()) return std::string();
  forEachMark(latex, 'F', [&](size_t at, size_t) { latex[at + 1] = 'M'; });
  return footnoteTexts(ids);
}

void markHeadingReferences(std::string& latex) {
  forEachMark(latex, 'R', [&](size_t at, size_t) { latex[at + 1] = 'H'; });
}

std::string withoutFootnotes(std::string_view latex) {
  std::string out;
  // Start of the part not copied yet. It moves only past a dropped footnote mark, so reference
  // marks are copied with the text around them, as is an unclosed mark at the end.
  size_t from = 0;
  for (size_t at = latex.find(kMark); at != std::string_view::npos;) {
    const size_t close = latex.find(kMark, at + 1);
    if (close == std::string_view::npos) break;
    const char type = latex[at + 1];
    if (type == 'F' || type == 'M' || type == 'T') {
      out.append(latex, from, at - from);
      from = close + 1;
    }
    at = latex.find(kMark, close + 1);
  }
  out.append(latex, from);
  return out;
}

}  // namespace Xref
