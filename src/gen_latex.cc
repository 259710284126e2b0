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
#include "unicode.h"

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
    // Inside a group of a command other than emphasis (a link's \url{...}),
    // an "&" belongs to it: names are split outside only.
    const bool outside = depth == (group.empty() ? 0 : group_depth);
    if (outside && v[i] == '&') {
      if (!group.empty()) names.back() += '}';
      names.emplace_back(group);
      continue;
    }
    if (outside && isAmpersandEscape(v, i)) continue;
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
             {AMSMATH, "amsmath"},   {LISTINGS, "listings"},     {ARRAY, "array"},
             {LONGTABLE, "longtable"}, {ADJUSTBOX, "adjustbox"}, {FLOAT, "float"},
             {HYPERREF, "hyperref"}, {CSQUOTES, "csquotes"}} {}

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
  const Text::HeaderFields f = Text::headerFields(header);
  return {std::string(f.first), std::string(f.second), std::string(f.third)};
}

}  // namespace Logic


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

bool decimalComma(const std::string& language) {
  return !language.empty() && language != "english" && language != "american" && language != "british";
}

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
// Page set-up

namespace {

// The decimal number at the start of v, "1,5" read as "1.5", into number;
// the length of what it read, 0 when it holds no digit.
size_t decimal(std::string_view v, std::string& number) {
  size_t i = 0;
  bool digits = false, point = false;
  for (; i < v.size(); ++i) {
    const char c = v[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      number += c;
    } else if ((c == '.' || c == ',') && !point) {
      point = true;
      number += '.';
    } else {
      break;
    }
  }
  return digits ? i : 0;
}

// A TeX length as a writer types it: a number (point or comma) and a unit.
// The comma becomes TeX's point.
bool length(std::string_view v, std::string& out) {
  static constexpr std::string_view kUnits[] = {"cm", "mm", "in", "pt", "bp", "pc", "em", "ex"};
  std::string number;
  const size_t i = decimal(v, number);
  if (i == 0) return false;
  const std::string_view unit = Text::trimmed(v.substr(i));
  for (std::string_view u : kUnits)
    if (unit == u) {
      out = number + std::string(u);
      return true;
    }
  return false;
}

// "2.5cm", or "top=3cm, bottom=2cm, left=3cm, right=2cm" in any order and
// any subset: geometry's options.
bool margins(const std::string& value, std::string& out) {
  std::string single;
  if (length(value, single)) {
    out = "margin=" + single;
    return true;
  }
  static constexpr std::string_view kSides[] = {"top", "bottom", "left", "right", "inner", "outer"};
  std::string options;
  for (size_t from = 0; from <= value.size();) {
    const size_t comma = std::min(value.find(',', from), value.size());
    const std::string_view item = Text::trimmed(std::string_view(value).substr(from, comma - from));
    from = comma + 1;
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos) return false;
    const std::string_view key = Text::trimmed(item.substr(0, eq));
    bool known = false;
    for (std::string_view k : kSides) known = known || key == k;
    std::string len;
    if (!known || !length(Text::trimmed(item.substr(eq + 1)), len)) return false;
    if (!options.empty()) options += ',';
    options += std::string(key) + "=" + len;
  }
  out = options;
  return true;
}

// A stretch factor such as 1.5 (or 1,5): more than 0, at most 5.
bool stretch(const std::string& value, std::string& out) {
  std::string number;
  if (value.empty() || decimal(value, number) != value.size()) return false;
  const double f = std::strtod(number.c_str(), nullptr);
  if (f <= 0 || f > 5) return false;
  out = number;
  return true;
}

}  // namespace

bool pageSetupParam(const std::string& name, const std::string& value, PageSetup& setup) {
  if (name == "paper") {
    for (const char* p : {"a4", "a5", "b5", "letter", "legal"})
      if (value == p) {
        setup.paper = value + "paper";
        return true;
      }
    return false;
  }
  if (name == "fontsize") {
    if (value != "10pt" && value != "11pt" && value != "12pt") return false;
    setup.fontsize = value;
    return true;
  }
  if (name == "margins") return margins(value, setup.margins);
  if (name == "linespacing") {
    if (value == "single") {
      setup.spacing.clear();
    } else if (value == "onehalf") {
      setup.spacing = "\\onehalfspacing";
    } else if (value == "double") {
      setup.spacing = "\\doublespacing";
    } else {
      std::string factor;
      if (!stretch(value, factor)) return false;
      setup.spacing = "\\setstretch{" + factor + "}";
    }
    return true;
  }
  if (name == "twoside") {
    if (value != "yes" && value != "no") return false;
    setup.twoside = value == "yes";
    return true;
  }
  return false;
}

