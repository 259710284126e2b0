#include "gen_latex.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "byte_scan.h"
#include "diagnostics.h"
#include "lexer_markup.h"
#include "text.h"

namespace {

// The backslash that the inline markup puts before a literal "&": authors are
// split there, so it goes. Other backslashes start commands and stay.
bool isAmpersandEscape(const std::string& v, size_t i) {
  return v[i] == '\\' && i + 1 < v.size() && v[i + 1] == '&';
}

// The names of an author value, split at each "&" (the escape before it
// goes). An emphasis group that runs over a separator is closed at the end of
// one name and opened again at the start of the next: each name stands in a
// line or a cell of its own and must be balanced there.
std::vector<std::string> authorNames(const std::string& v) {
  static constexpr std::string_view kOpeners[] = {"\\textbf{", "\\textit{", "\\underline{"};
  std::vector<std::string> names(1);
  std::string_view group;  // the opener of the group open now, or empty
  int depth = 0;
  int group_depth = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '&') {
      if (!group.empty()) names.back() += '}';
      names.emplace_back(group);
      continue;
    }
    if (isAmpersandEscape(v, i)) continue;
    if (v[i] == '\\') {
      bool opened = false;
      for (std::string_view o : kOpeners) {
        if (v.compare(i, o.size(), o) != 0) continue;
        group = o;
        group_depth = ++depth;
        names.back() += o;
        i += o.size() - 1;
        opened = true;
        break;
      }
      // Otherwise an escaped character or a command word: "\{" is no brace.
      if (!opened) {
        names.back() += v[i];
        if (i + 1 < v.size()) names.back() += v[++i];
      }
      continue;
    }
    if (v[i] == '{') ++depth;
    if (v[i] == '}') {
      if (!group.empty() && depth == group_depth) group = {};
      --depth;
    }
    names.back() += v[i];
  }
  return names;
}

}  // namespace

// ---------------------------------------------------------------------------
// Registries and console colours

Package::Package()
    : names_{{GRAPHICX, "graphicx"}, {SUBFIGURE, "subfigure"},   {SETSPACE, "setspace"},
             {SIUNITX, "siunitx"},   {BOOKTABS, "booktabs"},     {XCOLOR, "xcolor"},
             {COLORTBL, "colortbl"}, {PGFPLOTSTABLE, "pgfplotstable"},
             {ENUMITEM, "enumitem"}, {AMSSYMB, "amssymb"},       {PIFONT, "pifont"},
             {AMSMATH, "amsmath"},   {LISTINGS, "listings"},     {HYPERREF, "hyperref"}} {}

void Package::add(int id) {
  const std::string& name = names_.at(id);
  for (const std::string& r : requested_)
    if (r == name) return;
  requested_.push_back(name);
}

std::string Package::packsCode() const {
  std::string out;
  for (const std::string& name : requested_)
    if (name != "hyperref") out += "\\usepackage{" + name + "}\n";
  // Links without coloured boxes around them.
  for (const std::string& name : requested_)
    if (name == "hyperref") out += "\\usepackage[hidelinks]{hyperref}\n";
  if (!out.empty()) out += "\n";
  return out;
}

void Preamble::add(int id) {
  auto it = snippets_.find(id);
  if (it == snippets_.end()) return;  // every caller stores first; nothing to add
  for (const std::string& r : requested_)
    if (r == it->second) return;
  requested_.push_back(it->second);
}

std::string Preamble::getCode() const {
  std::string out;
  for (const std::string& s : requested_) out += s;
  return out;
}

namespace Code {

void resetLatexState() { Unicode::reset(); }

// ---------------------------------------------------------------------------
// Text helpers

namespace Logic {

std::string trim(const std::string& s) { return std::string(Text::trimmed(s)); }

std::string noSpacesStr(std::string& s) {
  size_t kept = 0;
  for (char c : s)
    if (!Text::isBlank(c)) s[kept++] = c;
  s.resize(kept);
  return s;
}

void appendEscaped(std::string& out, std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    // Runs without a special character go in one piece.
    size_t j = i;
    while (j < text.size() && !ByteScan::kEscaped[static_cast<unsigned char>(text[j])]) ++j;
    out.append(text, i, j - i);
    if (j == text.size()) break;
    Markup::appendEscaped(out, text[j]);
    i = j + 1;
  }
}

std::string escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  appendEscaped(out, text);
  return out;
}

