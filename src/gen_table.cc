#include "gen_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "byte_scan.h"
#include "gen_latex.h"
#include "lexer_markup.h"
#include "memory.h"
#include "text.h"

namespace {

using Code::Tables::Style;
using Text::kBlanks;
const char kUndefinedColor[] = "undefined";

// The float around every table, pipe or CSV.
const char kBegin[] = "\n\t\\begin{table}[h!]\n";
const char kCentering[] = "\t\t\\centering\n";
const char kEnd[] = "\t\\end{table}\n";

using Code::InlineText;

// Captions are running text.
void appendCaption(std::string& out, std::string_view caption, const InlineText& text) {
  out += "\t\t\\caption{";
  text(out, caption);
  out += "}\n";
}

// Cells as captions are: text prints as typed, LaTeX's special characters
// escaped as running text escapes them ("<" and ">" would otherwise print as
// "¡" and "¿"), its spans, citations, links and references as running text
// has them.
void appendCell(std::string& out, std::string_view cell, const InlineText& text) {
  text(out, cell);
}

// pgfplotstable cannot open a name whose letters beyond ASCII LaTeX has made
// active characters: such a name is handed over as plain characters.
std::string csvPath(const std::string& name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) >= 0x80) return "\\detokenize{" + name + "}";
  return name;
}

bool contains(std::string_view s, std::string_view what) {
  return s.find(what) != std::string_view::npos;
}

bool blank(std::string_view s) { return s.find_first_not_of(kBlanks) == std::string_view::npos; }

// The header's fields, without a string per field.
struct Fields {
  std::string_view caption, style, options;
};

Fields fieldsOf(std::string_view header) {
  const Text::HeaderFields f = Text::headerFields(header);
  return {f.first, f.second, f.third};
}

bool csv(std::string_view style, std::string_view options) {
  return contains(style, "csv") || contains(options, "csv");
}

std::string_view colorOf(std::string_view style) {
  static constexpr std::string_view kColors[] = {
      "black", "blue", "brown", "cyan", "darkgray", "gray", "green", "lightgray", "lime", "magenta",
      "olive", "orange", "pink", "purple", "red", "teal", "violet", "white", "yellow"};
  const size_t hyphen = style.find('-');
  if (hyphen == std::string_view::npos) return kUndefinedColor;
  const std::string_view name = style.substr(hyphen + 1);
  for (std::string_view c : kColors)
    if (name == c) return c;
  return kUndefinedColor;
}

// The kept lines of a body in order, as splitRows gives them: the rest of
// the opening line and the text before "}" only when they hold something.
struct RowCursor {
  std::string_view body;
  size_t pos = 0;
  bool done = false;

  bool next(std::string_view& row) {
    while (!done) {
      const size_t start = pos;
      const size_t feed = body.find('\n', start);
      const bool last = feed == std::string_view::npos;
      const std::string_view line = body.substr(start, last ? feed : feed - start);
      if (last)
        done = true;
      else
        pos = feed + 1;
      if ((start != 0 && !last) || !blank(line)) {
        row = line;
        return true;
      }
    }
    return false;
  }
};

// The line feeds of a text.
size_t feeds(std::string_view text) { return ByteScan::countFeeds(text); }

// The parts of a pipe table body: header, alignment row, and the data rows
// as one run of lines (n of them, separated by line feeds).
struct Body {
  std::string_view header, align, data;
  bool has_header = false, has_align = false;
  size_t rows = 0;
};

Body partsOf(std::string_view text) {
  Body b;
  RowCursor cursor{text};
  b.has_header = cursor.next(b.header);
  b.has_align = b.has_header && cursor.next(b.align);
  if (!b.has_align || cursor.done) return b;
  // Every line after the alignment row is a data row, the last one only
  // when it holds something.
  const size_t last_feed = text.rfind('\n');
  const bool last_kept = !blank(text.substr(last_feed + 1));
  const size_t stop = last_kept ? text.size() : last_feed;
  if (cursor.pos > stop) return b;
  b.data = text.substr(cursor.pos, stop - cursor.pos);
  b.rows = feeds(b.data) + 1;
  return b;
}

