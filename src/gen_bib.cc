#include "gen_bib.h"

#include <sys/stat.h>

#include <fstream>
#include <initializer_list>
#include <iostream>
#include <string_view>

#include "file_writer.h"
#include "gen_latex.h"
#include "lexer_markup.h"
#include "program.h"
#include "text.h"

bool bib_write_failed = false;

namespace {


// ASCII only, whatever the locale: other bytes pass unchanged.
std::string upper(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool isOneOf(const std::string& name, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (name == n) return true;
  return false;
}

// Fields that biber reads verbatim (addresses, identifiers, paths) and that
// LaTeX prints character by character.
bool isVerbatimField(const std::string& name) {
  return isOneOf(name,
                 {"URL", "DOI", "EPRINT", "FILE", "PDF", "VERBA", "VERBB", "VERBC", "URLRAW"});
}

// Fields that biber splits into names at "and".
bool isNameField(const std::string& name) {
  return isOneOf(name, {"AUTHOR", "EDITOR", "EDITORA", "EDITORB", "EDITORC", "TRANSLATOR",
                        "ANNOTATOR", "COMMENTATOR", "INTRODUCTION", "FOREWORD", "AFTERWORD",
                        "BOOKAUTHOR", "HOLDER", "NAMEA", "NAMEB", "NAMEC", "SHORTAUTHOR",
                        "SHORTEDITOR"});
}

// A verbatim value keeps its characters; only the three that would end the
// quoted value or unbalance it are written in their URL form.
std::string verbatimValue(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '{')
      out += "%7B";
    else if (c == '}')
      out += "%7D";
    else if (c == '"')
      out += "%22";
    else
      out += c;
  }
  return out;
}

// Any other value is LaTeX text that prints as typed. Braces are never a
// group (BibTeX counts them even after a backslash, so they become the
// brace glyphs), and the characters that biber turns back into their own
// glyph ("<", ">", "|", which OT1 fonts draw as other signs) go through math.
std::string textValue(const std::string& value) {
  std::string out;
  out.reserve(value.size() + value.size() / 4);
  for (char c : value) {
    switch (c) {
      case '{':
        out += "\\textbraceleft{}";
        break;
      case '}':
        out += "\\textbraceright{}";
        break;
      case '<':
      case '>':
      case '|':
        out += "\\ensuremath{";
        out += c;
        out += '}';
        break;
      case '#':
      case '$':
      case '%':
      case '&':
      case '_':
      case '^':
      case '~':
      case '\\':
      case '"':
        AuxFuncs::appendEscaped(out, c);
        break;
      case '`':
        if (!out.empty() && (out.back() == '!' || out.back() == '?')) out += "{}";
        out += c;
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The word "and" between blanks, in any case, separates two names.
bool isAndAt(const std::string& v, size_t i) {
  if (i == 0 || i + 4 > v.size() || !Text::isBlank(v[i - 1]) || !Text::isBlank(v[i + 3]))
    return false;
  return (v[i] | 0x20) == 'a' && (v[i + 1] | 0x20) == 'n' && (v[i + 2] | 0x20) == 'd';
}

// A name that holds an escaped character is braced whole: biber takes the
// initial of a name part from its first byte, which would be the backslash.
std::string nameListValue(const std::string& value) {
  std::string out;
  size_t start = 0;
  for (size_t i = 0; i <= value.size(); ++i) {
    if (i < value.size() && !isAndAt(value, i)) continue;
    const std::string name = textValue(value.substr(start, i - start));
    const size_t first = name.find_first_not_of(" \t\n");
    const size_t last = name.find_last_not_of(" \t\n");
    if (name.find('\\') != std::string::npos && first != std::string::npos)
      out += name.substr(0, first) + "{" + name.substr(first, last + 1 - first) + "}" +
             name.substr(last + 1);
    else
      out += name;
    if (i < value.size()) out += value.substr(i, 3);
    start = i + 3;
    i += 2;
  }
  return out;
}

}  // namespace

std::string BibData::getBibCode() const {
  std::string out = "@" + upper(type) + " {\n\t" + key + ",\n";
  for (const BibField& field : fields) {
    const std::string name = upper(field.first);
    const std::string value = isVerbatimField(name) ? verbatimValue(field.second)
                              : isNameField(name)   ? nameListValue(field.second)
                                                    : textValue(field.second);
    out += "\t" + name + " = \"" + value + "\",\n";
  }
  return out + "}\n\n";
}

Bibliography::Bibliography(std::string block) : text(std::move(block)) {
  getBibData();
  std::string().swap(text);  // the entries hold it now
  folder = dev_mode ? "../latex/bib" : "latex/bib";
  mkdir(folder.c_str(), kFolderMode);  // an existing folder is fine; a failure shows at writing
  genBib();
}

std::string Bibliography::nameFault(const std::string& block, size_t& at) {
  // Blanks are allowed in a type: biber names the entry then, as before.
  static const char kBad[] = "\"#%'(),={}~\\";
  const auto bad = [](const std::string& name, bool blanks) {
    if (name.find_first_of(kBad) != std::string::npos) return true;
    return blanks && name.find_first_of(" \t\n") != std::string::npos;
  };
  for (const BibData& entry : readEntries(block)) {
    std::string what;
    std::string name;
    if (bad(entry.key, true)) {
      what = "key";
      name = entry.key;
    } else if (bad(entry.type, false)) {
      what = "entry type";
      name = entry.type;
    } else {
      for (const BibField& field : entry.fields)
        if (name.empty() && bad(field.first, true)) name = field.first;
      if (!name.empty()) what = "field name";
    }
    if (what.empty()) continue;
    at = block.find(name);
    if (at == std::string::npos) at = 0;
    return "a bibliography " + what + " cannot hold blanks or \" # % ' ( ) , = { } ~ \\: \"" +
           name.substr(0, name.find('\n')) + "\"";
  }
  return std::string();
}

std::vector<BibData> Bibliography::readEntries(const std::string& block) {
  return Bibliography(block, ReadOnly{}).entries;
}

std::string Bibliography::trim(const std::string& s) const { return Code::Logic::trim(s); }

// Each delimiter is looked up once and the scan continues after it, so the
// block is read in one pass. A "[", ":" or "{" whose closing character never
// comes ends the scan.
namespace {

// The brace that closes an entry whose body starts at `from`: the first "}"
// that closes no "{" of its own line, since a value (one line) may hold braces.
size_t entryEnd(const std::string& text, size_t from) {
  int depth = 0;
  for (size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      depth = 0;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (depth == 0) return i;
      --depth;
    }
  }
  return std::string::npos;
}

}  // namespace

void Bibliography::getBibData() {
  std::string key;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '[') {
      const size_t close = text.find(']', i + 1);
      if (close == std::string::npos) return;
      key.append(text, i + 1, close - i - 1);
      i = close + 1;
    } else if (text[i] == ':') {
      const size_t open = text.find('{', i + 1);
      if (open == std::string::npos) return;
      const std::string type = text.substr(i + 1, open - i - 1);
      const size_t close = entryEnd(text, open + 1);
      std::string body;
      if (close != std::string::npos) {
        body = text.substr(open + 1, close - open - 1);
        i = close + 1;
      } else {
        // An unclosed entry keeps its complete lines; what follows the last
        // line feed is the closing fence's "bib".
        const size_t last = text.rfind('\n');
        if (last != std::string::npos && last > open) body = text.substr(open + 1, last - open);
        i = text.size();
      }
      entries.emplace_back(trim(key), trim(type), getInfoValues(getBibValues(body)));
      key.clear();
    } else {
      ++i;
    }
  }
}

