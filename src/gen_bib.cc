#include "gen_bib.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <string_view>

#include "byte_scan.h"
#include "file_writer.h"
#include "gen_latex.h"
#include "program.h"
#include "text.h"


namespace {

using std::string_view;
constexpr size_t npos = string_view::npos;

using Text::trimmed;

// ---------------------------------------------------------------------------
// Reading a block

// What a body byte means to the reading of its line.
enum : unsigned char { kBodyByte, kLineFeed, kOpen, kClose, kColon };
struct BodyBytes {
  unsigned char of[256] = {};
  constexpr BodyBytes() {
    of[static_cast<unsigned char>('\n')] = kLineFeed;
    of[static_cast<unsigned char>('{')] = kOpen;
    of[static_cast<unsigned char>('}')] = kClose;
    of[static_cast<unsigned char>(':')] = kColon;
  }
};
constexpr BodyBytes kBody;

// The first line feed, brace or colon from s[i] on, or n: what ends a piece
// of a line of the body.
inline size_t nextBodyMark(const char* s, size_t i, size_t n) {
  return static_cast<size_t>(ByteScan::firstOf(s + i, s + n, '\n', '{', '}', ':') - s);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The rest of the line from i on holds only blanks.
bool blankToLineEnd(string_view text, size_t i) {
  while (i < text.size() && text[i] != '\n') {
    if (!isSpace(text[i])) return false;
    ++i;
  }
  return true;
}

// "name = ...": a field in BibTeX's form, which a folio entry writes "name: value".
bool looksLikeBibtexField(string_view line) {
  size_t i = 0;
  while (i < line.size() && (isLetter(line[i]) || line[i] == '-' || line[i] == '_')) ++i;
  if (i == 0) return false;
  while (i < line.size() && isSpace(line[i])) ++i;
  return i < line.size() && line[i] == '=';
}

// The closing brace (or parenthesis) of a BibTeX entry whose body opens at
// text[open], or npos when it never closes.
size_t bibtexEnd(string_view text, size_t open) {
  const bool parenthesis = text[open] == '(';
  int depth = 0;
  for (size_t i = open + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (depth == 0) return parenthesis ? npos : i;
      --depth;
    } else if (c == ')' && parenthesis && depth == 0) {
      return i;
    }
  }
  return npos;
}

// @string, @comment and @preamble hold no entry, so no key.
bool keyless(string_view type) {
  std::string lower(type);
  for (char& c : lower) c = static_cast<char>(c | 0x20);
  return lower == "comment" || lower == "string" || lower == "preamble";
}

// Reads the entries of a block in one pass and hands them to the sink as views
// into the block: sink.entry(key, type, at) where a folio entry starts,
// sink.field(name, value) for each of its fields, sink.close() after them;
// sink.bibtex(text, key, at) for an entry in BibTeX's own form, copied as
// written (key "" for @string, @comment and @preamble). A line that belongs
// to no entry, or a broken entry, goes to sink.fault(message, at) and ends
// the reading, as does an entry or field call that returns false; `at` is a
// byte offset into the block.
//
// A folio entry is "[key]: type {" ("[key]" pieces before the ":" are joined
// into the key), its "name: value" lines, a line without ":" continuing the
// value above, up to the first "}" that closes no "{" of its own line.
class Reader {
 public:
  template <class Sink>
  void read(string_view text, Sink& sink) {
    // What follows the last line feed is the closing fence's "bib", what
    // comes before the first the opening fence's rest ("tex" of ```bibtex).
    if (text.size() >= 3 && text.substr(text.size() - 3) == "bib")
      text.remove_suffix(3);
    size_t i = 0;
    const size_t feed = text.find('\n');
    if (feed != npos) {
      const string_view first = trimmed(text.substr(0, feed));
      if (std::all_of(first.begin(), first.end(), isLetter)) i = feed + 1;
    }
    const size_t n = text.size();
    while (i < n) {
      const char c = text[i];
      if (isSpace(c) || c == '\n') {
        ++i;
      } else if (c == '[') {
        i = entry(text, i, sink);
      } else if (c == '@') {
        i = bibtex(text, i, sink);
      } else {
        sink.fault("not part of an entry: a bibliography block holds entries only, "
                   "\"[key]: type {\" with \"name: value\" lines or \"@type{key, ...}\"",
                   i);
        return;
      }
    }
  }

