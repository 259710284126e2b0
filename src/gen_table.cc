#include "gen_table.h"

#include <algorithm>
#include <string_view>

#include "gen_latex.h"
#include "lexer_markup.h"
#include "text.h"

bool use_siunitx = false, use_booktabs = false, use_xcolor = false, use_colortbl = false,
     use_pgfplotstable = false;

namespace {

using Text::kBlanks;
const char kUndefinedColor[] = "undefined";

// The float around every table, pipe or CSV.
const char kBegin[] = "\n\t\\begin{table}[h!]\n";
const char kCentering[] = "\t\t\\centering\n";
const char kEnd[] = "\t\\end{table}\n";

// Captions and cells print as typed: LaTeX's special characters are escaped
// as in running text ("<" and ">" would otherwise print as "¡" and "¿").
void appendTyped(std::string& out, char c) { AuxFuncs::appendEscaped(out, c); }
std::string typed(const std::string& text) { return Code::Logic::escaped(text); }

// pgfplotstable cannot open a name whose letters beyond ASCII LaTeX has made
// active characters: such a name is handed over as plain characters.
std::string csvPath(const std::string& name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) >= 0x80) return "\\detokenize{" + name + "}";
  return name;
}

std::string captionLine(const std::string& text) { return "\t\t\\caption{" + typed(text) + "}\n"; }

// Both styles open and close the tabular with booktabs rules.
const char kStyledHead[] = "} \n\t\t\t\\toprule\n\t\t\t";
const char kStyledClose[] = "\t\t\t\\bottomrule\n\t\t\\end{tabular}\n";