// One column letter per cell of the alignment row (untrimmed cells); boxed
// tables put a bar after each and one before all.
void appendColumns(std::string& out, const Body& b, bool boxed, bool& numbers) {
  if (boxed) out += '|';
  const auto column = [&out, boxed, &numbers](char kind) {
    if (kind == 'S') numbers = true;
    out += kind;
    if (boxed) out += '|';
  };
  if (!b.has_align) {
    // Without an alignment row, left columns, one per header cell; without
    // any row, one empty header cell. Either way LaTeX can set it.
    const size_t cells = static_cast<size_t>(std::count(b.header.begin(), b.header.end(), '|')) + 1;
    for (size_t i = 0; i < cells; ++i) column('l');
    return;
  }
  for (size_t start = 0;;) {
    const size_t bar = b.align.find('|', start);
    column(Code::Tables::columnKind(b.align.substr(start, bar - start)));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
}

// The header cells in bold, joined by " & ".
void appendHeader(std::string& out, std::string_view row, const InlineText& text) {
  out += "\\textbf{";
  for (size_t start = 0;;) {
    const size_t bar = row.find('|', start);
    appendCell(out, row.substr(start, bar - start), text);
    if (bar == std::string_view::npos) break;
    out += "} & \\textbf{";
    start = bar + 1;
  }
  out += '}';
}

// True when no character of the text is escaped or starts inline markup:
// cells with such characters are rare.
bool noSpecial(const char* text, size_t n) { return ByteScan::noCellMarkupButBar(text, n); }

// The line end of data row i of n, followed by the indent of the next row
// (so only for i + 1 < n): every style has one for most rows, some another
// for the last but one, and shaded style 1 alternates between two.
struct Endings {
  std::string_view even, odd, before_last;  // each with the next row's indent
  std::string_view last;
  std::string_view next(size_t i, size_t n) const {
    if (i + 2 == n && !before_last.empty()) return before_last;
    return i % 2 == 0 ? even : odd;
  }
  size_t longest() const {
    return std::max({even.size(), odd.size(), last.size(), before_last.size()});
  }
};

// Whole rows ending at stop (a line feed or the end of the data), none
// with an escaped character: each row in one piece, the bars turned into
// "&" afterwards in one sweep.
void appendPlainRows(std::string& out, const char* p, const char* stop, size_t& i, size_t n,
                     const Endings& e) {
  const size_t from = out.size();
  while (p != stop) {
    const char* feed =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(stop - p)));
    out.append(p, static_cast<size_t>((feed ? feed : stop) - p));
    if (!feed) break;
    out += e.next(i++, n);
    p = feed + 1;
  }
  // The line ends hold no bar: colour names are letters.
  for (char* c = out.data() + from, *last = out.data() + out.size(); c != last; ++c)
    *c = *c == '|' ? '&' : *c;
}

// The same for rows with escaped characters or markup, a cell at a time.
void appendCellRows(std::string& out, const char* p, const char* stop, size_t& i, size_t n,
                    const Endings& e, const InlineText& text) {
  while (p != stop) {
    const char* feed = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(stop - p)));
    const std::string_view row(p, static_cast<size_t>((feed ? feed : stop) - p));
    for (size_t start = 0;;) {
      const size_t bar = row.find('|', start);
      appendCell(out, row.substr(start, bar - start), text);
      if (bar == std::string_view::npos) break;
      out += '&';
      start = bar + 1;
    }
    if (!feed) break;
    out += e.next(i++, n);
    p = feed + 1;
  }
}

// Rows are looked at a block at a time: most blocks need no escape at all;
// in one that does, each row is looked at on its own.
constexpr size_t kBlock = 4096;