std::string classWithOptions(const std::string& class_line, const PageSetup& setup) {
  std::string options;
  for (const std::string* o : {&setup.paper, &setup.fontsize})
    if (!o->empty()) options += (options.empty() ? "" : ",") + *o;
  if (setup.twoside) options += options.empty() ? "twoside" : ",twoside";
  static constexpr std::string_view kClass = "\\documentclass";
  if (options.empty() || class_line.compare(0, kClass.size(), kClass) != 0) return class_line;
  std::string line = class_line;
  line.insert(kClass.size(), "[" + options + "]");
  return line;
}

std::string pageSetupCode(const PageSetup& setup) {
  std::string out;
  if (!setup.margins.empty())
    out += "\\usepackage[" + setup.margins + "]{geometry}\n";
  else if (!setup.paper.empty())
    // The class sets the text for the paper, but the PDF's pages stay the
    // engine's default size: geometry gives them the paper's, the class's
    // layout left as it is.
    out += "\\usepackage[pass]{geometry}\n";
  if (!setup.spacing.empty()) out += setup.spacing + "\n";
  if (!out.empty()) out += "\n";
  return out;
}

std::string numberingPageBreak(bool twoside) {
  return twoside ? "\t\\cleardoublepage\n" : "\t\\clearpage\n";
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

namespace {

// The end of the brace group that opens at text[open], or npos.
size_t groupEnd(const std::string& text, size_t open) {
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
      continue;
    }
    if (text[i] == '{') ++depth;
    if (text[i] == '}' && --depth == 0) return i;
  }
  return std::string::npos;
}

}  // namespace

// A heading is also a PDF bookmark, which cannot hold a link's commands: the
// bookmark gets the URL or the link text instead.
std::string bookmarkSafe(std::string text) {
  if (text.find("\\url{") == std::string::npos && text.find("\\href{") == std::string::npos)
    return text;
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const bool url = text.compare(i, 5, "\\url{") == 0;
    const bool href = text.compare(i, 6, "\\href{") == 0;
    if (!url && !href) {
      out += text[i++];
      continue;
    }
    const size_t first = groupEnd(text, i + (url ? 4 : 5));
    const size_t second = href && first != std::string::npos ? groupEnd(text, first + 1) : first;
    if (second == std::string::npos) {
      out += text[i++];
      continue;
    }
    const std::string link = text.substr(i, second + 1 - i);
    const std::string plain = url ? text.substr(i + 5, first - i - 5)
                                  : text.substr(first + 2, second - first - 2);
    out += "\\texorpdfstring{" + link + "}{" + plain + "}";
    i = second + 1;
  }
  return out;
}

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
std::string headingWithShortTitle(const std::string& command, const std::string& short_title,
                                  const std::string& text) {
  // In braces: a "]" of the title would end the optional argument.
  return "\n\t\\" + command + "[{" + short_title + "}]{" + text + "}\n";
}
std::string contentsLine(const std::string& command, const std::string& title) {
  return "\t\\addcontentsline{toc}{" + command + "}{" + title + "}\n";
}
std::string chapterMarks(const std::string& title) {
  return "\t\\markboth{\\MakeUppercase{" + title + "}}{\\MakeUppercase{" + title + "}}\n";
}
std::string appendix() { return "\n\t\\appendix\n"; }
std::string beginAbstract(const std::string& title, const std::string& short_title) {
  std::string out = "\n";
  if (!title.empty()) out += "\t\\renewcommand{\\abstractname}{" + title + "}\n";
  if (short_title != title) out += "\t\\def\\abstractmarkname{" + short_title + "}\n";
  return out + "\t\\begin{abstract}\n";
}
std::string endAbstract() { return "\t\\end{abstract}\n"; }
std::string abstractFallback() {
  return "% The class has no abstract: one under an unnumbered heading of its top level.\n"
         "\\providecommand{\\abstractname}{Abstract}\n"
         "\\providecommand{\\abstractmarkname}{\\abstractname}\n"
         "\\ifdefined\\abstract\\else\n"
         "\\ifdefined\\chapter\n"
         "\\newenvironment{abstract}{\\chapter*{\\abstractname}%\n"
         "\\markboth{\\MakeUppercase{\\abstractmarkname}}{\\MakeUppercase{\\abstractmarkname}}}{}\n"
         "\\else\n"
         "\\newenvironment{abstract}{\\section*{\\abstractname}}{}\n"
         "\\fi\n"
         "\\fi\n\n";
}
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
std::string tocSpacingParam(const std::string& value, bool& known) {
  known = true;
  if (value == "single") return tocSpacingEnvironment("singlespacing");
  if (value == "onehalf") return tocSpacingEnvironment("onehalfspacing");
  if (value == "double") return tocSpacingEnvironment("doublespacing");
  known = false;
  return tocSpacingEnvironment("singlespacing");
}

// ---------------------------------------------------------------------------
// Figures