std::array<std::string, 3> getParams(const std::string& header) {
  std::array<std::string, 3> fields;
  size_t current = 0;
  for (char c : header) {
    // A third semicolon has no field to open: it and the rest stay in the last field.
    if (c == ';' && current + 1 < fields.size())
      ++current;
    else
      fields[current] += c;
  }
  return fields;
}

}  // namespace Logic

// ---------------------------------------------------------------------------
// Characters beyond ASCII

namespace Unicode {

namespace {

// Characters that the T1 and TS1 encodings do not hold: the Greek letters and
// the symbols of measurements, set in math.
struct Mapped {
  char32_t code;
  const char* latex;
};
constexpr Mapped kMap[] = {
    {0x0391, "A"}, {0x0392, "B"}, {0x0393, "\\ensuremath{\\Gamma}"}, {0x0394, "\\ensuremath{\\Delta}"},
    {0x0395, "E"}, {0x0396, "Z"}, {0x0397, "H"}, {0x0398, "\\ensuremath{\\Theta}"},
    {0x0399, "I"}, {0x039A, "K"}, {0x039B, "\\ensuremath{\\Lambda}"}, {0x039C, "M"},
    {0x039D, "N"}, {0x039E, "\\ensuremath{\\Xi}"}, {0x039F, "O"}, {0x03A0, "\\ensuremath{\\Pi}"},
    {0x03A1, "P"}, {0x03A3, "\\ensuremath{\\Sigma}"}, {0x03A4, "T"}, {0x03A5, "\\ensuremath{\\Upsilon}"},
    {0x03A6, "\\ensuremath{\\Phi}"}, {0x03A7, "X"}, {0x03A8, "\\ensuremath{\\Psi}"},
    {0x03A9, "\\ensuremath{\\Omega}"},
    {0x03B1, "\\ensuremath{\\alpha}"}, {0x03B2, "\\ensuremath{\\beta}"}, {0x03B3, "\\ensuremath{\\gamma}"},
    {0x03B4, "\\ensuremath{\\delta}"}, {0x03B5, "\\ensuremath{\\varepsilon}"}, {0x03B6, "\\ensuremath{\\zeta}"},
    {0x03B7, "\\ensuremath{\\eta}"}, {0x03B8, "\\ensuremath{\\theta}"}, {0x03B9, "\\ensuremath{\\iota}"},
    {0x03BA, "\\ensuremath{\\kappa}"}, {0x03BB, "\\ensuremath{\\lambda}"}, {0x03BC, "\\ensuremath{\\mu}"},
    {0x03BD, "\\ensuremath{\\nu}"}, {0x03BE, "\\ensuremath{\\xi}"}, {0x03BF, "o"},
    {0x03C0, "\\ensuremath{\\pi}"}, {0x03C1, "\\ensuremath{\\rho}"}, {0x03C2, "\\ensuremath{\\varsigma}"},
    {0x03C3, "\\ensuremath{\\sigma}"}, {0x03C4, "\\ensuremath{\\tau}"}, {0x03C5, "\\ensuremath{\\upsilon}"},
    {0x03C6, "\\ensuremath{\\varphi}"}, {0x03C7, "\\ensuremath{\\chi}"}, {0x03C8, "\\ensuremath{\\psi}"},
    {0x03C9, "\\ensuremath{\\omega}"},
    {0x2190, "\\ensuremath{\\leftarrow}"}, {0x2192, "\\ensuremath{\\rightarrow}"},
    {0x2194, "\\ensuremath{\\leftrightarrow}"}, {0x21D2, "\\ensuremath{\\Rightarrow}"},
    {0x2202, "\\ensuremath{\\partial}"}, {0x2206, "\\ensuremath{\\Delta}"}, {0x2207, "\\ensuremath{\\nabla}"},
    {0x2211, "\\ensuremath{\\sum}"}, {0x2212, "\\ensuremath{-}"}, {0x2218, "\\ensuremath{\\circ}"},
    {0x221A, "\\ensuremath{\\surd}"}, {0x221D, "\\ensuremath{\\propto}"}, {0x221E, "\\ensuremath{\\infty}"},
    {0x2229, "\\ensuremath{\\cap}"}, {0x222A, "\\ensuremath{\\cup}"}, {0x222B, "\\ensuremath{\\int}"},
    {0x2248, "\\ensuremath{\\approx}"}, {0x2260, "\\ensuremath{\\neq}"}, {0x2261, "\\ensuremath{\\equiv}"},
    {0x2264, "\\ensuremath{\\leq}"}, {0x2265, "\\ensuremath{\\geq}"}, {0x22C5, "\\ensuremath{\\cdot}"},
};

// Text characters that T1 and TS1 hold but listings, which reads bytes,
// cannot take as they are: the commands that write them.
constexpr Mapped kTextCommands[] = {
    {0x00A2, "\\textcent{}"}, {0x00A5, "\\textyen{}"}, {0x00A9, "\\textcopyright{}"},
    {0x00AA, "\\textordfeminine{}"}, {0x00AB, "\\guillemotleft{}"}, {0x00AC, "\\textlnot{}"},
    {0x00AE, "\\textregistered{}"}, {0x00B1, "\\textpm{}"}, {0x00B2, "\\texttwosuperior{}"},
    {0x00B3, "\\textthreesuperior{}"}, {0x00B5, "\\textmu{}"}, {0x00B6, "\\P{}"},
    {0x00B9, "\\textonesuperior{}"}, {0x00BA, "\\textordmasculine{}"},
    {0x00BB, "\\guillemotright{}"}, {0x00BC, "\\textonequarter{}"}, {0x00BD, "\\textonehalf{}"},
    {0x00BE, "\\textthreequarters{}"}, {0x00D7, "\\texttimes{}"}, {0x00F7, "\\textdiv{}"},
    {0x0106, "\\'C"}, {0x0107, "\\'c"}, {0x010C, "\\v{C}"}, {0x010D, "\\v{c}"},
    {0x0118, "\\k{E}"}, {0x0119, "\\k{e}"}, {0x011A, "\\v{E}"}, {0x011B, "\\v{e}"},
    {0x011E, "\\u{G}"}, {0x011F, "\\u{g}"}, {0x0104, "\\k{A}"}, {0x0105, "\\k{a}"},
    {0x0131, "\\i{}"}, {0x0141, "\\L{}"}, {0x0142, "\\l{}"}, {0x0143, "\\'N"},
    {0x0144, "\\'n"}, {0x0150, "\\H{O}"}, {0x0151, "\\H{o}"}, {0x0158, "\\v{R}"},
    {0x0159, "\\v{r}"}, {0x015A, "\\'S"}, {0x015B, "\\'s"}, {0x015E, "\\c{S}"},
    {0x015F, "\\c{s}"}, {0x0160, "\\v{S}"}, {0x0161, "\\v{s}"}, {0x0170, "\\H{U}"},
    {0x0171, "\\H{u}"}, {0x0179, "\\'Z"}, {0x017A, "\\'z"}, {0x017B, "\\.Z"},
    {0x017C, "\\.z"}, {0x017D, "\\v{Z}"}, {0x017E, "\\v{z}"}, {0x2013, "\\textendash{}"},
    {0x2014, "\\textemdash{}"}, {0x2018, "\\textquoteleft{}"}, {0x2019, "\\textquoteright{}"},
    {0x201C, "\\textquotedblleft{}"}, {0x201D, "\\textquotedblright{}"},
    {0x201E, "\\quotedblbase{}"}, {0x2022, "\\textbullet{}"}, {0x2026, "\\textellipsis{}"},
    {0x2030, "\\textperthousand{}"}, {0x2122, "\\texttrademark{}"},
};

bool beyond_ascii = false;  // a character other than the inverted marks
std::vector<bool> mapped_used(std::size(kMap), false);
bool greek_used = false;

bool isGreek(char32_t code) { return code >= 0x0391 && code <= 0x03C9; }

// The entry of kMap for each code point up to the last one it holds, plus
// one; 0 for none. Text in any language is full of letters beyond ASCII: each
// is looked up once, not compared with every entry.
const std::vector<uint8_t>& mapIndex() {
  static_assert(std::size(kMap) < 255);
  static const std::vector<uint8_t> index = [] {
    char32_t last = 0;
    for (const Mapped& m : kMap) last = std::max(last, m.code);
    std::vector<uint8_t> t(last + 1, 0);
    for (size_t m = 0; m < std::size(kMap); ++m) t[kMap[m].code] = static_cast<uint8_t>(m + 1);
    return t;
  }();
  return index;
}

}  // namespace

namespace {

// The character whose UTF-8 sequence starts at text[i] (a byte of 0x80 or
// more): noted, and the length of its sequence returned.
size_t noteAt(std::string_view text, size_t i) {
  // The scanner let only well-formed UTF-8 through; a byte of anything else
  // would be one character beyond ASCII.
  const Text::Utf8 u = Text::decodeUtf8(text, i);
  const size_t len = u.length != 0 ? u.length : 1;
  const char32_t code = u.code;
  if (code == 0xA1 || code == 0xBF) return len;
  beyond_ascii = true;
  // A Greek letter brings the whole alphabet: LaTeX upper-cases running
  // heads and small capitals on its own.
  if (isGreek(code)) {
    if (!greek_used) {
      greek_used = true;
      for (size_t m = 0; m < std::size(kMap); ++m)
        if (isGreek(kMap[m].code)) mapped_used[m] = true;
    }
    return len;
  }
  const std::vector<uint8_t>& index = mapIndex();
  if (code < index.size() && index[code] != 0) mapped_used[index[code] - 1] = true;
  return len;
}

}  // namespace

void note(std::string_view text) {
  // A block of plain ASCII, which most text is, is passed at once.
  for (size_t i = ByteScan::firstHigh(text, 0); i < text.size(); i = ByteScan::firstHigh(text, i))
    i += noteAt(text, i);
}

std::string fontCode() {
  if (!beyond_ascii) return std::string();
  std::string out = "\\usepackage[T1]{fontenc}\n\\usepackage{lmodern}\n";
  for (size_t m = 0; m < std::size(kMap); ++m) {
    if (!mapped_used[m]) continue;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(kMap[m].code));
    out += std::string("\\DeclareUnicodeCharacter{") + hex + "}{" + kMap[m].latex + "}\n";
  }
  return out;
}