 private:
  template <class Sink>
  size_t entry(string_view text, size_t at, Sink& sink) {
    const size_t n = text.size();
    string_view key;
    int pieces = 0;
    size_t i = at;
    while (i < n && text[i] == '[') {
      const size_t close = text.find_first_of("]\n", i + 1);
      if (close == npos || text[close] != ']') {
        sink.fault("the \"[\" of a key is never closed on its line", i);
        return npos;
      }
      const string_view piece(text.data() + i + 1, close - i - 1);
      if (pieces == 0) {
        key = piece;
      } else {
        if (pieces == 1) key_.assign(key);
        key_.append(piece);
        key = key_;
      }
      ++pieces;
      i = close + 1;
      while (i < n && isSpace(text[i])) ++i;
    }
    const size_t open = i < n && text[i] == ':' ? text.find_first_of("{\n", i + 1) : npos;
    if (open == npos || text[open] != '{') {
      sink.fault("an entry starts with \"[key]: type {\" on one line", at);
      return npos;
    }
    const string_view type = trimmed(string_view(text.data() + i + 1, open - i - 1));
    key = trimmed(key);
    if (key.empty() || type.empty()) {
      sink.fault(key.empty() ? "a bibliography entry needs a key: \"[key]: type {\""
                             : "a bibliography entry needs a type: \"[key]: type {\"",
                 at);
      return npos;
    }
    if (!sink.entry(key, type, at)) return npos;
    return fields(text, open + 1, at, sink);
  }

  // The fields of the body that starts at `from`; returns where reading goes
  // on (npos when the reading ends).
  template <class Sink>
  size_t fields(string_view text, size_t from, size_t at, Sink& sink) {
    const char* const s = text.data();
    const size_t n = text.size();
    string_view name, value;
    bool pending = false;  // name and value hold a field not handed over yet
    bool joined = false;   // value lives in joined_
    size_t i = from;
    for (;;) {
      size_t start = i;
      while (start < n && s[start] == ':') ++start;
      size_t colon = npos;
      int depth = 0;
      bool closes = false;
      size_t end = start;
      for (;; ++end) {
        end = nextBodyMark(s, end, n);
        if (end == n) break;
        const unsigned char k = kBody.of[static_cast<unsigned char>(s[end])];
        if (k == kLineFeed) break;
        if (k == kColon) {
          if (colon == npos) colon = end;
        } else if (k == kOpen) {
          ++depth;
        } else if (depth == 0) {
          closes = true;
          break;
        } else {
          --depth;
        }
      }
      if (end == n) {
        sink.fault("the entry has no closing \"}\"", at);
        return npos;
      }
      if (colon != npos) {
        if (pending && !sink.field(name, value)) return npos;
        name = trimmed(string_view(s + start, colon - start));
        if (name.empty()) {
          sink.fault("a field needs a name before its \":\"", start);
          return npos;
        }
        value = trimmed(string_view(s + colon + 1, end - colon - 1));
        pending = true;
        joined = false;
      } else {
        // A line without a field continues the value above it.
        const string_view rest = trimmed(string_view(s + start, end - start));
        if (!rest.empty()) {
          if (!pending || looksLikeBibtexField(rest)) {
            sink.fault("not a field: a field of this entry is written \"name: value\"", start);
            return npos;
          }
          if (!joined) joined_.assign(value);
          joined = true;
          if (!joined_.empty()) joined_ += ' ';
          joined_.append(rest);
          value = joined_;
        }
      }
      i = end + 1;
      if (closes) break;
    }
    if (!blankToLineEnd(text, i)) {
      sink.fault("text after the entry's closing \"}\"", i);
      return npos;
    }
    if (pending && !sink.field(name, value)) return npos;
    sink.close();
    return i;
  }

