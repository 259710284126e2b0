#pragma once
// The scanner (a flex C++ scanner); the inline markup of the text it reads
// is lexer_markup's.

#if !defined(yyFlexLexerOnce)
#include <FlexLexer.h>
#endif
#include <cstdint>
#include <istream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lexer_markup.h"
#include "parser.hh"
#include "xref.h"

struct ByteClass;  // a character class of the scanner's rules

/// Cuts the source into tokens for Grammar::Parser, one per call.
class Lexer : public yyFlexLexer {
 public:
  /// The labels and footnote definitions of the source are noted in registry.
  /// The source is held whole in the scanner's buffer, which the text tokens
  /// view; hold_whole false (tests) lets flex read it as it does a source too
  /// large to be held, the texts then kept as copies.
  Lexer(std::istream& in, Xref::Registry& registry, bool hold_whole = true);
  ~Lexer() override;

  /// Scans the next token, places its value and its source lines in the
  /// slots, returns its number (0 at the end).
  int getNextToken(Grammar::Parser::semantic_type* yylval, Grammar::Parser::location_type* yylloc);
  /// The same for a caller that needs no lines.
  int getNextToken(Grammar::Parser::semantic_type* yylval) {
    Grammar::Parser::location_type where;
    return getNextToken(yylval, &where);
  }
  /// The current line: 1 plus the line feeds consumed so far.
  int getLineNo() const { return static_cast<int>(lineNow()); }
  /// What the scan notes of the source: labels, references, footnotes.
  Xref::Registry& registry() { return registry_; }
  /// Keeps the matched text as the current token text; returns tok.
  int makeToken(const char* text, size_t len, int tok);
  /// The text thrown for a source error: "Line N: message" (the prefix in
  /// bold red when standard error takes colour), then the source line and a
  /// caret under the last byte the scanner read (past the end at the end of
  /// input), naming it when it is an invalid byte. In the file form of
  /// messages the first line is "SOURCE:N:COLUMN: error: message", the
  /// caret's column counted in bytes from 1.
  std::string errorText(long line, const std::string& message) const;

 protected:
  /// Reads the source for flex, with the CR of every CR LF dropped.
  int LexerInput(char* buf, int max_size) override;

 private:
  int readPiece(char* buf, int max_size);
  // The column (1-based, in bytes) of p, a position on source line `line`.
  int columnOf(const char* p, long line);
  long column_line_ = 0;
  const char* line_start_ = nullptr;
  // Hands over the text line held back behind a paragraph break.
  int pendingText(Grammar::Parser::semantic_type* yylval, Grammar::Parser::location_type* yylloc);

 private:
  int scan();  // body generated from lexer.l
  /// The line at p, a position in the buffer at or after the start of the
  /// current match; the count moves there from where it stood.
  long countLines(const char* p) const {
    // Most calls find the count already there.
    return p == counted_at_ && p != nullptr ? line_ : moveCount(p);
  }
  long moveCount(const char* p) const;
  long lineNow() const { return countLines(yy_c_buf_p); }
  /// Whether a keyword matched here is one: at a parameter's name, and in the
  /// value of the parameters whose values are keywords.
  bool keywordHere(int tok) const;
  // The two lines shown under an error on this line; "" when the source
  // cannot be read again. column: the caret's, 1-based in bytes (0: unknown).
  std::string errorContext(long line, bool invalid_byte, long& column) const;
  // Notes a label of the source; a second one of the same name is an error.
  void addLabel(const std::string& key, long line);
  // A text line: extends the one-character match over the rest of the line
  // (false when the line reaches the end of the data read so far), and makes
  // the token of the whole match.
  bool extendText();
  int textLine();
  // A block typed as in Markdown starting at the current match, the first
  // character of a line: its token, the match extended over it; 0 for none.
  int markdownBlock();
  // Whether the text line just matched starts a pipe table (its caption or
  // header row).
  bool tableAhead() const;
  // The next token when it is a text line after a line feed, read without
  // the scanner; 0 when the scanner is to read on.
  // A line longer than `longest` bytes is left to the scanner.
  int nextTextLine(size_t longest = SIZE_MAX);
  // Joins the text lines that follow the current one to its text: consecutive
  // lines of running text reach the parser as one text token ("\n\t" between
  // them, as the document writes them), fewer tokens and nodes.
  void joinTextLines();
  // The current text token's text, kept for the node that views it; the
  // characters of running text are noted for the document's fonts.
  std::string_view keptText();
  bool has_line_ = false;    // line_text_ holds the current text token's text
  std::string_view line_text_;  // in the buffer: a line, or lines joined
  bool has_joined_ = false;  // joined_ holds the lines joined, kept in the store
  std::string_view joined_;
  // After "![" or "[": the token of the figure, table or list whose whole
  // shape follows (TOK_FIGURE, TOK_TABLE, TOK_LIST), 0 for none.
  int blockAhead();
  // After "![" or "[" at the start of a line that blockAhead found no block
  // in: a warning when the line looks like one all the same.
  void warnNotBlock();
  // Extends the match over the run of the class after it; false when none.
  bool extendRun(const ByteClass& cls);
  // Extends a bibliography match over the rest of the block's text.
  void extendBib();
  // Just after the "}" that ends the body of the table or list blockAhead
  // found, until the body is read; null otherwise.
  const char* block_end_ = nullptr;
  // Fenced code: the fence and language of the opening line (the match).
  void openFence(long line);
  bool closesFence() const;
  // A figure's or table's label in the current match.
  void noteBlockLabel(const char* kind);
  // A heading's text, its trailing label kept as a mark for the heading node.
  std::string headingText(std::string line, long lineno);

  Xref::Registry& registry_;
  // Where the scanner stands in the source, for the error context.
  std::istream* source_;
  std::stringstream slurp_;  // a source that cannot seek, read whole first
  std::streamoff source_start_ = 0;  // stream offset of the first byte
  std::streamoff bytes_read_ = 0;    // bytes handed to flex so far (CRs of CR LF dropped)
  // Where CRs were dropped, as positions among the bytes handed to flex (the
  // LF after each), so that a scan position maps back to the stream.
  std::vector<std::streamoff> dropped_crs_;
  bool at_end_ = false;              // the end of input was delivered
  // The whole source is in the buffer, which stays as it is: a token's text
  // is viewed there until the scanner goes.
  bool whole_ = false;
  // The line count: the line at the stream position counted_to_.
  mutable std::streamoff counted_to_ = 0;
  mutable long line_ = 1;
  // Where counted_to_ is in the buffer; null after a refill, which may move it.
  mutable const char* counted_at_ = nullptr;
  bool in_param_block_ = false;       // inside a "!-- ... --!" parameter block
  bool logo_path_next_ = false;  // the next ':' of the block introduces a logo path
  std::string token_text_;
  int last_token_ = 0;
  int prev_token_ = 0;
  // The parameter whose value the scanner reads now (its token), 0 elsewhere.
  int value_of_ = 0;
  // Paragraphs: the line of the last line of running text (0 when the last
  // token was something else), and the text line held back behind a break.
  long last_plain_line_ = 0;
  bool value_next_ = false;  // the next text line is the value of the token before it
  bool pending_text_ = false;
  std::string_view pending_value_;
  long pending_line_ = 0;
  int pending_column_ = 1;
  // A code block or display being read: its first line, the text so far.
  long block_line_ = 0;
  std::string block_;
  std::string fence_;      // the opening run of backquotes or tildes
  bool math_sent_ = false;  // the display's body went out; its close comes next
};
