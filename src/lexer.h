#pragma once
// The scanner (a flex C++ scanner) and the inline markup conversion of
// running text.

#if !defined(yyFlexLexerOnce)
#include <FlexLexer.h>
#endif
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "parser.hh"

// Scanner state that outlives one token, shared by the rules.
extern bool is_param;       ///< inside a "!-- ... --!" parameter block
extern bool is_image_path;  ///< the next ':' of the block introduces a logo path

/// Cuts the source into tokens for Expr::Parser, one per call.
class Lexer : public yyFlexLexer {
 public:
  explicit Lexer(std::istream& in);
  ~Lexer() override;

  /// Scans the next token, places its value in the slot, returns its number (0 at the end).
  int getNextToken(Expr::Parser::semantic_type* yylval);
  /// The current line: 1 plus the line feeds consumed so far.
  int getLineNo() const { return lineno(); }
  /// Keeps the matched text as the current token text; returns tok.
  int makeToken(const char* text, size_t len, int tok);
  /// The first source line of the element or parameter whose node the parser builds now.
  long nodeLine() const { return opener_pending_ ? prev_opener_line_ : opener_line_; }
  /// The scanner that is reading a source now, or null.
  static const Lexer* active() { return active_; }

 private:
  int scan();  // body generated from lexer.l
  void noteOpener(int tok, long line);

  static const Lexer* active_;
  std::string token_text_;
  int last_token_ = 0;
  // Start lines of the two latest tokens that open an element or a parameter.
  // Nodes are built when their rule is reduced, which may happen after the
  // next opener has been read as look-ahead: while that opener is pending,
  // the node belongs to the one before it.
  long opener_line_ = 0;
  long prev_opener_line_ = 0;
  bool opener_pending_ = false;
  // Opener lines of the parameters whose braces are open: a cover or a custom
  // contents setting is built after the parameters inside it.
  std::vector<long> group_lines_;
};

namespace Expr {
/// The text thrown for a source error: the line prefix in bold red, then the message.
std::string errorText(long line, const std::string& message);
}  // namespace Expr

namespace AuxFuncs {
/// Inline markup of one "text" token: emphasis, escapes, citations, hard breaks.
std::string analyzeTextLine(std::string_view line);
/// Inline markup of a piece of a list entry: emphasis, quotes and escapes, no
/// citations or breaks. `open` tells whether an emphasis group is open before
/// and after it, so that a group may run on over the lines of one entry; the
/// caller closes it where the entry ends.
std::string analyzeListText(std::string_view text, bool& open);
/// One emphasis step at in[i] while a group is open or not: a marker that opens
/// or closes a group is appended to out as its LaTeX and i moves past it;
/// anything else leaves out and i alone. Returns whether a group is open after.
bool emphasisCommands(std::string_view in, size_t& i, bool open, std::string& out);
/// Appends the LaTeX of a straight double quote after the text in out: an
/// opening quote where it opens a word (at the start, after a blank or an
/// opening bracket), a closing one elsewhere.
void quoteCommand(std::string& out);
/// Appends the command word that stands for '<', '>' or a backslash.
void specialLatexCommands(char c, std::string& out);
/// At in[i] == '[': brackets holding one or more digits and nothing else are
/// appended as \cite{digits}, i moves past the ']' and the result is true;
/// otherwise nothing changes.
bool citationCommand(std::string_view in, size_t& i, std::string& out);
}  // namespace AuxFuncs