std::string beginFigure() { return "\n\t\\begin{figure}"; }
std::string endFigure() { return "\t\\end{figure}\n"; }
std::string caption(const std::string& text) {
  return "\t\t\\caption{" + Logic::escaped(text) + "}\n";
}
std::string renderedCaption(const std::string& latex) { return "\t\t\\caption{" + latex + "}\n"; }

namespace Logic {

// Letters of a float placement only. A last "o" is the old spelling of "!"
// ("htbo"); anywhere else it would make words ("too", "photo") placements.
bool isPlacementWord(const std::string& entry) {
  std::string word = Logic::trim(entry);
  if (word.size() > 1 && word.back() == 'o') word.pop_back();
  return !word.empty() && word.find_first_not_of("htbpH!") == std::string::npos;
}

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

// "50%" of a width or height is that share of the line: "0.5\linewidth".
// Anything else is the value as written.
std::string lengthShare(const std::string& key, const std::string& value) {
  if ((key != "width=" && key != "height=") || value.size() < 2 || value.back() != '%')
    return value;
  const std::string number = value.substr(0, value.size() - 1);
  const size_t point = number.find('.');
  const std::string whole = number.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : number.substr(point + 1);
  const auto digits = [](const std::string& s) {
    return s.find_first_not_of("0123456789") == std::string::npos;
  };
  if (!digits(whole) || !digits(fraction) || whole.size() + fraction.size() == 0) return value;
  // The decimal point two places to the left, without rounding.
  std::string all = std::string(2, '0') + whole + fraction;
  const size_t at = all.size() - fraction.size() - 2;
  std::string int_part = all.substr(0, at);
  std::string frac_part = all.substr(at);
  int_part.erase(0, std::min(int_part.find_first_not_of('0'), int_part.size()));
  if (int_part.empty()) int_part = "0";
  frac_part.erase(frac_part.find_last_not_of('0') + 1);
  return (frac_part.empty() ? int_part : int_part + "." + frac_part) + "\\linewidth";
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
        add(key + lengthShare(key, token));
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

// Inside a 4 cm box, in the image's proportions.
const char kDefaultImageOptions[] = "width=4cm, height=4cm, keepaspectratio";

std::string imagePath(std::string& image) {
  return "{../images/" + Logic::noSpacesStr(image) + "}\n";
}

bool isOption(const std::string& entry) {
  if (entry.find('=') != std::string::npos) return true;
  const std::string word = Logic::trim(entry);
  for (const char* key : {"keepaspectratio", "clip", "draft", "final", "hiresbb", "interpolate"})
    if (word == key) return true;
  return false;
}

std::string placementLetters(const std::string& entry) {
  std::string letters;
  for (char c : Logic::trim(entry)) letters += c == 'o' ? '!' : c;
  return letters;
}

// The options, with the default box in front when none of them sizes the image.
std::string imageOptions(const std::vector<std::string>& params) {
  const std::string given = Logic::includeGraphicsParams(params, false);
  for (const char* size : {"width=", "height=", "scale=", "totalheight="}) {
    const size_t at = given.find(size);
    if (at != std::string::npos && (at == 0 || given.compare(at - 2, 2, ", ") == 0)) return given;
  }
  if (given.empty()) return kDefaultImageOptions;
  if (given.find("keepaspectratio") != std::string::npos) return "width=4cm, height=4cm, " + given;
  return std::string(kDefaultImageOptions) + ", " + given;
}

}  // namespace

FigureEntries figureEntries(const std::vector<std::string>& entries, bool single) {
  FigureEntries f;
  f.params.emplace_back();
  bool caption_done = false;
  bool placed = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& e = entries[i];
    if (i == 0) {
      f.caption = e;
    } else if (isOption(e)) {
      caption_done = true;
      f.params.push_back(e);
    } else if (single && Logic::isPlacementWord(e)) {
      caption_done = placed = true;
      f.placement = placementLetters(e);
    } else if (!caption_done) {
      f.caption += "," + e;
    } else {
      // Read as before: the last entry gives its placement letters.
      if (single && i + 1 == entries.size() && !placed) {
        f.placement = Logic::options(e);
        placed = true;
        f.strays.push_back({Logic::trim(e), "the placement [" + f.placement + "]"});
      } else {
        f.params.push_back(e);
        f.strays.push_back({Logic::trim(e), "an option"});
      }
    }
  }
  f.params[0] = f.caption;
  if (!placed) f.placement = "!h";
  f.here = f.placement.find('H') != std::string::npos;
  return f;
}

std::string singleFigureEnvironment(const FigureEntries& entries, const std::string& caption,
                                    std::string& image) {
  return beginFigure() + "[" + entries.placement + "]\n" + centering() + "\t\t\\includegraphics[" +
         imageOptions(entries.params) + "]" + imagePath(image) + renderedCaption(caption) +
         endFigure();
}

