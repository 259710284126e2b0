#pragma once
// The inline markup of running text and list entries, rendered to LaTeX:
// emphasis, escapes, quotes, citations, math and code spans, links, hard
// breaks, and marks for the references and footnotes the registry resolves.

#include <cstddef>
#include <string>
#include <string_view>

namespace Xref {
class Registry;
}

namespace Markup {
/// The LaTeX of one line of running text, a heading's or a footnote's text.
/// References and footnote references are noted in the registry on
/// source_line, and so are its citations; in a footnote's text (in_footnote)
/// "[^id]" stays text.
std::string renderLine(Xref::Registry& registry, std::string_view line, long source_line = 0,
                       bool in_footnote = false);
/// The same into out (emptied first), which keeps its buffer from line to
/// line; its citations are noted in the registry when note_citations is set.
void renderLine(Xref::Registry& registry, std::string_view line, long source_line,
                bool in_footnote, bool note_citations, std::string& out);
/// The same appended to out.
void appendLine(Xref::Registry& registry, std::string_view line, long source_line,
                bool in_footnote, bool note_citations, std::string& out);
/// The LaTeX of a heading's text, as renderLine gives it, but with its
/// citations kept from the upper case of a running head.
std::string renderHeading(Xref::Registry& registry, std::string_view text, long source_line);
/// The LaTeX of a piece of a list entry: emphasis, quotes and escapes, no
/// citations or breaks. `open` tells whether an emphasis group is open before
/// and after it, so that a group may run on over the lines of one entry; the
/// caller closes it where the entry ends. Its references and footnote
/// references name line, the list's source line.
std::string renderListText(Xref::Registry& registry, std::string_view text, bool& open,
                           long line = 0);
/// Appends the LaTeX of a caption's or a table cell's text: the spans,
/// citations, links and references of running text and its escapes, but no
/// emphasis (the markers print as typed), no footnote references ("[^id]"
/// stays text) and no hard break; blanks around it as typed.
void appendSpans(Xref::Registry& registry, std::string_view text, long source_line,
                 std::string& out);
/// Appends c so that LaTeX prints it as typed, as running text escapes it:
/// "# $ % & _ { }" with a backslash, "^ ~" as accents of nothing, "< > \ |" as
/// their command words, a double quote as an opening or closing quote.
void appendEscaped(std::string& out, char c);
/// Whether math uses siunitx's \SI, \si, \num or \qty.
bool usesUnits(std::string_view math);
}  // namespace Markup