bool contains(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

// Markdown's cell separator becomes LaTeX's.
std::string ampersands(const std::string& row) {
  std::string out;
  out.reserve(row.size() + row.size() / 8);
  const std::string_view text(row);
  for (size_t start = 0;;) {
    const size_t bar = text.find('|', start);
    Code::Logic::appendEscaped(out, text.substr(start, bar - start));
    if (bar == std::string_view::npos) break;
    out += '&';
    start = bar + 1;
  }
  return out;
}

// One column letter per cell; boxed tables put a bar after each and one before all.
std::string columnSpec(const std::vector<std::string>& cells, bool boxed) {
  std::string spec = boxed ? "|" : "";
  for (const std::string& cell : cells) {
    const char kind = Code::Tables::columnKind(cell);
    if (kind == 'S') use_siunitx = true;
    spec += kind;
    if (boxed) spec += '|';
  }
  return spec;
}

// The data rows, each ended by ending(i, n) for row i of n.
template <typename Ending>
std::string rowLines(const std::vector<std::string>& rows, Ending ending) {
  // Room for the endings and for the head that is put in front afterwards.
  size_t size = 4096;
  for (const std::string& row : rows) size += row.size() + 48;
  std::string out;
  out.reserve(size);
  for (size_t i = 0; i < rows.size(); ++i)
    out += "\t\t\t" + ampersands(rows[i]) + ending(i, rows.size());
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Header tests and row splitting

namespace Code::Tables {

bool isCSV(const std::array<std::string, 3>& fields) {
  return contains(fields[1], "csv") || contains(fields[2], "csv");
}

std::string getColorTable(const std::string& style) {
  static const char* const kColors[] = {"black", "blue",   "brown",     "cyan",   "darkgray",
                                        "gray",  "green",  "lightgray", "lime",   "magenta",
                                        "olive", "orange", "pink",      "purple", "red",
                                        "teal",  "violet", "white",     "yellow"};
  const size_t hyphen = style.find('-');
  if (hyphen == std::string::npos) return kUndefinedColor;
  const std::string name = style.substr(hyphen + 1);
  for (const char* c : kColors)
    if (name == c) return name;
  return kUndefinedColor;
}

std::vector<std::string> splitRows(const std::string& body) {
  std::vector<std::string> rows;
  rows.reserve(std::count(body.begin(), body.end(), '\n') + 1);
  size_t start = 0;
  for (;;) {
    const size_t feed = body.find('\n', start);
    const bool last = feed == std::string::npos;
    const size_t stop = last ? body.size() : feed;
    // The rest of the opening line and the text before "}" are rows only when
    // they hold something; they are normally blank.
    const std::string_view line(body.data() + start, stop - start);
    const bool edge = start == 0 || last;
    if (!edge || line.find_first_not_of(kBlanks) != std::string_view::npos) rows.emplace_back(line);
    if (last) break;
    start = feed + 1;
  }
  return rows;
}

char columnKind(const std::string& cell) {
  if (cell.empty()) return 'l';
  const char first = cell.front();
  const char last = cell.back();
  if (first == ':' && last == ':') return 'c';
  if (first == ':') return 'l';
  if (last == ':') return 'r';
  if (first == '<' && last == '>') return 'S';
  return 'l';
}

}  // namespace Code::Tables

// ---------------------------------------------------------------------------
// Plain pipe table

Table::Table(std::string body, const std::string& caption_text) : text(std::move(body)) {
  setBegin();
  setCentering();
  setCaption(caption_text);
  setEnd();
}

void Table::setBegin() { begin = kBegin; }
void Table::setCentering() { centering = kCentering; }
void Table::setCaption(const std::string& caption_text) { caption = captionLine(caption_text); }
void Table::setEnd() { end = kEnd; }

std::string Table::getCode() { return wrap(getContent()); }

// The tabular can be most of the document: it gets the float around it in place.
std::string Table::wrap(std::string content) const {
  content.insert(0, begin + centering);
  return std::move(content.append(caption).append(end));
}

std::string Table::getContent() {
  // openTabular fills rows: it must run before getRows.
  std::string out = openTabular(true, "} \\hline\n\t\t\t", " \\\\ \\hline\n");
  return out + getRows() + "\t\t\\end{tabular}\n";
}

void Table::fillRowsVector() {
  rows = Code::Tables::splitRows(text);
  std::string().swap(text);  // the rows hold it now
}

std::string Table::getHeader(const std::string& row) const {
  std::string out = "\\textbf{";
  for (char c : row) {
    if (c == '|')
      out += "} & \\textbf{";
    else
      appendTyped(out, c);
  }
  return out + "}";
}

std::vector<std::string> Table::getFormatAlign(const std::string& row) const {
  std::vector<std::string> cells(1);
  for (char c : row) {
    if (c == '|')
      cells.emplace_back();
    else
      cells.back() += c;
  }
  return cells;
}

std::string Table::getAlign(const std::string& row) {
  return columnSpec(getFormatAlign(row), true);
}

std::string Table::getRows() {
  return rowLines(rows, [](size_t, size_t) { return " \\\\ \\hline\n"; });
}

std::string Table::openTabular(bool boxed, const std::string& head, const std::string& header_end) {
  fillRowsVector();
  // A body without an alignment row gets left columns, one per header cell;
  // without any row, one empty header cell. Either way LaTeX can set it.
  const std::string header = rows.empty() ? std::string() : rows[0];
  const std::vector<std::string> cells =
      rows.size() >= 2 ? getFormatAlign(rows[1])
                       : std::vector<std::string>(getFormatAlign(header).size());
  std::string out =
      "\t\t\\begin{tabular}{" + columnSpec(cells, boxed) + head + getHeader(header) + header_end;
  rows.erase(rows.begin(), rows.begin() + std::min<size_t>(2, rows.size()));
  return out;
}

// ---------------------------------------------------------------------------
// Styled pipe tables

TableStyle1::TableStyle1(std::string body, const std::string& caption_text)
    : Table(std::move(body), caption_text) {
  use_booktabs = true;
}

std::string TableStyle1::getCode() { return wrap(getContent()); }

std::string TableStyle1::getContent() {
  std::string out = openTabular(false, kStyledHead, " \\\\ \\midrule\n");
  return out + getRows() + kStyledClose;
}

std::string TableStyle1::getAlign(const std::string& row) {
  return columnSpec(getFormatAlign(row), false);
}

std::string TableStyle1::getRows() {
  return rowLines(rows, [](size_t, size_t) { return " \\\\ \n"; });
}

TableStyle1Colored::TableStyle1Colored(std::string body, const std::string& caption_text,
                                       const std::string& color_name)
    : TableStyle1(std::move(body), caption_text), color(color_name) {
  use_xcolor = true;
  use_colortbl = true;
}

std::string TableStyle1Colored::getCode() { return wrap(getContent()); }

std::string TableStyle1Colored::getContent() {
  std::string out =
      openTabular(false, kStyledHead, " \\\\ \\midrule \\rowcolor{" + color + "!10}\n");
  return out + getRows() + kStyledClose;
}

std::string TableStyle1Colored::getRows() {
  // \rowcolor after a line end shades the next row: 10, 30, 10, ... per cent.
  return rowLines(rows, [this](size_t i, size_t n) {
    if (i + 1 == n) return std::string(" \\\\ \n");
    return " \\\\ \\rowcolor{" + color + (i % 2 == 0 ? "!30}\n" : "!10}\n");
  });
}

TableStyle2::TableStyle2(std::string body, const std::string& caption_text)
    : TableStyle1(std::move(body), caption_text) {}

std::string TableStyle2::getCode() { return wrap(getContent()); }

std::string TableStyle2::getContent() {
  std::string out = openTabular(false, kStyledHead, " \\\\ \\midrule\n");
  return out + getRows() + kStyledClose;
}

std::string TableStyle2::getRows() {
  return rowLines(rows,
                  [](size_t i, size_t n) { return i + 2 == n ? " \\\\ \\midrule\n" : " \\\\ \n"; });
}

TableStyle2Colored::TableStyle2Colored(std::string body, const std::string& caption_text,
                                       const std::string& color_name)
    : TableStyle1Colored(std::move(body), caption_text, color_name), color(color_name) {}

std::string TableStyle2Colored::getCode() { return wrap(getContent()); }

std::string TableStyle2Colored::getContent() {
  std::string out = openTabular(false, "} \n\t\t\t\\toprule \\rowcolor{" + color + "!30}\n\t\t\t",
                                " \\\\ \\midrule \n");
  return out + getRows() + kStyledClose;
}

std::string TableStyle2Colored::getRows() {
  return rowLines(rows, [this](size_t i, size_t n) {
    if (i + 2 == n) return " \\\\ \\midrule \\rowcolor{" + color + "!10}\n";
    return std::string(" \\\\ \n");
  });
}

// ---------------------------------------------------------------------------
// CSV tables

namespace {

// Pieces of the \pgfplotstabletypeset options: comma-separated cells, all
// read as text, column names from the file's first line in bold.
const char kTypesetOpen[] =
    "\t\t\\pgfplotstabletypeset[\n\t\t\tcol sep=comma,\n\t\t\tstring type,\n";
const char kBoldNames[] =
    "\t\t\tassign column name/.style={/pgfplots/table/column name={\\textbf{#1}}},\n";
const char kHeadRules[] =
    "\t\t\tevery head row/.style={before row=\\toprule, after row=\\midrule},\n";
const char kLastRowMidrule[] = "\t\t\tevery last row/.style={after row=\\midrule},\n";
const char kTypesetClose[] = "\t\t]{";

}  // namespace

TableCSV::TableCSV(const std::string& file_name, const std::string& caption_text)
    : path(csvPath(file_name)) {
  use_pgfplotstable = true;
  setBegin();
  setCentering();
  setCaption(caption_text);
  setEnd();
  code = wrap(getContent());
}

void TableCSV::setBegin() { begin = kBegin; }
void TableCSV::setCentering() { centering = kCentering; }
void TableCSV::setCaption(const std::string& caption_text) { caption = captionLine(caption_text); }
void TableCSV::setEnd() { end = kEnd; }

std::string TableCSV::wrap(const std::string& content) const {
  return begin + centering + content + caption + end;
}

std::string TableCSV::getContent() const {
  return std::string(kTypesetOpen) + kBoldNames +
         "\t\t\tevery head row/.style={before row=\\hline},\n"
         "\t\t\tevery last row/.style={after row=\\hline},\n"
         "\t\t\tevery even row/.style={before row=\\hline, after row=\\hline},\n"
         "\t\t\tevery last column/.style={column type/.add={}{|}},\n"
         "\t\t\tevery even column/.style={column type/.add={|}{|}}\n" +
         kTypesetClose + path + "}\n";
}

TableCSVStyle1::TableCSVStyle1(const std::string& file_name, const std::string& caption_text)
    : TableCSV(file_name, caption_text) {
  use_booktabs = true;
  code = wrap(getContent());
}

std::string TableCSVStyle1::getContent() const {
  return std::string(kTypesetOpen) + kBoldNames + kHeadRules + kLastRowMidrule + kTypesetClose +
         path + "}\n";
}

TableCSVStyle1Colored::TableCSVStyle1Colored(const std::string& file_name,
                                             const std::string& caption_text,
                                             const std::string& color_name)
    : TableCSVStyle1(file_name, caption_text), color(color_name) {
  use_xcolor = true;
  use_colortbl = true;
  code = wrap(getContent());
}

std::string TableCSVStyle1Colored::getContent() const {
  return std::string(kTypesetOpen) + kHeadRules + kBoldNames +
         "\t\t\tevery even row/.style={after row ={\\rowcolor{" + color +
         "!30}}, before row={\\rowcolor{" + color + "!10}}},\n" + kLastRowMidrule + kTypesetClose +
         path + "}\n";
}

TableCSVStyle2::TableCSVStyle2(const std::string& file_name, const std::string& caption_text)
    : TableCSVStyle1(file_name, caption_text) {
  code = wrap(getContent());
}

std::string TableCSVStyle2::getContent() const {
  return std::string(kTypesetOpen) + kHeadRules + kBoldNames +
         "\t\t\tevery last row/.style={before row=\\midrule, after row=\\bottomrule},\n" +
         kTypesetClose + path + "}\n";
}

TableCSVStyle2Colored::TableCSVStyle2Colored(const std::string& file_name,
                                             const std::string& caption_text,
                                             const std::string& color_name)
    : TableCSVStyle1Colored(file_name, caption_text, color_name), color(color_name) {
  code = wrap(getContent());
}

std::string TableCSVStyle2Colored::getContent() const {
  return std::string(kTypesetOpen) + "\t\t\tevery head row/.style={before row=\\rowcolor{" + color +
         "!30} \\toprule, after row=\\midrule},\n" + kBoldNames +
         "\t\t\tevery last row/.style={before row=\\rowcolor{" + color +
         "!10} \\midrule, after row=\\bottomrule},\n" + kTypesetClose + path + "}\n";
}

// ---------------------------------------------------------------------------
// Dispatcher

namespace {

// The colour decides between the plain and the shaded class of one style.
template <typename Plain, typename Shaded>
std::string styled(std::string body, const std::string& caption, const std::string& color) {
  if (color == kUndefinedColor) return Plain(std::move(body), caption).getCode();
  return Shaded(std::move(body), caption, color).getCode();
}

}  // namespace

namespace Code {

namespace {

// take: a pipe table takes the body over instead of copying it.
std::string dispatch(std::string& header, std::string& body, bool take) {
  const std::array<std::string, 3> fields = Logic::getParams(header);
  const std::string& caption = fields[0];
  const std::string& style = fields[1];
  // "style1" wins over "style2"; only a styled table looks at its colour.
  const bool style1 = contains(style, "style1");
  const bool style2 = !style1 && contains(style, "style2");
  const std::string color = style1 || style2 ? Tables::getColorTable(style) : kUndefinedColor;

  if (Tables::isCSV(fields)) {
    Logic::noSpacesStr(body);  // what is left is the file name
    if (style1) return styled<TableCSVStyle1, TableCSVStyle1Colored>(body, caption, color);
    if (style2) return styled<TableCSVStyle2, TableCSVStyle2Colored>(body, caption, color);
    return TableCSV(body, caption).getCode();
  }
  std::string rows = take ? std::move(body) : body;
  if (style1) return styled<TableStyle1, TableStyle1Colored>(std::move(rows), caption, color);
  if (style2) return styled<TableStyle2, TableStyle2Colored>(std::move(rows), caption, color);
  return Table(std::move(rows), caption).getCode();
}

}  // namespace

std::string table(std::string& header, std::string& body) { return dispatch(header, body, false); }

std::string table(std::string& header, std::string&& body) { return dispatch(header, body, true); }

void resetTableState() {
  use_siunitx = use_booktabs = use_xcolor = use_colortbl = use_pgfplotstable = false;
}

}  // namespace Code
