#pragma once
// The inline markup conversion of running text and list entries.

#include <cstddef>
#include <string>
#include <string_view>

namespace AuxFuncs {
/// Inline markup of one "text" token: emphasis, escapes, citations, hard
/// breaks. References note source_line; in a footnote's text (in_footnote)
/// "[^id]" stays text.
std::string analyzeTextLine(std::string_view line, long source_line = 0, bool in_footnote = false);
/// The same into out (emptied first), which keeps its buffer from line to line.
void analyzeTextLine(std::string_view line, long source_line, bool in_footnote, std::string& out);
/// Inline markup of a piece of a list entry: emphasis, quotes and escapes, no
/// citations or breaks. `open` tells whether an emphasis group is open before
/// and after it, so that a group may run on over the lines of one entry; the
/// caller closes it where the entry ends. References in it name line, the
/// list's source line.
std::string analyzeListText(std::string_view text, bool& open, long line = 0);
/// One emphasis step at in[i] while a group is open or not: a marker that opens
/// or closes a group is appended to out as its LaTeX and i moves past it;
/// anything else leaves out and i alone. Returns whether a group is open after.
bool emphasisCommands(std::string_view in, size_t& i, bool open, std::string& out);
/// Appends c so that LaTeX prints it as typed, as running text escapes it:
/// "# $ % & _ { }" with a backslash, "^ ~" as accents of nothing, "< > \ |" as
/// their command words, a double quote as an opening or closing quote.
void appendEscaped(std::string& out, char c);
/// Appends the LaTeX of a straight double quote after the text in out: an
/// opening quote where it opens a word (at the start, after a blank or an
/// opening bracket), a closing one elsewhere.
void quoteCommand(std::string& out);
/// Appends the command word that stands for '<', '>' or a backslash.
void specialLatexCommands(char c, std::string& out);
/// At in[i] == '[': brackets holding only digits ("[12]") or keys by name
/// ("[@key]", "[@a; @b]") are appended as \cite{...}, i moves past the ']'
/// and the result is true; otherwise nothing changes.
bool citationCommand(std::string_view in, size_t& i, std::string& out);
}  // namespace AuxFuncs