void appendRows(std::string& out, std::string_view data, size_t n, const Endings& e,
                const InlineText& text) {
  if (n == 0) return;
  const char* p = data.data();
  const char* const end = p + data.size();
  size_t i = 0;  // the row being written
  out += "\t\t\t";
  while (p != end) {
    const char* stop = end;
    if (static_cast<size_t>(end - p) > kBlock) {
      const void* feed = std::memchr(p + kBlock, '\n', static_cast<size_t>(end - p) - kBlock);
      if (feed) stop = static_cast<const char*>(feed) + 1;
    }
    if (noSpecial(p, static_cast<size_t>(stop - p))) {
      appendPlainRows(out, p, stop, i, n, e);
      p = stop;
      continue;
    }
    while (p != stop) {
      const void* feed = std::memchr(p, '\n', static_cast<size_t>(stop - p));
      const char* row_end = feed ? static_cast<const char*>(feed) + 1 : stop;
      if (noSpecial(p, static_cast<size_t>(row_end - p)))
        appendPlainRows(out, p, row_end, i, n, e);
      else
        appendCellRows(out, p, row_end, i, n, e, text);
      p = row_end;
    }
  }
  out += e.last;
}

// Both rule styles open and close the tabular with booktabs rules.
const char kRulesHead[] = "} \n\t\t\t\\toprule\n\t\t\t";
const char kRulesClose[] = "\t\t\t\\bottomrule\n\t\t\\end{tabular}\n";

// The whole float of a pipe table.
void appendPipeTable(std::string& out, std::string_view body, std::string_view caption,
                     Style style, std::string_view color, bool& numbers, const InlineText& text) {
  const Body b = partsOf(body);
  // The pieces that name the colour, composed here: no string per table
  // for what is the same in every table of a style. The room is reserved
  // for all of them, so a view stays valid.
  std::string shades;
  if (style == Style::kRulesShaded || style == Style::kSummaryShaded)
    shades.reserve(3 * (48 + color.size()));
  const auto shade = [&shades, color](std::string_view before, std::string_view after) {
    const size_t at = shades.size();
    shades.append(before).append(color).append(after);
    return std::string_view(shades).substr(at);
  };
  std::string_view head = kRulesHead, header_end, close = kRulesClose;
  // Row ends, each but the last with the next row's indent.
  Endings e;
  switch (style) {
    case Style::kBoxed:
      head = "} \\hline\n\t\t\t";
      header_end = e.last = " \\\\ \\hline\n";
      e.even = e.odd = " \\\\ \\hline\n\t\t\t";
      close = "\t\t\\end{tabular}\n";
      break;
    case Style::kRules:
      header_end = " \\\\ \\midrule\n";
      e.even = e.odd = " \\\\ \n\t\t\t";
      e.last = " \\\\ \n";
      break;
    case Style::kRulesShaded:
      // \rowcolor after a line end shades the next row: 10, 30, 10, ... per cent.
      header_end = shade(" \\\\ \\midrule \\rowcolor{", "!10}\n");
      e.even = shade(" \\\\ \\rowcolor{", "!30}\n\t\t\t");
      e.odd = shade(" \\\\ \\rowcolor{", "!10}\n\t\t\t");
      e.last = " \\\\ \n";
      break;
    case Style::kSummary:
      header_end = " \\\\ \\midrule\n";
      e.even = e.odd = " \\\\ \n\t\t\t";
      e.before_last = " \\\\ \\midrule\n\t\t\t";
      e.last = " \\\\ \n";
      break;
    case Style::kSummaryShaded:
      head = shade("} \n\t\t\t\\toprule \\rowcolor{", "!30}\n\t\t\t");
      header_end = " \\\\ \\midrule \n";
      e.even = e.odd = " \\\\ \n\t\t\t";
      e.before_last = shade(" \\\\ \\midrule \\rowcolor{", "!10}\n\t\t\t");
      e.last = " \\\\ \n";
      break;
  }
  // One allocation: the rows grow by their indent and line end, cells by
  // little more than the odd escaped character; the room left over takes a
  // label without moving the text.
  const size_t size = 512 + sizeof kBegin + sizeof kCentering + 2 * b.align.size() +
                      2 * b.header.size() + 16 * std::count(b.header.begin(), b.header.end(), '|') +
                      head.size() + header_end.size() + close.size() + 2 * caption.size() +
                      b.data.size() + b.data.size() / 16 + b.rows * e.longest();
  if (out.capacity() - out.size() < size) {
    out.reserve(out.size() + size);
    Memory::preferHugePages(out.data(), out.capacity());
  }
  out += kBegin;
  out += kCentering;
  out += "\t\t\\begin{tabular}{";
  appendColumns(out, b, style == Style::kBoxed, numbers);
  out += head;
  appendHeader(out, b.header, text);
  out += header_end;
  appendRows(out, b.data, b.rows, e, text);
  out += close;
  appendCaption(out, caption, text);
  out += kEnd;
}


}  // namespace