std::vector<std::string> Bibliography::getBibValues(const std::string& body) const {
  // A field on the line of the closing brace ("year: 1905 }") is kept.
  return Text::nonEmptyLines(body);
}

std::vector<BibField> Bibliography::getInfoValues(const std::vector<std::string>& lines) const {
  std::vector<BibField> fields;
  fields.reserve(lines.size());
  for (const std::string& line : lines) {
    size_t start = 0;
    while (start < line.size() && line[start] == ':') ++start;
    const size_t colon = line.find(':', start);
    if (colon != std::string::npos) {
      fields.emplace_back(trim(line.substr(start, colon - start)), trim(line.substr(colon + 1)));
      continue;
    }
    // A line without a field continues the value above it.
    const std::string rest = trim(line.substr(start));
    if (rest.empty() || fields.empty()) continue;
    std::string& value = fields.back().second;
    value += value.empty() ? rest : " " + rest;
  }
  return fields;
}

std::string Bibliography::getCode() const {
  std::string out;
  for (const BibData& entry : entries) out += entry.getBibCode();
  return out;
}

void Bibliography::genBib() {
  // Entry by entry: the database can be as large as the document, and the
  // entries already hold it once.
  const auto write = [this](std::ostream& out) {
    for (const BibData& entry : entries) {
      const std::string code = entry.getBibCode();
      out.write(code.data(), static_cast<std::streamsize>(code.size()));
    }
  };
  std::string err;
  if (writeFileAtomically(folder + "/bibliography.bib", write, err)) return;
  std::cerr << "the file could not be opened\n";
  bib_write_failed = true;
}

namespace Code {

void bibliography(std::string text) { Bibliography bibliography(std::move(text)); }

void resetBibState() { bib_write_failed = false; }

}  // namespace Code
