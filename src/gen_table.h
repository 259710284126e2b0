#pragma once
// Table blocks: pipe tables in three styles and CSV tables.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Code {
/// What the tables written so far need loaded.
struct TableNeeds {
  bool siunitx = false, booktabs = false, xcolor = false, colortbl = false, pgfplotstable = false;
};
/// Appends the LaTeX of a text as running text would have it to out.
using InlineText = std::function<void(std::string& out, std::string_view text)>;
/// Appends the LaTeX of a table block, from its header ("caption;style;options")
/// and body, to out; notes in needs what it needs loaded. The caption, and each
/// cell that holds inline markup, go through text; other cells are escaped
/// here. A table can be most of the document: it is written straight into
/// out, no row and no cell with a string of its own.
void appendTable(std::string& out, std::string_view header, std::string_view body,
                 TableNeeds& needs, const InlineText& text);
}  // namespace Code

namespace Code::Tables {
/// True when the style or option field of a table header contains "csv".
bool isCSV(const std::array<std::string, 3>& fields);
/// The row colour named after the first hyphen of a style field, or "undefined".
std::string getColorTable(const std::string& style);
/// The body lines of a table block: header row, alignment row, data rows.
std::vector<std::string> splitRows(const std::string& body);
/// The column letter for one alignment cell: 'c', 'l', 'r' or 'S' (numbers).
char columnKind(std::string_view cell);

/// The five looks of a pipe table.
enum class Style { kBoxed, kRules, kRulesShaded, kSummary, kSummaryShaded };
}  // namespace Code::Tables
