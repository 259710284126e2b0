#pragma once
// The blocks writers type as in Markdown, without a block's brackets: lists
// ("- ", "* ", "+ ", "1. ", "1) ", "- [ ] "), quotes ("> "), pipe tables with a
// delimiter row and an optional "Table: " caption, and rules ("***", "___").
// The scanner finds where such a block ends (blockAt); the renderer writes
// its LaTeX from the source lines (append*).

#include <string>
#include <string_view>

#include "gen_list.h"

namespace Xref {
class Registry;
}

namespace Markdown {

enum class Block { None, List, Quote, PipeTable, Rule };

/// The block that starts on the line at `line` (its first byte, indentation
/// included), in [line, limit); end is set past its last line's text (before
/// that line's feed). after_text: the line before is running text, which an
/// ordered list only interrupts when it starts at 1.
Block blockAt(const char* line, const char* limit, bool after_text, const char*& end);

/// Whether a pipe table (its caption line or its header row) starts on the
/// line at `line`: such a line is no running text, though it starts with a
/// letter.
bool tableAt(const char* line, const char* limit);

/// The label of a pipe table's caption ("tbl:name"), "" when it has none.
std::string tableLabel(std::string_view block);

/// Where a block stands: its first source line, and the registry that
/// notes the references, footnote references and citations of its text.
struct Source {
  long line;
  Xref::Registry& registry;
};

/// The LaTeX of each kind, appended to out. A list notes in needs what its
/// to-do entries need loaded.
void appendList(std::string& out, std::string_view block, const Source& source,
                Code::ListNeeds& needs);
void appendQuote(std::string& out, std::string_view block, const Source& source);
void appendPipeTable(std::string& out, std::string_view block, const Source& source);
void appendRule(std::string& out);

}  // namespace Markdown
