#pragma once
// The whole compilation of one source in process, as the driver runs it, with
// the properties every run must keep. Shared by the fuzzer and the regression
// test of the inputs it once failed on.

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ast.h"
#include "diagnostics.h"
#include "gen_bib.h"
#include "gen_latex.h"
#include "lexer.h"
#include "render.h"
#include "xref.h"

namespace fuzzing {

/// One run from a clean state: the document, or the error text it threw.
struct Outcome {
  bool failed = false;
  std::string text;
  bool operator==(const Outcome&) const = default;
};

/// With map_lines the line map is made as for --pdf, which must change
/// nothing in the document.
inline Outcome compileOnce(const std::string& src, bool map_lines = false) {
  Outcome outcome;
  {
    std::istringstream in(src);
    Xref::Registry registry;
    Lexer lexer(in, registry);
    Ast::Document* root = nullptr;
    Grammar::Parser parser(lexer, root);
    try {
      parser.parse();
      Render::Options options;
      options.map_lines = map_lines;
      const Render::Output out = Render::render(*root, registry, options);
      if (!out.footnotes.empty()) throw lexer.errorText(out.footnotes.line, out.footnotes.message);
      out.tellWarnings();
      // As the driver does: a bibliography block writes the database.
      std::string err;
      if (out.database != nullptr)
        Bibliography::writeDatabaseFile(out.database->content, "latex/bib/bibliography.bib", err);
      outcome.text = out.text();
    } catch (const std::string& message) {
      outcome = {true, message};
    }
  }
  resetGlobalState();
  return outcome;
}

/// Where the listing that starts at latex[at] with folio's own code
/// environment ("\\begin{foliocode...}") ends: the position after its end,
/// npos when it has none, 0 when none starts there. Its text is the user's.
inline size_t ownCodeEnd(const std::string& latex, size_t at, std::string& begin_end) {
  static const std::string kOpen = "\\begin{foliocode";
  if (latex.compare(at, kOpen.size(), kOpen) != 0) return 0;
  const size_t close = latex.find('}', at);
  if (close == std::string::npos) return std::string::npos;
  const std::string env = latex.substr(at + 7, close - at - 7);
  const std::string end = "\\end{" + env + "}";
  begin_end = "\\begin{" + env + "}" + end;
  const size_t found = latex.find(end, close);
  return found == std::string::npos ? found : found + end.size();
}

/// The "$" that closes inline math whose text starts at from: the first one
/// that no backslash escapes ("$x^\\$2$" is one span), npos when none does.
inline size_t mathEnd(const std::string& latex, size_t from) {
  for (size_t at = latex.find('$', from); at != std::string::npos; at = latex.find('$', at + 1)) {
    size_t backslashes = 0;
    while (at - backslashes > from && latex[at - backslashes - 1] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return at;
  }
  return std::string::npos;
}

/// The first \\begin or \\end that does not pair up, or "" when every
/// environment is closed in order. Source text cannot forge either outside
/// math and code: running text escapes the backslash and blocks do not admit
/// it. Math, listings and an image's options hold what the user typed, so
/// they are skipped.
inline std::string unpairedEnvironment(const std::string& latex) {
  static const std::pair<const char*, const char*> kVerbatim[] = {
      {"\\begin{lstlisting}", "\\end{lstlisting}"},
      {"\\begin{equation}", "\\end{equation}"},
      {"\\[", "\\]"},
      {"\\includegraphics[", "]{"}};
  std::vector<std::string> open;
  for (size_t at = 0; at < latex.size(); ++at) {
    if (latex[at] == '$' && (at == 0 || latex[at - 1] != '\\')) {
      const size_t close = mathEnd(latex, at + 1);
      if (close == std::string::npos) return "$ without its closing $";
      at = close;
      continue;
    }
    if (latex[at] != '\\') continue;
    if (latex.compare(at, 2, "\\\\") == 0 || latex.compare(at, 2, "\\$") == 0) {
      ++at;
      continue;
    }
    bool skipped = false;
    std::string pair;
    if (const size_t own = ownCodeEnd(latex, at, pair)) {
      if (own == std::string::npos) return "\\begin{foliocode...}";
      at = own - 1;
      continue;
    }
    for (const auto& [from, to] : kVerbatim) {
      if (latex.compare(at, std::strlen(from), from) != 0) continue;
      const size_t end = latex.find(to, at + std::strlen(from));
      if (end == std::string::npos) return from;
      at = end + std::strlen(to) - 1;
      skipped = true;
      break;
    }
    if (skipped) continue;
    const bool begin = latex.compare(at, 7, "\\begin{") == 0;
    if (!begin && latex.compare(at, 5, "\\end{") != 0) continue;
    const size_t name = at + (begin ? 7 : 5);
    const size_t close = latex.find('}', name);
    if (close == std::string::npos) return latex.substr(at, 40);
    const std::string env = latex.substr(name, close - name);
    if (begin) {
      open.push_back(env);
    } else if (open.empty() || open.back() != env) {
      return "\\end{" + env + "}";
    } else {
      open.pop_back();
    }
  }
  return open.empty() ? "" : "\\begin{" + open.back() + "}";
}

/// The document without the bodies of math and listings and the options of
/// an image, which hold what the user typed (a figure's options are passed on
/// as they stand: "width=0.5\\textwidth"); the delimiters stay.
inline std::string withoutUserLatex(const std::string& latex) {
  static const std::pair<const char*, const char*> kVerbatim[] = {
      {"\\begin{lstlisting}", "\\end{lstlisting}"},
      {"\\begin{equation}", "\\end{equation}"},
      {"\\[", "\\]"},
      {"\\includegraphics[", "]{"}};
  std::string out;
  out.reserve(latex.size());
  for (size_t at = 0; at < latex.size(); ++at) {
    if (latex[at] == '$' && (at == 0 || latex[at - 1] != '\\')) {
      const size_t close = mathEnd(latex, at + 1);
      if (close == std::string::npos) break;
      out += "$$";
      at = close;
      continue;
    }
    bool skipped = false;
    if (latex[at] == '\\') {
      if (at + 1 < latex.size() && (latex[at + 1] == '\\' || latex[at + 1] == '$')) {
        out.append(latex, at, 2);
        ++at;
        continue;
      }
      std::string pair;
      if (const size_t own = ownCodeEnd(latex, at, pair); own != 0 && own != std::string::npos) {
        out += pair;
        at = own - 1;
        continue;
      }
      for (const auto& [from, to] : kVerbatim) {
        if (latex.compare(at, std::strlen(from), from) != 0) continue;
        const size_t end = latex.find(to, at + std::strlen(from));
        if (end == std::string::npos) break;
        out += from;
        out += to;
        at = end + std::strlen(to) - 1;
        skipped = true;
        break;
      }
    }
    if (!skipped) out += latex[at];
  }
  return out;
}

/// What LaTeX would misread in the body of a document, or "": a command word
/// that folio writes before source text ("\\item", "\\and") glued to a letter;
/// an entry text starting with "[" right after "\\item" (LaTeX reads it as the
/// label); a label that ends at a "]" folio did not write; a group that is
/// still open at an "\\item", "\\begin" or "\\end" (or, at an "\\and", other
/// than the author's), or at the end, or a "}" that closes nothing. Escaped
/// braces ("\\{") are text.
inline std::string misreadLatex(const std::string& document) {
  const std::string latex = withoutUserLatex(document);
  const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  const size_t body = latex.find("\\begin{document}\n");
  if (body == std::string::npos) return "";
  long depth = 0;
  long author_depth = -1;
  for (size_t i = body; i < latex.size(); ++i) {
    const char c = latex[i];
    if (c == '{') ++depth;
    if (c == '}' && --depth < 0) return "a \"}\" that closes nothing: " + latex.substr(i, 40);
    if (c != '\\') continue;
    const size_t word = i + 1;
    size_t end = word;
    while (end < latex.size() && isLetter(latex[end])) ++end;
    const std::string name = latex.substr(word, end - word);
    i = end == word ? word : end - 1;  // an escaped character is skipped whole
    if (name == "author") author_depth = depth + 1;
    if (name != "item" && name != "and" && name != "begin" && name != "end") continue;
    // Names are separated inside the author group only.
    if (depth != (name == "and" ? author_depth : 0))
      return "a group open at \\" + name + ": " + latex.substr(word - 1, 40);
    if (name != "item") continue;
    size_t next = end;
    while (next < latex.size() && (latex[next] == ' ' || latex[next] == '\t' || latex[next] == '\n'))
      ++next;
    if (next > end && next < latex.size() && latex[next] == '[')
      return "entry text read as a label: " + latex.substr(word - 1, 40);
    if (end < latex.size() && latex[end] == '[') {
      // The label ends at the first "]" outside braces; folio follows it by a blank.
      long inner = 0;
      size_t close = end + 1;
      for (; close < latex.size(); ++close) {
        if (latex[close] == '\\') {
          ++close;
          continue;
        }
        if (latex[close] == '{') ++inner;
        if (latex[close] == '}') --inner;
        if (latex[close] == ']' && inner == 0) break;
      }
      if (close + 1 >= latex.size() || latex[close + 1] != ' ')
        return "a label that ends early: " + latex.substr(word - 1, 40);
    }
  }
  for (const char* command : {"\\item", "\\and"}) {
    const std::string_view cmd(command);
    for (size_t at = latex.find(cmd, body); at != std::string::npos; at = latex.find(cmd, at + 1))
      if (at + cmd.size() < latex.size() && isLetter(latex[at + cmd.size()]) &&
          latex.compare(at, 8, "\\itemize") != 0)
        return "a command word glued to the text: " + latex.substr(at, 40);
  }
  if (depth != 0) return "a group open at the end";
  return "";
}

/// The first line of a database whose value BibTeX cannot read to its end: its
/// braces unbalanced (BibTeX counts them after a backslash too) or a double
/// quote outside braces; "" when every value is sound.
inline std::string unsoundBibValue(const std::string& bib) {
  std::istringstream in(bib);
  // Only folio's own entries ("@BOOK {" up to "}"): a BibTeX entry of the
  // block is the writer's, copied as written.
  bool own = false;
  for (std::string line; std::getline(in, line);) {
    if (line.size() > 3 && line[0] == '@' && line.ends_with(" {") &&
        std::all_of(line.begin() + 1, line.end() - 2, [](char c) { return c >= 'A' && c <= 'Z'; })) {
      own = true;
      continue;
    }
    if (line == "}") own = false;
    if (!own) continue;
    const size_t open = line.find(" = \"");
    if (open == std::string::npos) continue;
    if (line.size() < open + 6 || line.compare(line.size() - 2, 2, "\",") != 0) return line;
    long depth = 0;
    for (size_t i = open + 4; i + 2 < line.size(); ++i) {
      if (line[i] == '{') ++depth;
      if (line[i] == '}' && --depth < 0) return line;
      if (line[i] == '"' && depth == 0) return line;
    }
    if (depth != 0) return line;
  }
  return "";
}

/// A document that sets every flag and fills every registry.
constexpr const char* kEveryFeature =
    "!--\nclass: book\nnumbered: yes\nbibstyle: ieee\ntoc: custom {\nspacing: onehalf\n}\n"
    "cover: report {\ntitle: T\nlogo: l.png\n}\n--!\n# Numbered\n"
    "![{G}: a; b](a.png, b.png)\n"
    "![T;style1-blue]{\na|b\n-|<->\n1|2\n}\n![C;style2-red;csv]{\nc.csv\n}\n"
    "[todo-list; noitemsep]{\n+ done\n- undone\n}\n"
    "```bib\n[k]: book {\ntitle: T\n}\nbib```\n"
    "# Forms {#sec:f}\n$x$ `c` https://x.org [l](https://y.org) @fig:f @sec:f @eq:e[^1]\n"
    "[^1]: note\n$$ y $$ {#eq:e}\n```python\nz\n```\n![F {#fig:f}](f.png)\n";

/// Compiles src, then a document that uses everything, then src again.
/// Returns "" when the runs kept the promises of a run, otherwise what went
/// wrong.
inline std::string runPipeline(const std::string& src) {
  const char* database = "latex/bib/bibliography.bib";
  std::remove(database);
  const Outcome first = compileOnce(src);
  std::string bib;
  if (std::ifstream in{database, std::ios::binary})
    bib.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // State the reset misses, or an uninitialised read, shows as a difference
  // between two runs of the same source.
  if (compileOnce(kEveryFeature).failed) return "the document that uses everything fails";
  if (!(compileOnce(src) == first)) return "the result depends on the document compiled before";
  if (!(compileOnce(src, true) == first)) return "the line map of --pdf changes the result";
  const std::string& text = first.text;
  if (!first.failed) {
    if (text.rfind("\\documentclass", 0) != 0 ||
        text.find("\\begin{document}\n") == std::string::npos || !text.ends_with("\\end{document}"))
      return "document without its frame";
    // Raw LaTeX ({=latex}) is the writer's own and may open what it likes.
    const bool raw = src.find("{=latex}") != std::string::npos;
    const std::string unpaired = raw ? "" : unpairedEnvironment(text);
    if (!unpaired.empty()) return "environment not closed in order: " + unpaired;
    const std::string misread = raw ? "" : misreadLatex(text);
    if (!misread.empty()) return "LaTeX misreads the document: " + misread;
    const std::string unsound = unsoundBibValue(bib);
    if (!unsound.empty()) return "database value BibTeX cannot read: " + unsound;
    return "";
  }
  // An error is "Line N: message" for a line N of the source, then that
  // source line and a caret under it.
  const std::string plain = Diagnostics::withoutColor(text);
  const std::string prefix = "Line ";
  const size_t end = plain.find(": ");
  if (plain.rfind(prefix, 0) != 0 || end == std::string::npos) return "error without a line: " + text;
  const std::string number = plain.substr(prefix.size(), end - prefix.size());
  const long lines = std::count(src.begin(), src.end(), '\n') + 1;
  if (number.empty() || number.size() > 9 ||
      !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      std::stol(number) < 1 || std::stol(number) > lines)
    return "error names no line of the source: " + text;
  const size_t first_end = plain.find('\n');
  const size_t second_end = first_end == std::string::npos ? first_end : plain.find('\n', first_end + 1);
  if (second_end == std::string::npos || plain.find('\n', second_end + 1) != std::string::npos)
    return "error without its two lines of context: " + text;
  const std::string shown = plain.substr(first_end + 1, second_end - first_end - 1);
  const std::string caret = plain.substr(second_end + 1);
  const size_t width = std::max<size_t>(4, number.size());
  if (shown.rfind(std::string(width - number.size(), ' ') + number + " |", 0) != 0)
    return "context line without the line number: " + text;
  const std::string gutter = std::string(width, ' ') + " | ";
  if (caret.rfind(gutter, 0) != 0 || caret.find_first_not_of(' ', gutter.size()) == std::string::npos ||
      caret[caret.find_first_not_of(' ', gutter.size())] != '^')
    return "caret line without its caret: " + text;
  return "";
}

}  // namespace fuzzing
