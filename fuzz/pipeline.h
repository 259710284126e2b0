#pragma once
// The whole compilation of one source in process, as the driver runs it, with
// the properties every run must keep. Shared by the fuzzer and the regression
// test of the inputs it once failed on.

#include <sstream>
#include <string>

#include "ast.h"
#include "gen_latex.h"
#include "lexer.h"

namespace fuzzing {

/// Scans, parses and generates src, then resets the global state. Returns ""
/// when the run kept its promises, otherwise what went wrong.
inline std::string runPipeline(const std::string& src) {
  std::string fault;
  {
    std::istringstream in(src);
    Lexer lexer(in);
    Ast::BlockElement* root = nullptr;
    Expr::Parser parser(lexer, root);
    try {
      parser.parse();
      const std::string document = root->genLatex();
      if (document.rfind("\\documentclass", 0) != 0 ||
          document.find("\\begin{document}\n") == std::string::npos ||
          !document.ends_with("\\end{document}"))
        fault = "document without its frame";
    } catch (const std::string& message) {
      // A source error, the usual outcome: it must still name its line.
      if (message.rfind("\x1b[1;31mLine ", 0) != 0) fault = "error without a line: " + message;
    }
  }
  resetGlobalState();
  return fault;
}

}  // namespace fuzzing