std::vector<std::pair<std::string, const char*>> codeCharacters(const std::string& text) {
  std::vector<std::pair<std::string, const char*>> found;
  for (size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) < 0x80) continue;
    const Text::Utf8 u = Text::decodeUtf8(text, i);
    const size_t len = u.length != 0 ? u.length : 1;
    const char32_t code = u.code;
    const std::string bytes = text.substr(i, len);
    i += len - 1;
    const char* latex = nullptr;
    for (const Mapped& m : kMap)
      if (m.code == code) latex = m.latex;
    for (const Mapped& m : kTextCommands)
      if (m.code == code) latex = m.latex;
    if (latex == nullptr) continue;
    bool seen = false;
    for (const auto& f : found) seen = seen || f.first == bytes;
    if (!seen) found.emplace_back(bytes, latex);
  }
  return found;
}

void reset() {
  beyond_ascii = false;
  greek_used = false;
  mapped_used.assign(std::size(kMap), false);
}

}  // namespace Unicode

// ---------------------------------------------------------------------------
// The document's language

namespace {

struct LanguageWords {
  const char* babel;
  const char* author;
  const char* authors;
};
// The languages whose babel files the Debian TeX packages bring
// (texlive-lang-spanish, -german, -french, -italian, -portuguese, -european).
constexpr LanguageWords kLanguages[] = {
    {"english", "Author", "Authors"},      {"american", "Author", "Authors"},
    {"british", "Author", "Authors"},      {"spanish", "Autor", "Autores"},
    {"catalan", "Autor", "Autors"},        {"galician", "Autor", "Autores"},
    {"basque", "Egilea", "Egileak"},       {"german", "Autor", "Autoren"},
    {"ngerman", "Autor", "Autoren"},       {"austrian", "Autor", "Autoren"},
    {"naustrian", "Autor", "Autoren"},     {"swissgerman", "Autor", "Autoren"},
    {"nswissgerman", "Autor", "Autoren"},  {"french", "Auteur", "Auteurs"},
    {"italian", "Autore", "Autori"},       {"portuguese", "Autor", "Autores"},
    {"brazilian", "Autor", "Autores"},     {"dutch", "Auteur", "Auteurs"},
    {"danish", "Forfatter", "Forfattere"}, {"norsk", "Forfatter", "Forfattere"},
    {"swedish", "Författare", "Författare"}, {"finnish", "Tekijä", "Tekijät"},
    {"estonian", "Autor", "Autorid"},      {"icelandic", "Höfundur", "Höfundar"},
    {"romanian", "Autor", "Autori"},
};

const LanguageWords* findLanguage(const std::string& name) {
  for (const LanguageWords& l : kLanguages)
    if (name == l.babel) return &l;
  return nullptr;
}

}  // namespace

