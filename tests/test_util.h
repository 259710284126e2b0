#pragma once
// In-process compilation for unit tests: each call starts from a clean state.

#include <sstream>
#include <string>

#include "ast.h"
#include "gen_latex.h"
#include "lexer.h"

namespace testing_util {

/// Parses src and returns the root; throws the error text on a source error.
inline Ast::BlockElement* parse(const std::string& src) {
  resetGlobalState();
  std::istringstream in(src);
  Lexer lexer(in);
  Ast::BlockElement* root = nullptr;
  Expr::Parser parser(lexer, root);
  parser.parse();
  return root;
}

/// The whole LaTeX document for src.
inline std::string compile(const std::string& src) { return parse(src)->genLatex(); }

/// The error text src fails with, without its colour codes ("Line N: message"),
/// or "" when it parses.
inline std::string parseError(const std::string& src) {
  try {
    parse(src);
  } catch (const std::string& e) {
    std::string plain;
    for (size_t i = 0; i < e.size(); ++i) {
      if (e[i] == '\x1b') {
        while (i < e.size() && e[i] != 'm') ++i;
        continue;
      }
      plain += e[i];
    }
    return plain;
  }
  return "";
}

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
