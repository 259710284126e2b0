#pragma once
// In-process compilation for unit tests: each call starts from a clean state.

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "ast.h"
#include "diagnostics.h"
#include "gen_bib.h"
#include "gen_latex.h"
#include "lexer.h"
#include "render.h"
#include "xref.h"

namespace testing_util {

/// What the scan of the last source parsed noted, emptied by parse().
inline Xref::Registry& registry() {
  static Xref::Registry r;
  return r;
}

/// The rendered document of a parsed tree, with its line map when asked for.
inline Render::Output render(const Ast::Document& root, bool map_lines = false) {
  Render::Options options;
  options.map_lines = map_lines;
  return Render::render(root, registry(), options);
}

/// The scanner of the last source parsed: the tree views its buffer.
inline std::unique_ptr<Lexer>& lexer() {
  static std::unique_ptr<Lexer> scanner;
  return scanner;
}

/// Parses src and returns the root; throws the error text on a source error,
/// a footnote without its definition included, as the driver shows it.
inline Ast::Document* parse(const std::string& src) {
  lexer().reset();
  resetGlobalState();
  registry().reset();
  registry().collect_for_checks = true;  // for the checks of --pdf
  static std::istringstream in;
  in.clear();
  in.str(src);
  lexer() = std::make_unique<Lexer>(in, registry());
  Ast::Document* root = nullptr;
  Grammar::Parser parser(*lexer(), root);
  parser.parse();
  const Render::Output out = render(*root, true);  // with the line map, as --pdf does
  if (!out.footnotes.empty()) throw lexer()->errorText(out.footnotes.line, out.footnotes.message);
  return root;
}

/// The whole LaTeX document for src; as the driver does, a bibliography
/// block writes latex/bib/bibliography.bib.
inline std::string compile(const std::string& src) {
  const Render::Output out = render(*parse(src));
  out.tellWarnings();
  std::string err;
  if (out.database != nullptr)
    Bibliography::writeDatabaseFile(out.database->content, "latex/bib/bibliography.bib", err);
  return out.text();
}

/// The text without its colour codes.
inline std::string withoutColor(const std::string& text) {
  return Diagnostics::withoutColor(text);
}

/// The whole error message src fails with, without its colour codes (the
/// line "Line N: message" and the two lines of source context), or "" when
/// it parses.
inline std::string parseMessage(const std::string& src) {
  try {
    parse(src);
  } catch (const std::string& e) {
    return withoutColor(e);
  }
  return "";
}

/// The first line of the error src fails with, without its colour codes
/// ("Line N: message"), or "" when it parses.
inline std::string parseError(const std::string& src) {
  const std::string message = parseMessage(src);
  return message.substr(0, message.find('\n'));
}

/// Sets an environment variable (unsets it for null) while it lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

/// The text between "\begin{document}\n" and "\end{document}".
inline std::string body(const std::string& doc) {
  const std::string begin = "\\begin{document}\n";
  size_t b = doc.find(begin);
  size_t e = doc.rfind("\\end{document}");
  if (b == std::string::npos || e == std::string::npos) return doc;
  b += begin.size();
  return doc.substr(b, e - b);
}

/// The text before "\begin{document}\n".
inline std::string head(const std::string& doc) {
  return doc.substr(0, doc.find("\\begin{document}\n"));
}

}  // namespace testing_util