bool knownLanguage(const std::string& name) { return findLanguage(name) != nullptr; }

std::string languageCode(const std::string& language) {
  if (language.empty()) return std::string();
  // Spanish calls a table "Cuadro" unless told otherwise; references say "Tabla".
  const char* option = language == "spanish" ? ",es-tabla" : "";
  return "\\usepackage[" + language + option + "]{babel}\n";
}

std::string authorHeading(const std::string& language, bool several) {
  // Without a language parameter the cover keeps its Spanish words.
  const LanguageWords* l = findLanguage(language);
  if (l == nullptr) return several ? "Autores" : "Autor";
  return several ? l->authors : l->author;
}

// ---------------------------------------------------------------------------
// Document frame

std::string documentClass() { return "\\documentclass{article}\n\n"; }
std::string documentClass(const std::string& name) { return "\\documentclass{" + name + "}\n\n"; }
std::string beginDocument() { return "\\begin{document}\n"; }
std::string endDocument(bool bibliography) {
  std::string end = "\\end{document}";
  if (bibliography) end = "\t\\newpage\n\t\\printbibliography\n" + end;
  return end;
}

// ---------------------------------------------------------------------------
// Headings, text and page numbering

std::string chapter(const std::string& text, bool numbered) {
  return std::string(numbered ? "\n\t\\chapter{" : "\n\t\\chapter*{") + text + "}\n";
}
std::string section(const std::string& text, bool numbered) {
  return std::string(numbered ? "\n\t\\section{" : "\n\t\\section*{") + text + "}\n";
}
std::string subsection(const std::string& text, bool numbered) {
  return std::string(numbered ? "\n\t\\subsection{" : "\n\t\\subsection*{") + text + "}\n";
}
std::string subsubsection(const std::string& text, bool numbered) {
  return std::string(numbered ? "\n\t\\subsubsection{" : "\n\t\\subsubsection*{") + text + "}\n";
}
std::string paragraph(const std::string& text) { return "\n\t\\paragraph{" + text + "}\n"; }
std::string subparagraph(const std::string& text) { return "\n\t\\subparagraph{" + text + "}\n"; }
std::string plainText(const std::string& text) { return "\t" + text + "\n"; }
std::string newPage() { return "\t\\newpage\n"; }
std::string pagenumbering(const std::string& style) { return "\t\\pagenumbering{" + style + "}\n"; }
std::string pagenumberingAsSet(const std::string& style, const std::string& page) {
  return "\t\\pagenumbering{" + style + "}\n\t\\setcounter{page}{" + page + "}\n";
}