  // "@type{key, ...}" (or with parentheses) at `at`, to its closing brace.
  template <class Sink>
  size_t bibtex(string_view text, size_t at, Sink& sink) {
    const size_t n = text.size();
    size_t i = at + 1;
    while (i < n && isLetter(text[i])) ++i;
    const string_view type = text.substr(at + 1, i - at - 1);
    while (i < n && isSpace(text[i])) ++i;
    if (type.empty() || i == n || (text[i] != '{' && text[i] != '(')) {
      sink.fault("a BibTeX entry is written \"@type{key, name = {value}, ...}\"", at);
      return npos;
    }
    const size_t open = i;
    const size_t close = bibtexEnd(text, open);
    if (close == npos) {
      sink.fault("the braces of this BibTeX entry do not balance: it never closes", at);
      return npos;
    }
    string_view key;
    if (!keyless(type)) {
      // The comma is looked for inside the entry only: linear over many entries.
      const string_view body = text.substr(open + 1, close - open - 1);
      key = trimmed(body.substr(0, std::min(body.find(','), body.size())));
      if (key.empty()) {
        sink.fault("a BibTeX entry needs a key: \"@type{key, ...}\"", at);
        return npos;
      }
    }
    if (!sink.bibtex(text.substr(at, close + 1 - at), key, at)) return npos;
    if (!blankToLineEnd(text, close + 1)) {
      sink.fault("text after the entry's closing brace", close + 1);
      return npos;
    }
    return close + 1;
  }

  std::string key_;     // a key given in more than one bracket
  std::string joined_;  // a value continued on further lines
};

// ---------------------------------------------------------------------------
// Writing the database

// ASCII only, whatever the locale: other bytes pass unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

char* putUpper(string_view s, char* p) {
  for (char c : s) *p++ = upper(c);
  return p;
}

char* put(string_view s, char* p) {
  if (!s.empty()) std::memcpy(p, s.data(), s.size());  // an empty view may have no data
  return p + s.size();
}

// Whether a name reads as the upper-case word.
bool isWord(string_view name, string_view word) {
  for (size_t i = 0; i < word.size(); ++i)
    if (upper(name[i]) != word[i]) return false;
  return true;
}

// Fields that biber reads verbatim (addresses, identifiers, paths) and that
// LaTeX prints character by character, and those that biber splits into names
// at "and".
enum class FieldKind { kText, kVerbatim, kNames };

FieldKind fieldKind(string_view name) {
  const auto is = [name](std::initializer_list<string_view> words) {
    for (string_view w : words)
      if (isWord(name, w)) return true;
    return false;
  };
  constexpr FieldKind kV = FieldKind::kVerbatim, kN = FieldKind::kNames, kT = FieldKind::kText;
  switch (name.size()) {
    case 3:
      return is({"URL", "DOI", "PDF"}) ? kV : kT;
    case 4:
      return is({"FILE"}) ? kV : kT;
    case 5:
      return is({"VERBA", "VERBB", "VERBC"}) ? kV : is({"NAMEA", "NAMEB", "NAMEC"}) ? kN : kT;
    case 6:
      return is({"EPRINT", "URLRAW"}) ? kV : is({"AUTHOR", "EDITOR", "HOLDER"}) ? kN : kT;
    case 7:
      return is({"EDITORA", "EDITORB", "EDITORC"}) ? kN : kT;
    case 8:
      return is({"FOREWORD"}) ? kN : kT;
    case 9:
      return is({"ANNOTATOR", "AFTERWORD"}) ? kN : kT;
    case 10:
      return is({"TRANSLATOR", "BOOKAUTHOR"}) ? kN : kT;
    case 11:
      return is({"COMMENTATOR", "SHORTAUTHOR", "SHORTEDITOR"}) ? kN : kT;
    case 12:
      return is({"INTRODUCTION"}) ? kN : kT;
    default:
      return kT;
  }
}

// The most bytes a value byte becomes ("}" as "\textbraceright{}"), and the
// braces around a name.
constexpr size_t kGrowth = 19;

// A verbatim value keeps its characters; only the three that would end the
// quoted value or unbalance it are written in their URL form.
char* verbatimValue(string_view v, char* p) {
  for (char c : v) {
    if (c == '{')
      p = put("%7B", p);
    else if (c == '}')
      p = put("%7D", p);
    else if (c == '"')
      p = put("%22", p);
    else
      *p++ = c;
  }
  return p;
}

// What textValue writes other than the byte itself, and those that hold a backslash.
enum : unsigned char { kPlain, kSpecial, kEscaped };
struct Classes {
  unsigned char of[256] = {};
  constexpr Classes() {
    for (unsigned char c : string_view("{}<>|#$%&_^~\\")) of[c] = kEscaped;
    of[static_cast<unsigned char>('"')] = kSpecial;
    of[static_cast<unsigned char>('`')] = kSpecial;
  }
};
constexpr Classes kClasses;

unsigned char classOf(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }

// Any other value is LaTeX text that prints as typed. Braces that pair up
// within the value are BibTeX's groups (protected capitals, a name kept
// whole); a brace without its partner would break the file, so it becomes
// the brace glyph (BibTeX counts braces even after a backslash). The
// characters that biber turns back into their own glyph ("<", ">", "|",
// which OT1 fonts draw as other signs) go through math. `last` is the byte
// written before within the same text, 0 at its start; lone[i] marks the
// braces of v without a partner (null when v has no brace).
char* textValue(string_view v, char* p, char last, const unsigned char* lone) {
  const char* s = v.data();
  const char* const e = s + v.size();
  while (s < e) {
    const char* run = s;
    while (run < e && classOf(*run) == kPlain) ++run;
    if (run != s) {
      std::memcpy(p, s, static_cast<size_t>(run - s));
      p += run - s;
      last = run[-1];
      s = run;
      if (s == e) break;
    }
    const char c = *s++;
    switch (c) {
      case '{':
      case '}':
        if (lone != nullptr && !lone[s - 1 - v.data()]) {
          *p++ = c;
          last = c;
        } else {
          p = put(c == '{' ? "\\textbraceleft{}" : "\\textbraceright{}", p);
          last = '}';
        }
        break;
      case '<':
      case '>':
      case '|':
        p = put("\\ensuremath{", p);
        *p++ = c;
        *p++ = '}';
        last = '}';
        break;
      case '^':
        p = put("\\^{}", p);
        last = '}';
        break;
      case '~':
        p = put("\\~{}", p);
        last = '}';
        break;
      case '\\':
        p = put("\\textbackslash{}", p);
        last = '}';
        break;
      case '"': {
        // Opens where it starts a word: at the start, after a blank or an
        // opening bracket.
        const char before = last ? last : ' ';
        const bool opens = Text::isBlank(before) || before == '(' || before == '[' || before == '{';
        // An apostrophe right before would join the pair into a triple.
        if (!opens && before == '\'') p = put("{}", p);
        p = put(opens ? "``" : "''", p);
        last = opens ? '`' : '\'';
        break;
      }
      case '`':
        if (last == '!' || last == '?') p = put("{}", p);
        *p++ = c;
        last = c;
        break;
      default:  // # $ % & _
        *p++ = '\\';
        *p++ = c;
        last = c;
    }
  }
  return p;
}

bool isNameBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The word "and" between blanks, in any case, separates two names.
bool isAndAt(string_view v, size_t i) {
  if (i == 0 || i + 4 > v.size() || !Text::isBlank(v[i - 1]) || !Text::isBlank(v[i + 3]))
    return false;
  return (v[i] | 0x20) == 'a' && (v[i + 1] | 0x20) == 'n' && (v[i + 2] | 0x20) == 'd';
}

// Marks in lone the braces of v without a partner; false when v holds no brace.
bool loneBraces(string_view v, std::vector<unsigned char>& lone) {
  if (v.find_first_of("{}") == npos) return false;
  lone.assign(v.size(), 0);
  std::vector<size_t> open;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '{') {
      open.push_back(i);
    } else if (v[i] == '}') {
      if (open.empty())
        lone[i] = 1;
      else
        open.pop_back();
    }
  }
  for (size_t i : open) lone[i] = 1;
  return true;
}

