#pragma once
// Table blocks: pipe tables in three styles and CSV tables.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Code {
struct PageSetup;

/// The text area tables are set in: its width and height in points, its font
/// size and line stretch against 10pt and single spacing.
struct TextArea {
  double width = 345, height = 540, font = 1, stretch = 1;
};

/// What the tables written so far need loaded, and what they are written for.
struct TableNeeds {
  bool booktabs = false, xcolor = false, colortbl = false, pgfplotstable = false;
  bool longtable = false, adjustbox = false, array = false;
  TextArea area;
  /// Reads a CSV file as named in its table into text; false when it is not
  /// found, and LaTeX reads it as it is typeset. Unset: LaTeX reads every one.
  std::function<bool(const std::string& name, std::string& text)> read_csv;
  /// What the last table block has to tell of its CSV file, for its line.
  std::vector<std::string> notes;
};
/// Appends the LaTeX of a text as running text would have it to out.
using InlineText = std::function<void(std::string& out, std::string_view text)>;
/// Appends the LaTeX of a table block, from its header ("caption;style;options")
/// and body, to out; notes in needs what it needs loaded. The caption, and each
/// cell that holds inline markup, go through text; other cells are escaped
/// here (a CSV file's cells always are). A table can be most of the document:
/// it is written straight into out, no row and no cell with a string of its
/// own. A label goes after the caption.
void appendTable(std::string& out, std::string_view header, std::string_view body,
                 TableNeeds& needs, const InlineText& text, std::string_view label = {});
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

/// A cell of a number column: the whole part and the rest from the decimal
/// separator on, both as typed; number false for a cell that is no number.
struct NumberParts {
  std::string_view whole, fraction;
  bool number;
};
NumberParts numberParts(std::string_view cell);

/// How a table fits the text area: rows beyond a page continue on the next
/// one under their header again (long); a table wider than the line wraps
/// its text columns, in a smaller font when they need it, or, when no column
/// can wrap, is scaled down (wide).
struct Fit {
  bool long_table = false, wide = false;
  std::vector<double> widths;  ///< each wrapping column's share of the line, 0 for the others
  const char* font = "";       ///< "\\small" to "\\tiny" for a wide table that needs it
};
/// What a table's cells ask of the line, per column: its estimated natural
/// width and its widest word, in points at 10pt; wraps when a cell
/// holds a blank.
struct ColumnSize {
  double natural = 0, word = 0;
  double text = 0;  ///< the data cells' widths added up: the lines they take once wrapped
  bool wraps = false;
};
/// Notes one cell in its column's size.
void measureCell(std::string_view cell, bool header, ColumnSize& size);
/// Notes every cell of rows (separated by line feeds, cells by bars), each
/// trimmed, in the size of its column as measureCell would; cells beyond
/// the last column are left out.
void measureRows(std::string_view rows, bool header, std::vector<ColumnSize>& sizes);
/// The text area of LaTeX's standard classes under a page set-up.
TextArea textArea(const PageSetup& setup);
/// kinds: a column letter per column ('S' numbers); rows: every row, header included.
Fit fitOf(const std::vector<char>& kinds, const std::vector<ColumnSize>& sizes, size_t rows,
          const TextArea& area);
/// The width in points of a text at 10pt, roughly: enough to tell a table
/// that may not fit from one that surely does.
double textWidth(std::string_view text);
/// The column letters of a table as fit asks: ragged "p" columns for the
/// columns that wrap; the others as they are, numbers as "r@{}l".
std::string fitColumns(const std::vector<char>& kinds, const Fit& fit, bool boxed);
/// The lines that open and close a fitted table's tabular or longtable:
/// font and column spacing, the scaling box of a table that cannot wrap.
struct FitFrame {
  std::string open, close;
};
FitFrame fitFrame(const Fit& fit);

/// A CSV file's text as the body of a pipe table: its first line the
/// header, every column centred, cells as typed. Cells are separated by
/// commas, or by semicolons when the first line has those and no comma.
/// Quoted fields may hold separators, doubled quotes and line feeds (set as
/// blanks); a bar in a cell becomes kCellBar, which the table's LaTeX gives
/// back as a bar. A leading byte-order mark is dropped.
std::string csvBody(std::string_view text);
constexpr char kCellBar = '\x01';
/// Makes a CSV file's text fit for LaTeX: a file that is not UTF-8 is read as
/// Windows-1252 (Latin-1 and its quotes, dashes and euro sign), as
/// spreadsheets save it; control characters become blanks. Returns what
/// was changed, empty when nothing was.
std::string csvText(std::string& text);

/// The five looks of a pipe table.
enum class Style { kBoxed, kRules, kRulesShaded, kSummary, kSummaryShaded };
}  // namespace Code::Tables