// ---------------------------------------------------------------------------
// Cover pages

std::string beginTitlePage() { return "\t\\begin{titlepage}\n"; }
std::string centering() { return "\t\t\\centering\n"; }
std::string endTitlePage() { return "\t\\end{titlepage}\n"; }
std::string reportCoverTitle(const std::string& v) {
  return "\t\t\\Huge " + v + " \\par\n\t\t\\vfill\n";
}
std::string reportCoverDate(const std::string& v) {
  return "\t\t\\Large " + v + " \\par\n\t\t\\vfill\n";
}
std::string reportCoverInstitution(const std::string& v) {
  // The group keeps small capitals to this line.
  return "\t\t{\\scshape\\LARGE " + v + " \\par}\n\t\t\\vfill\n";
}
std::string reportCoverSubject(const std::string& v) {
  return "\t\t\\LARGE " + v + " \\par\n\t\t\\vfill\n";
}
std::string reportCoverPlace(const std::string& v) {
  return "\t\t\\large " + v + " \\par\n\t\t\\vfill\n";
}
std::string reportCoverLogo(const std::string& v) {
  return "\t\t\\includegraphics[width=0.2\\textwidth]{../images/" + v + "}\\par\n";
}

std::string reportCoverAuthor(const std::string& v, const std::string& language) {
  if (v.find('&') == std::string::npos)
    return "\t\t\\large " + authorHeading(language, false) + " \\par\n\t\t\\Large " + v +
           " \\par\n\t\t\\vfill\n";
  std::string out = "\t\t\\large " + authorHeading(language, true) + " \\par\n";
  std::vector<std::string> names = authorNames(v);
  if (names.back().empty()) names.pop_back();  // a value that ends with "&"
  for (const std::string& name : names) out += "\t\t\\Large " + name + " \\par\n";
  return out + "\t\t\\vfill\n";
}