// A name that holds an escaped character is braced whole: biber takes the
// initial of a name part from its first byte, which would be the backslash.
char* nameValue(string_view name, bool escaped, char* p, const unsigned char* lone) {
  if (!escaped) return textValue(name, p, 0, lone);
  // Blanks are written as they are, so the blanks around the name are those
  // of the text.
  size_t first = 0, last = name.size();
  while (isNameBlank(name[first])) ++first;
  while (isNameBlank(name[last - 1])) --last;
  p = put(name.substr(0, first), p);
  *p++ = '{';
  p = textValue(name.substr(first, last - first), p, first ? name[first - 1] : 0,
                lone ? lone + first : nullptr);
  *p++ = '}';
  return put(name.substr(last), p);
}

// Names are split at "and" outside braces: "{Barnes and Noble}" is one.
char* nameListValue(string_view v, char* p, const unsigned char* lone) {
  size_t start = 0;
  bool escaped = false;  // the name since start holds an escaped character
  int depth = 0;
  for (size_t i = 0;; ++i) {
    if (i < v.size()) {
      const char c = v[i];
      const bool group = (c == '{' || c == '}') && lone && !lone[i];
      if (group) {
        depth += c == '{' ? 1 : -1;
        continue;
      }
      if (classOf(c) == kEscaped) escaped = true;
      if (depth > 0 || (c | 0x20) != 'a' || !isAndAt(v, i)) continue;
    }
    p = nameValue(v.substr(start, i - start), escaped, p, lone ? lone + start : nullptr);
    if (i == v.size()) return p;
    p = put(v.substr(i, 3), p);
    start = i + 3;
    i += 2;
    escaped = false;
  }
}