// ---------------------------------------------------------------------------
// Header tests and row splitting

namespace Code::Tables {

bool isCSV(const std::array<std::string, 3>& fields) { return csv(fields[1], fields[2]); }

std::string getColorTable(const std::string& style) { return std::string(colorOf(style)); }

std::vector<std::string> splitRows(const std::string& body) {
  std::vector<std::string> rows;
  RowCursor cursor{body};
  for (std::string_view row; cursor.next(row);) rows.emplace_back(row);
  return rows;
}

char columnKind(std::string_view cell) {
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
// Pipe tables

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

// The float around a \pgfplotstabletypeset command.
std::string csvTable(const std::string& file_name, std::string_view caption, Style style,
                     const std::string& color, const InlineText& text) {
  std::string out = kBegin;
  out += kCentering;
  out += kTypesetOpen;
  switch (style) {
    case Style::kBoxed:
      out += kBoldNames;
      out +=
          "\t\t\tevery head row/.style={before row=\\hline},\n"
          "\t\t\tevery last row/.style={after row=\\hline},\n"
          "\t\t\tevery even row/.style={before row=\\hline, after row=\\hline},\n"
          "\t\t\tevery last column/.style={column type/.add={}{|}},\n"
          "\t\t\tevery even column/.style={column type/.add={|}{|}}\n";
      break;
    case Style::kRules:
      out += kBoldNames;
      out += kHeadRules;
      out += kLastRowMidrule;
      break;
    case Style::kRulesShaded:
      out += kHeadRules;
      out += kBoldNames;
      out += "\t\t\tevery even row/.style={after row ={\\rowcolor{" + color +
             "!30}}, before row={\\rowcolor{" + color + "!10}}},\n";
      out += kLastRowMidrule;
      break;
    case Style::kSummary:
      out += kHeadRules;
      out += kBoldNames;
      out += "\t\t\tevery last row/.style={before row=\\midrule, after row=\\bottomrule},\n";
      break;
    case Style::kSummaryShaded:
      out += "\t\t\tevery head row/.style={before row=\\rowcolor{" + color +
             "!30} \\toprule, after row=\\midrule},\n";
      out += kBoldNames;
      out += "\t\t\tevery last row/.style={before row=\\rowcolor{" + color +
             "!10} \\midrule, after row=\\bottomrule},\n";
      break;
  }
  out += kTypesetClose;
  out += csvPath(file_name);
  out += "}\n";
  appendCaption(out, caption, text);
  out += kEnd;
  return out;
}

}  // namespace

namespace Code {

void appendTable(std::string& out, std::string_view header, std::string_view body,
                 TableNeeds& needs, const InlineText& text) {
  const Fields fields = fieldsOf(header);
  const std::string_view style_field = fields.style;
  // "style1" wins over "style2"; only a styled table looks at its colour.
  const bool style1 = contains(style_field, "style1");
  const bool style2 = !style1 && contains(style_field, "style2");
  const bool shaded = (style1 || style2) && colorOf(style_field) != kUndefinedColor;
  const Style style = style1   ? (shaded ? Style::kRulesShaded : Style::kRules)
                      : style2 ? (shaded ? Style::kSummaryShaded : Style::kSummary)
                               : Style::kBoxed;
  const std::string_view color = shaded ? colorOf(style_field) : kUndefinedColor;

  if (style1 || style2) needs.booktabs = true;
  if (shaded) needs.xcolor = needs.colortbl = true;
  if (csv(fields.style, fields.options)) {
    needs.pgfplotstable = true;
    std::string name(body);
    Logic::noSpacesStr(name);  // what is left is the file name
    out += csvTable(name, fields.caption, style, std::string(color), text);
  } else {
    appendPipeTable(out, body, fields.caption, style, color, needs.siunitx, text);
  }
}

}  // namespace Code