std::string defaultCoverTitle(const std::string& v) { return "\t\\title{" + v + "}\n"; }
std::string defaultCoverDate(const std::string& v) { return "\t\\date{" + v + "}\n"; }
std::string defaultCoverAuthor(const std::string& v) {
  const std::vector<std::string> names = authorNames(v);
  std::string out = "\t\\author{" + names[0];
  for (size_t k = 1; k < names.size(); ++k) {
    // A letter right after the command would join its name.
    out += names[k].empty() || Text::isBlank(names[k][0]) ? "\\and" : "\\and ";
    out += names[k];
  }
  return out + "}\n";
}
std::string defaultCoverLogo(const std::string& v) {
  return "\t\\begin{figure}[!t]\n\t\t\\centering\n\t\t\\includegraphics[width=0.2\\textwidth]{../images/" +
         v + "}\n\t\\end{figure}\n";
}
std::string maketitle() { return "\t\\maketitle\n"; }

// ---------------------------------------------------------------------------
// Contents pages

std::string toc() { return "\t\\tableofcontents\n"; }
std::string lof() { return "\t\\listoffigures\n"; }
std::string lot() { return "\t\\listoftables\n"; }
std::string tocDepthParam(int n) { return "\t\\setcounter{tocdepth}{" + std::to_string(n) + "}\n"; }
std::string tocSpacingEnvironment(const std::string& env) {
  return "\t\\begin{" + env + "}\n\t\t\\tableofcontents\n\t\\end{" + env + "}\n";
}
std::string tocSpacingParam(const std::string& value) {
  if (value == "single") return tocSpacingEnvironment("singlespacing");
  if (value == "onehalf") return tocSpacingEnvironment("onehalfspacing");
  if (value == "double") return tocSpacingEnvironment("doublespacing");
  std::string out = tocSpacingEnvironment("singlespacing");
  Diagnostics::defaultValueWarning("spacing");
  return out;
}

// ---------------------------------------------------------------------------
// Figures

std::string beginFigure() { return "\n\t\\begin{figure}"; }
std::string endFigure() { return "\t\\end{figure}\n"; }
std::string caption(const std::string& text) {
  return "\t\t\\caption{" + Logic::escaped(text) + "}\n";
}

namespace Logic {

namespace {

constexpr const char* kOptionDelimiters = "= \t\n";

// Only the first letter of a key counts: "w", "wid" and "width" are one key.
const char* optionKey(char first) {
  switch (first) {
    case 'w': return "width=";
    case 'h': return "height=";
    case 's': return "scale=";
    case 'a': return "angle=";
    default: return nullptr;
  }
}

}  // namespace

std::string options(std::string placement) {
  std::string letters;
  for (char c : placement) {
    if (c == '\0') break;
    if (c == 'b' || c == 'h' || c == 'p' || c == 't')
      letters += c;
    else if (c == 'o')
      letters += '!';
  }
  return letters;
}

std::string includeGraphicsParams(const std::vector<std::string>& params, bool last_is_placement) {
  // Entry 0 is the caption, and a single figure's last entry is its placement.
  const size_t stop = last_is_placement && !params.empty() ? params.size() - 1 : params.size();
  std::string out;
  auto add = [&out](const std::string& option) {
    if (!out.empty()) out += ", ";
    // An option is copied as written (a backslash starts a length such as
    // \textwidth), but the characters that would end or break the whole
    // command (a comment, a parameter, a math shift, ...) are escaped.
    for (char c : option) {
      if (c == '#' || c == '$' || c == '%' || c == '&' || c == '^' || c == '_' || c == '~')
        Markup::appendEscaped(out, c);
      else
        out += c;
    }
  };
  for (size_t i = 1; i < stop; ++i) {
    const std::string& entry = params[i];
    std::string key;  // waiting for its value; the next token is one whatever its letter
    size_t pos = 0;
    for (;;) {
      pos = entry.find_first_not_of(kOptionDelimiters, pos);
      if (pos == std::string::npos) break;
      const size_t token_end = std::min(entry.find_first_of(kOptionDelimiters, pos), entry.size());
      const std::string token = entry.substr(pos, token_end - pos);
      pos = token_end;
      if (!key.empty()) {
        add(key + token);
        key.clear();
      } else if (const char* k = optionKey(token[0])) {
        key = k;
      } else {
        add(token);
      }
    }
    if (!key.empty()) add(key);  // a key without value: LaTeX will say so
  }
  return out;
}

}  // namespace Logic