// The database text, written into one buffer that goes to the stream each
// time it holds a chunk (or grows, without a stream).
class Writer {
 public:
  // The room starts small (a short database touches little memory) and
  // grows up to about a chunk before the text goes to the stream.
  explicit Writer(std::ostream* out) : out_(out) { buf_.resize(kFirstRoom); }

  bool entry(string_view key, string_view type, size_t) {
    char* p = room(key.size() + type.size() + 16);
    *p++ = '@';
    p = putUpper(type, p);
    p = put(" {\n\t", p);
    p = put(key, p);
    p = put(",\n", p);
    used_ = static_cast<size_t>(p - buf_.data());
    return true;
  }

  bool field(string_view name, string_view value) {
    char* p = room(name.size() + kGrowth * value.size() + 16);
    *p++ = '\t';
    p = putUpper(name, p);
    p = put(" = \"", p);
    const FieldKind kind = fieldKind(name);
    const unsigned char* lone =
        kind != FieldKind::kVerbatim && loneBraces(value, lone_) ? lone_.data() : nullptr;
    switch (kind) {
      case FieldKind::kVerbatim:
        p = verbatimValue(value, p);
        break;
      case FieldKind::kNames:
        p = nameListValue(value, p, lone);
        break;
      case FieldKind::kText:
        p = textValue(value, p, 0, lone);
    }
    p = put("\",\n", p);
    used_ = static_cast<size_t>(p - buf_.data());
    return true;
  }

  void close() {
    char* p = room(4);
    p = put("}\n\n", p);
    used_ = static_cast<size_t>(p - buf_.data());
    if (out_ && used_ >= kChunk) flush();
  }

  // An entry in BibTeX's form goes in as written.
  bool bibtex(string_view text, string_view, size_t) {
    char* p = room(text.size() + 2);
    p = put(text, p);
    p = put("\n\n", p);
    used_ = static_cast<size_t>(p - buf_.data());
    if (out_ && used_ >= kChunk) flush();
    return true;
  }

  // The block was checked when it was read.
  void fault(const char*, size_t) {}

  void flush() {
    out_->write(buf_.data(), static_cast<std::streamsize>(used_));
    used_ = 0;
  }

  std::string take() {
    buf_.resize(used_);
    return std::move(buf_);
  }

 private:
  static constexpr size_t kChunk = size_t{1} << 20;
  static constexpr size_t kFirstRoom = size_t{64} << 10;

  char* room(size_t bytes) {
    if (buf_.size() - used_ < bytes) {
      if (out_ && used_ >= kChunk) flush();
      if (buf_.size() - used_ < bytes) buf_.resize(std::max(2 * buf_.size(), used_ + bytes));
    }
    return buf_.data() + used_;
  }

  std::ostream* out_;
  std::vector<unsigned char> lone_;  // the lone braces of the value being written
  std::string buf_;  // its size is the room; used_ bytes hold text
  size_t used_ = 0;
};

// ---------------------------------------------------------------------------
// Names BibTeX cannot read

// The bytes BibTeX cannot read in a name (1), and the blanks (2), which are
// allowed in a type: biber names the entry then, as before.
struct NameBytes {
  unsigned char of[256] = {};
  constexpr NameBytes() {
    for (unsigned char c : string_view("\"#%'(),={}~\\")) of[c] = 1;
    for (unsigned char c : string_view(" \t\n")) of[c] = 2;
  }
};
constexpr NameBytes kNameBytes;

bool badName(string_view name, bool blanks) {
  const unsigned char mask = blanks ? 3 : 1;
  for (char c : name)
    if (kNameBytes.of[static_cast<unsigned char>(c)] & mask) return true;
  return false;
}

