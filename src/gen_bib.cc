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

// Reads the entries of a block in one pass and hands them to the sink as views
// into the block: sink.entry(key, type) where an entry starts, sink.field(name,
// value) for each of its fields, sink.close() after them. entry and field
// return false to end the reading.
//
// "[key]" pieces before a ":" are joined into the key; the ":" takes the type up
// to the next "{", and the body runs to the first "}" that closes no "{" of its
// own line, since a value (one line) may hold braces. A "[", ":" or "{" whose
// closing character never comes ends the scan; an unclosed entry keeps its
// complete lines, since what follows the last line feed is the fence's "bib".
class Reader {
 public:
  template <class Sink>
  void read(string_view text, Sink& sink) {
    string_view key;
    int pieces = 0;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
      const char c = text[i];
      if (c == '[') {
        const size_t close = text.find(']', i + 1);
        if (close == npos) return;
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
      } else if (c == ':') {
        const size_t open = text.find('{', i + 1);
        if (open == npos) return;
        if (!sink.entry(trimmed(key), trimmed(string_view(text.data() + i + 1, open - i - 1))))
          return;
        key = string_view();
        pieces = 0;
        i = fields(text, open + 1, sink);
      } else {
        ++i;
      }
    }
  }

 private:
  // The fields of the body that starts at `from`; returns where reading goes
  // on (npos when the sink stopped it).
  template <class Sink>
  size_t fields(string_view text, size_t from, Sink& sink) {
    const char* const s = text.data();  // s[n] is a NUL, which ends a run of colons
    const size_t n = text.size();
    string_view name, value;
    bool pending = false;  // name and value hold a field not handed over yet
    bool joined = false;   // value lives in joined_
    size_t i = from;
    for (;;) {
      size_t start = i;
      while (s[start] == ':') ++start;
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
        i = n;
        break;
      }
      if (colon != npos) {
        if (pending && !sink.field(name, value)) return npos;
        name = trimmed(string_view(s + start, colon - start));
        value = trimmed(string_view(s + colon + 1, end - colon - 1));
        pending = true;
        joined = false;
      } else if (pending) {
        // A line without a field continues the value above it.
        const string_view rest = trimmed(string_view(s + start, end - start));
        if (!rest.empty()) {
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
    if (pending && !sink.field(name, value)) return npos;
    sink.close();
    return i;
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

// Any other value is LaTeX text that prints as typed. Braces are never a
// group (BibTeX counts them even after a backslash, so they become the
// brace glyphs), and the characters that biber turns back into their own
// glyph ("<", ">", "|", which OT1 fonts draw as other signs) go through math.
// `last` is the byte written before within the same text, 0 at its start.
char* textValue(string_view v, char* p, char last) {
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
        p = put("\\textbraceleft{}", p);
        last = '}';
        break;
      case '}':
        p = put("\\textbraceright{}", p);
        last = '}';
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

// A name that holds an escaped character is braced whole: biber takes the
// initial of a name part from its first byte, which would be the backslash.
char* nameValue(string_view name, bool escaped, char* p) {
  if (!escaped) return textValue(name, p, 0);
  // Blanks are written as they are, so the blanks around the name are those
  // of the text.
  size_t first = 0, last = name.size();
  while (isNameBlank(name[first])) ++first;
  while (isNameBlank(name[last - 1])) --last;
  p = put(name.substr(0, first), p);
  *p++ = '{';
  p = textValue(name.substr(first, last - first), p, first ? name[first - 1] : 0);
  *p++ = '}';
  return put(name.substr(last), p);
}

char* nameListValue(string_view v, char* p) {
  size_t start = 0;
  bool escaped = false;  // the name since start holds an escaped character
  for (size_t i = 0;; ++i) {
    if (i < v.size()) {
      const char c = v[i];
      if (classOf(c) == kEscaped) escaped = true;
      if ((c | 0x20) != 'a' || !isAndAt(v, i)) continue;
    }
    p = nameValue(v.substr(start, i - start), escaped, p);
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

  bool entry(string_view key, string_view type) {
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
    switch (fieldKind(name)) {
      case FieldKind::kVerbatim:
        p = verbatimValue(value, p);
        break;
      case FieldKind::kNames:
        p = nameListValue(value, p);
        break;
      case FieldKind::kText:
        p = textValue(value, p, 0);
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

struct FaultFinder {
  bool entry(string_view key, string_view type) {
    if (keys != nullptr) keys->emplace_back(key);
    if (badName(key, true)) {
      what = "key";
      name = key;
    } else if (badName(type, false)) {
      what = "entry type";
      name = type;
    }
    return what == nullptr;
  }
  bool field(string_view field_name, string_view) {
    if (!badName(field_name, true)) return true;
    what = "field name";
    name = field_name;
    return false;
  }
  void close() {}

  const char* what = nullptr;
  std::string name;
  std::vector<std::string>* keys = nullptr;  // the keys read, when asked for
};

}  // namespace

std::string Bibliography::nameFault(std::string_view block, size_t& at,
                                    std::vector<std::string>* keys) {
  FaultFinder finder;
  finder.keys = keys;
  Reader().read(block, finder);
  if (!finder.what) return std::string();
  at = block.find(finder.name);
  if (at == std::string::npos) at = 0;
  return std::string("a bibliography ") + finder.what +
         " cannot hold blanks or \" # % ' ( ) , = { } ~ \\: \"" +
         finder.name.substr(0, finder.name.find('\n')) + "\"";
}

bool Bibliography::writeDatabaseFile(std::string_view block, const std::string& path,
                                     std::string& err) {
  // The folder is made when missing; one that exists is fine, and a failure
  // shows at writing.
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) mkdir(path.substr(0, slash).c_str(), kFolderMode);
  return writeFileAtomically(path, [&block](std::ostream& o) { writeDatabase(block, o); }, err);
}

void Bibliography::writeDatabase(std::string_view block, std::ostream& stream) {
  // Written as it is read: the database can be as large as the document.
  Writer out(&stream);
  Reader().read(block, out);
  out.flush();
}