namespace {

const char kDefaultImageOptions[] = "width=4cm, height=4cm";

std::string imagePath(std::string& image) {
  return "{../images/" + Logic::noSpacesStr(image) + "}\n";
}

// The last entry after the caption is the placement unless it is an image
// option: one with "=", or one of graphicx's keys that take no value.
bool isPlacement(const std::string& entry) {
  if (entry.find('=') != std::string::npos) return false;
  const std::string word = Logic::trim(entry);
  for (const char* key : {"keepaspectratio", "clip", "draft", "final", "hiresbb", "interpolate"})
    if (word == key) return false;
  return true;
}

}  // namespace

std::string singleFigureEnvironment(const std::vector<std::string>& params, std::string& image) {
  const bool caption_only = params.size() <= 1;
  const bool placed = !caption_only && isPlacement(params.back());
  const std::string placement = placed ? Logic::options(params.back()) : "!h";
  const std::string image_options =
      caption_only ? kDefaultImageOptions : Logic::includeGraphicsParams(params, placed);
  return beginFigure() + "[" + placement + "]\n" + centering() + "\t\t\\includegraphics[" +
         image_options + "]" + imagePath(image) + caption(params.empty() ? "" : params[0]) +
         endFigure();
}

std::string multipleFigureEnvironment(const std::vector<std::string>& params, std::string& image) {
  const std::string image_options =
      params.size() <= 1 ? kDefaultImageOptions : Logic::includeGraphicsParams(params, false);
  return "\t\t\\subfigure[" + (params.empty() ? std::string() : Logic::escaped(params[0])) +
         "]{\n\t\t\t\\includegraphics[" + image_options + "]" + imagePath(image) + "\t\t}\n";
}

// ---------------------------------------------------------------------------
// Code and display math

std::string listingsLanguage(const std::string& language) {
  static const std::map<std::string, std::string> kNames = {
      {"awk", "Awk"},         {"bash", "bash"},         {"c", "C"},
      {"c#", "[Sharp]C"},     {"c++", "C++"},           {"cobol", "Cobol"},
      {"cpp", "C++"},         {"csharp", "[Sharp]C"},   {"cxx", "C++"},
      {"erlang", "erlang"},   {"fortran", "[95]Fortran"}, {"gnuplot", "Gnuplot"},
      {"haskell", "Haskell"}, {"html", "HTML"},         {"java", "Java"},
      {"latex", "[LaTeX]TeX"}, {"lisp", "Lisp"},        {"lua", "[5.3]Lua"},
      {"make", "make"},       {"makefile", "make"},     {"matlab", "Matlab"},
      {"ocaml", "[Objective]Caml"}, {"octave", "Octave"}, {"pascal", "Pascal"},
      {"perl", "Perl"},       {"php", "PHP"},           {"prolog", "Prolog"},
      {"py", "Python"},       {"python", "Python"},     {"r", "R"},
      {"rb", "Ruby"},         {"ruby", "Ruby"},         {"scala", "Scala"},
      {"sh", "sh"},           {"shell", "bash"},        {"sql", "SQL"},
      {"tcl", "tcl"},         {"tex", "TeX"},           {"vhdl", "VHDL"},
      {"verilog", "Verilog"}, {"xml", "XML"},
  };
  std::string key;
  for (char c : language) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto it = kNames.find(key);
  return it == kNames.end() ? std::string() : it->second;
}