bool isNumber(string_view key) {
  return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct FaultFinder {
  explicit FaultFinder(string_view block) : block(block) {}

  // Where a view into the block starts; `fallback` for a text put together.
  size_t offset(string_view part, size_t fallback) const {
    const bool inside = part.data() >= block.data() && part.data() <= block.data() + block.size();
    return inside ? static_cast<size_t>(part.data() - block.data()) : fallback;
  }

  bool badKey(string_view key, size_t entry_at) {
    if (keys != nullptr) keys->push_back({std::string(key), entry_at});
    numeric = numeric && isNumber(key);
    only_one = entries == 0 && key == "1";
    ++entries;
    if (!badName(key, true)) return false;
    nameFault("key", key, offset(key, entry_at));
    return true;
  }

  bool entry(string_view key, string_view type, size_t entry_at) {
    if (badKey(key, entry_at)) return false;
    if (!badName(type, false)) return true;
    nameFault("entry type", type, offset(type, entry_at));
    return false;
  }
  bool field(string_view field_name, string_view) {
    if (!badName(field_name, true)) return true;
    nameFault("field name", field_name, offset(field_name, 0));
    return false;
  }
  void close() {}
  bool bibtex(string_view, string_view key, size_t entry_at) {
    return key.empty() || !badKey(key, entry_at);
  }
  void fault(const char* text, size_t fault_at) {
    message = text;
    at = fault_at;
  }

  void nameFault(const char* what, string_view name, size_t name_at) {
    message = std::string("a bibliography ") + what +
              " cannot hold blanks or \" # % ' ( ) , = { } ~ \\: \"" +
              std::string(name.substr(0, name.find('\n'))) + "\"";
    at = name_at;
  }

  string_view block;
  std::string message;
  size_t at = 0;
  bool numeric = true;
  bool only_one = false;  // the first key is "1"; with no other, biblatex's label is it already
  size_t entries = 0;
  std::vector<Bibliography::Key>* keys = nullptr;  // the keys read, when asked for
};

}  // namespace

std::string Bibliography::fault(std::string_view block, size_t& at, std::vector<Key>* keys,
                                bool* numeric_keys) {
  FaultFinder finder(block);
  finder.keys = keys;
  Reader().read(block, finder);
  if (numeric_keys != nullptr)
    *numeric_keys = finder.message.empty() && finder.entries > 0 && finder.numeric &&
                    !(finder.entries == 1 && finder.only_one);
  at = finder.at;
  return finder.message;
}

bool Bibliography::writeDatabaseFile(std::string_view block, const std::string& path,
                                     std::string& err) {
  // The folder is made when missing; one that exists is fine, and a failure
  // shows at writing.
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) mkdir(path.substr(0, slash).c_str(), kFolderMode);
  return writeFileAtomically(path, [&block](std::ostream& o) { writeDatabase(block, o); }, err);
}

std::vector<std::string> Bibliography::databaseKeys(std::string_view text) {
  // Text between entries is a comment to BibTeX; an entry is skipped whole,
  // so that an "@" in a value (an address) starts nothing.
  std::vector<std::string> keys;
  const size_t n = text.size();
  for (size_t i = text.find('@'); i != npos; i = text.find('@', i)) {
    size_t j = i + 1;
    while (j < n && isLetter(text[j])) ++j;
    const string_view type = text.substr(i + 1, j - i - 1);
    while (j < n && (isSpace(text[j]) || text[j] == '\n')) ++j;
    if (type.empty() || j == n || (text[j] != '{' && text[j] != '(')) {
      i = j;
      continue;
    }
    const size_t close = bibtexEnd(text, j);
    const size_t end = close == npos ? n : close;
    if (!keyless(type)) {
      const string_view body = text.substr(j + 1, end - j - 1);
      const string_view key = trimmed(body.substr(0, std::min(body.find(','), body.size())));
      if (!key.empty()) keys.emplace_back(key);
    }
    i = end;
  }
  return keys;
}

std::vector<std::string> Bibliography::databaseNames(std::string_view value) {
  std::vector<std::string> names;
  for (size_t from = 0; from <= value.size();) {
    const size_t comma = std::min(value.find(',', from), value.size());
    const string_view name = trimmed(value.substr(from, comma - from));
    if (!name.empty()) {
      names.emplace_back(name);
      const size_t base = name.rfind('/') == npos ? 0 : name.rfind('/') + 1;
      if (name.find('.', base) == npos) names.back() += ".bib";
    }
    from = comma + 1;
  }
  return names;
}

void Bibliography::writeDatabase(std::string_view block, std::ostream& stream) {
  // Written as it is read: the database can be as large as the document.
  Writer out(&stream);
  Reader().read(block, out);
  out.flush();
}
