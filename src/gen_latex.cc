#include "gen_latex.h"

#include <algorithm>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <cstdlib>
#include <iostream>
#include <string_view>

std::string dev_arg;
bool dev_mode = false;
std::string headcode;
bool latexclass_exist = false;
bool is_numbered = false;
bool is_reportcover = false;
bool is_bibliography = false;
bool use_siunitx = false, use_booktabs = false, use_xcolor = false, use_colortbl = false,
     use_pgfplotstable = false;
bool use_enumitem = false, use_amssymb = false, use_pifont = false;

Package package;
Preamble preamble;

namespace {

// Whitespace of the "C" locale, independent of the environment.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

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
             {ENUMITEM, "enumitem"}, {AMSSYMB, "amssymb"},       {PIFONT, "pifont"}} {}

void Package::add(int id) {
  const std::string& name = names_.at(id);
  for (const std::string& r : requested_)
    if (r == name) return;
  requested_.push_back(name);
}

std::string Package::packsCode() const {
  std::string out;
  for (const std::string& name : requested_) out += "\\usepackage{" + name + "}\n";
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

Color::Color()
    : codes_{{0, ""},          {1, ""},          {2, "\x1b[0;31m"},  {3, "\x1b[0;32m"},
             {4, "\x1b[0;34m"}, {5, "\x1b[0;36m"}, {6, "\x1b[0;33m"},  {7, "\x1b[1;30m"},
             {16, ""},         {17, "\x1b[1;37m"}, {18, "\x1b[1;31m"}, {19, "\x1b[1;32m"},
             {22, "\x1b[1;33m"}, {23, "\x1b[0;37m"}} {}

std::string Color::open(int id) const {
  auto it = codes_.find(id);
  return it == codes_.end() ? std::string() : it->second;
}

bool writeFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write,
                         std::string& err) {
  // One name per process, so that two runs in the same folder do not collide.
  const std::string tmp = path + ".tmp." + std::to_string(getpid());
  std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
  if (!out) {
    err = std::strerror(errno);
    return false;
  }
  write(out);
  out.close();
  if (out.fail()) {
    err = std::strerror(errno);
  } else if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    err = std::strerror(errno);
  } else {
    return true;
  }
  std::remove(tmp.c_str());
  return false;
}

namespace Code {

namespace Colored {
void warningDefaultValue(const std::string& name) {
  Color color;
  std::cout << "The " << color.open(22) << name << color.close()
            << " parameter will take the default value" << std::endl;
}
}  // namespace Colored

// ---------------------------------------------------------------------------
// Text helpers

namespace Logic {

std::string trim(const std::string& s) {
  size_t start = 0;
  while (start < s.size() && isBlank(s[start])) ++start;
  if (start == s.size()) return std::string();
  size_t end = s.size() - 1;
  while (end > start && isBlank(s[end])) --end;
  return s.substr(start, end - start + 1);
}

std::string noSpacesStr(std::string& s) {
  size_t kept = 0;
  for (char c : s)
    if (!isBlank(c)) s[kept++] = c;
  s.resize(kept);
  return s;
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
// Document frame

std::string documentClass() { return "\\documentclass{article}\n\n"; }
std::string documentClass(const std::string& name) { return "\\documentclass{" + name + "}\n\n"; }
std::string beginDocument() { return "\\begin{document}\n"; }
std::string endDocument() {
  std::string end = "\\end{document}";
  if (is_bibliography) end = "\t\\newpage\n\t\\printbibliography\n" + end;
  return end;
}

// ---------------------------------------------------------------------------
// Headings, text and page numbering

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
  return "\t\t\\scshape\\LARGE " + v + " \\par\n\t\t\\vfill\n";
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

std::string reportCoverAuthor(const std::string& v) {
  if (v.find('&') == std::string::npos)
    return "\t\t\\large Autor \\par\n\t\t\\Large " + v + " \\par\n\t\t\\vfill\n";
  std::string out = "\t\t\\large Autores \\par\n";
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
    out += names[k].empty() || isBlank(names[k][0]) ? "\\and" : "\\and ";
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
  Colored::warningDefaultValue("spacing");
  return out;
}

// ---------------------------------------------------------------------------
// Figures

std::string beginFigure() { return "\n\t\\begin{figure}"; }
std::string endFigure() { return "\t\\end{figure}\n"; }
std::string caption(const std::string& text) { return "\t\t\\caption{" + text + "}\n"; }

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
    out += option;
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

}  // namespace

std::string singleFigureEnvironment(const std::vector<std::string>& params, std::string& image) {
  const bool caption_only = params.size() <= 1;
  const std::string placement = caption_only ? "!h" : Logic::options(params.back());
  const std::string image_options =
      caption_only ? kDefaultImageOptions : Logic::includeGraphicsParams(params, true);
  return beginFigure() + "[" + placement + "]\n" + centering() + "\t\t\\includegraphics[" +
         image_options + "]" + imagePath(image) + caption(params.empty() ? "" : params[0]) +
         endFigure();
}

std::string multipleFigureEnvironment(const std::vector<std::string>& params, std::string& image) {
  const std::string image_options =
      params.size() <= 1 ? kDefaultImageOptions : Logic::includeGraphicsParams(params, false);
  return "\t\t\\subfigure[" + (params.empty() ? std::string() : params[0]) +
         "]{\n\t\t\t\\includegraphics[" + image_options + "]" + imagePath(image) + "\t\t}\n";
}

}  // namespace Code