namespace {

std::string lettersLiterate() {
  // listings reads bytes: each of these UTF-8 letters and signs is handed to
  // the text font as the command that writes it.
  struct Letter {
    const char* utf8;
    const char* latex;
  };
  static const Letter kLetters[] = {
      {"\xc3\xa1", "\\'a"}, {"\xc3\xa9", "\\'e"}, {"\xc3\xad", "\\'i"}, {"\xc3\xb3", "\\'o"},
      {"\xc3\xba", "\\'u"}, {"\xc3\xbd", "\\'y"}, {"\xc3\x81", "\\'A"}, {"\xc3\x89", "\\'E"},
      {"\xc3\x8d", "\\'I"}, {"\xc3\x93", "\\'O"}, {"\xc3\x9a", "\\'U"}, {"\xc3\x9d", "\\'Y"},
      {"\xc3\xa0", "\\`a"}, {"\xc3\xa8", "\\`e"}, {"\xc3\xac", "\\`i"}, {"\xc3\xb2", "\\`o"},
      {"\xc3\xb9", "\\`u"}, {"\xc3\x80", "\\`A"}, {"\xc3\x88", "\\`E"}, {"\xc3\x8c", "\\`I"},
      {"\xc3\x92", "\\`O"}, {"\xc3\x99", "\\`U"}, {"\xc3\xa4", "\\\"a"}, {"\xc3\xab", "\\\"e"},
      {"\xc3\xaf", "\\\"i"}, {"\xc3\xb6", "\\\"o"}, {"\xc3\xbc", "\\\"u"}, {"\xc3\xbf", "\\\"y"},
      {"\xc3\x84", "\\\"A"}, {"\xc3\x8b", "\\\"E"}, {"\xc3\x8f", "\\\"I"}, {"\xc3\x96", "\\\"O"},
      {"\xc3\x9c", "\\\"U"}, {"\xc3\xa2", "\\^a"}, {"\xc3\xaa", "\\^e"}, {"\xc3\xae", "\\^i"},
      {"\xc3\xb4", "\\^o"}, {"\xc3\xbb", "\\^u"}, {"\xc3\x82", "\\^A"}, {"\xc3\x8a", "\\^E"},
      {"\xc3\x8e", "\\^I"}, {"\xc3\x94", "\\^O"}, {"\xc3\x9b", "\\^U"}, {"\xc3\xa3", "\\~a"},
      {"\xc3\xb5", "\\~o"}, {"\xc3\xb1", "\\~n"}, {"\xc3\x83", "\\~A"}, {"\xc3\x95", "\\~O"},
      {"\xc3\x91", "\\~N"}, {"\xc3\xa7", "\\c c"}, {"\xc3\x87", "\\c C"}, {"\xc3\x9f", "\\ss{}"},
      {"\xc3\xa6", "\\ae{}"}, {"\xc3\x86", "\\AE{}"}, {"\xc5\x93", "\\oe{}"},
      {"\xc5\x92", "\\OE{}"}, {"\xc3\xb8", "\\o{}"}, {"\xc3\x98", "\\O{}"}, {"\xc3\xa5", "\\aa{}"},
      {"\xc3\x85", "\\AA{}"}, {"\xc2\xa1", "\\textexclamdown{}"},
      {"\xc2\xbf", "\\textquestiondown{}"}, {"\xc2\xb0", "\\textdegree{}"},
      {"\xe2\x82\xac", "\\texteuro{}"}, {"\xc2\xa3", "\\pounds{}"}, {"\xc2\xa7", "\\S{}"},
      {"\xc2\xb7", "\\textperiodcentered{}"},
  };
  std::string literate;
  for (const Letter& l : kLetters)
    literate += std::string(literate.empty() ? "" : " ") + "{" + l.utf8 + "}{{" + l.latex + "}}1";
  return literate;
}

}  // namespace

std::string listingsSetup() {
  // Flexible columns and kept spaces: the PDF's text is the code as typed.
  return "\\lstset{basicstyle=\\ttfamily\\small, columns=fullflexible, keepspaces=true,\n"
         "\tupquote=true, showstringspaces=false, tabsize=4, breaklines=true,\n"
         "\tframe=single, framerule=0.2pt, xleftmargin=2pt, xrightmargin=2pt,\n"
         "\tliterate=" + lettersLiterate() + "}\n\n";
}

std::string listingsStyle() {
  return "\\lstset{keywordstyle=\\color{blue!70!black}, commentstyle=\\color{green!40!black},\n"
         "\tstringstyle=\\color{red!60!black}}\n\n";
}

std::string codeBlock(const std::string& name, const std::string& content) {
  // One output line per source line: the fence lines become the environment's.
  std::string options = name.empty() ? "" : "language=" + name;
  // Characters beyond the letters of the common setting (a dash, a Greek
  // letter in a comment) get their commands for this block only.
  std::string extra;
  for (const auto& [bytes, latex] : Unicode::codeCharacters(content))
    extra += " {" + bytes + "}{{" + latex + "}}1";
  if (!extra.empty())
    options += std::string(options.empty() ? "" : ", ") + "literate=" + lettersLiterate() + extra;
  if (!options.empty()) options = "[" + options + "]";
  return "\t\\begin{lstlisting}" + options + "\n" + content + "\\end{lstlisting}\n";
}

std::string displayMath(const std::string& content, const std::string& label) {
  if (label.empty()) return "\t\\[" + content + "\\]\n";
  return "\t\\begin{equation}" + content + "\\label{" + label + "}\\end{equation}\n";
}

}  // namespace Code