std::string multipleFigureEnvironment(const FigureEntries& entries, const std::string& caption,
                                      std::string& image) {
  return "\t\t\\subfigure[" + caption + "]{\n\t\t\t\\includegraphics[" +
         imageOptions(entries.params) + "]" + imagePath(image) + "\t\t}\n";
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

// listings reads bytes: each of these UTF-8 letters and signs is handed to
// the text font as the command that writes it.
struct Letter {
  const char* utf8;
  const char* latex;
};
constexpr Letter kLetters[] = {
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

std::string lettersLiterate() {
  std::string literate;
  for (const Letter& l : kLetters)
    literate += std::string(literate.empty() ? "" : " ") + "{" + l.utf8 + "}{{" + l.latex + "}}1";
  return literate;
}

bool commonLetter(std::string_view bytes) {
  for (const Letter& l : kLetters)
    if (bytes == l.utf8) return true;
  return false;
}

}  // namespace

std::string listingsSetup() {
  // Flexible columns and kept spaces: the PDF's text is the code as typed.
  return "\\lstset{basicstyle=\\ttfamily\\small, columns=fullflexible, keepspaces=true,\n"
         "\tupquote=true, showstringspaces=false, tabsize=4, breaklines=true,\n"
         "\tframe=single, framerule=0.2pt, xleftmargin=2pt, xrightmargin=2pt,\n"
         "\tliterate=" + lettersLiterate() + "}\n\n";
}

std::string listingsPreload(const std::string& language, const std::vector<std::string>& names) {
  // listings reads a language's definition where a block first uses it; in
  // the body babel's French has made ; : ! ? active, and R's, which holds
  // them, no longer reads (the other definitions read as they are). In the
  // preamble they are plain.
  if (language != "french") return std::string();
  for (const std::string& n : names)
    if (n == "R") return "\\lstloadlanguages{R}\n\n";
  return std::string();
}

std::string listingsStyle() {
  return "\\lstset{keywordstyle=\\color{blue!70!black}, commentstyle=\\color{green!40!black},\n"
         "\tstringstyle=\\color{red!60!black}}\n\n";
}

std::string codeCharacterCommand() { return "\\foliochar"; }

std::string codeCharacterDefinition() {
  // The character LaTeX's UTF-8 reading would give for these bytes: inside a
  // listing the bytes themselves are listings' own, one by one. A character
  // LaTeX does not know stops it with LaTeX's own message.
  return "\\makeatletter\n\\newcommand*\\foliochar[1]{\\expandafter\\UTFviii@defined"
         "\\csname u8:\\detokenize{#1}\\endcsname}\n\\makeatother\n\n";
}

std::string codeEnvironment(const std::string& content) {
  // The listing ends at the first line that closes its environment: a block
  // holding "\end{lstlisting}" gets an environment whose end it does not hold.
  std::string env = "lstlisting";
  if (content.find("\\end{lstlisting}") == std::string::npos) return env;
  env = "foliocode";
  while (content.find("\\end{" + env + "}") != std::string::npos) env += 'x';
  return env;
}

std::string codeEnvironmentDefinition(const std::string& env) {
  return "\\lstnewenvironment{" + env + "}[1][]{\\lstset{#1}}{}\n\n";
}

std::string codeBlock(const std::string& name, const std::string& content) {
  // One output line per source line: the fence lines become the environment's.
  const std::string env = codeEnvironment(content);
  // A dialect's "]", as in "[LaTeX]TeX", would end the options (LaTeX's
  // optional argument, listings' own key parser alike): the value is braced.
  std::string options;
  if (!name.empty())
    options = name.find(']') == std::string::npos ? "language=" + name : "language={" + name + "}";
  // Characters beyond the letters of the common setting (a dash, a Greek
  // letter in a comment, any other letter) get their spelling for this block
  // only: one that listings met unspelled would be cut into its bytes.
  std::string extra;
  for (const Unicode::CodeCharacter& c : Unicode::codeCharacters(content)) {
    if (commonLetter(c.bytes)) continue;
    std::string latex = c.command != nullptr ? c.command : codeCharacterCommand() + "{" + c.bytes + "}";
    if (c.roman) latex = "\\textrm{" + latex + "}";
    extra += " {" + c.bytes + "}{{" + latex + "}}1";
  }
  if (!extra.empty())
    options += std::string(options.empty() ? "" : ", ") + "literate=" + lettersLiterate() + extra;
  if (!options.empty()) options = "[" + options + "]";
  return "\t\\begin{" + env + "}" + options + "\n" + content + "\\end{" + env + "}\n";
}

std::string displayMath(const std::string& content, const std::string& label) {
  if (label.empty()) return "\t\\[" + content + "\\]\n";
  return "\t\\begin{equation}" + content + "\\label{" + label + "}\\end{equation}\n";
}

}  // namespace Code
