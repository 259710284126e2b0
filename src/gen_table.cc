#include "gen_table.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
void appendCaption(std::string& out, std::string_view caption, std::string_view label,
                   const InlineText& text) {
  out += "\t\t\\caption{";
  text(out, caption);
  out += "}\n";
  if (!label.empty()) out.append("\t\t\\label{").append(label).append("}\n");
}

// Cells as captions are: text prints as typed, LaTeX's special characters
// escaped as running text escapes them ("<" and ">" would otherwise print as
// "¡" and "¿"), its spans, citations, links and references as running text
// has them.
void appendCell(std::string& out, std::string_view cell, const InlineText& text) {
  // Most cells hold nothing to escape and no markup: copied as they are.
  // Cells are short: a look-up a byte, left at the first hit, beats the word scans.
  if (std::none_of(cell.begin(), cell.end(),
                   [](char c) { return ByteScan::kCellMarkup[static_cast<unsigned char>(c)] != 0; })) {
    out += cell;
    return;
  }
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
    if (kind == 'S') {
      // A number column is two: the whole part set right, the decimal
      // separator and the fraction left, so values align on the separator.
      numbers = true;
      out += "r@{}l";
    } else {
      out += kind;
    }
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

// The kinds of the columns, one per cell of the alignment row.
std::vector<char> columnKinds(const Body& b) {
  std::vector<char> kinds;
  if (!b.has_align) return kinds;
  for (size_t start = 0;;) {
    const size_t bar = b.align.find('|', start);
    kinds.push_back(Code::Tables::columnKind(b.align.substr(start, bar - start)));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return kinds;
}

// The kinds of every column: without an alignment row, one left column per
// header cell.
std::vector<char> kindsOf(const Body& b) {
  if (b.has_align) return columnKinds(b);
  return std::vector<char>(static_cast<size_t>(std::count(b.header.begin(), b.header.end(), '|')) + 1, 'l');
}

// What each column's cells ask of the line.
std::vector<Code::Tables::ColumnSize> columnSizes(const Body& b, size_t columns) {
  std::vector<Code::Tables::ColumnSize> sizes(columns);
  Code::Tables::measureRows(b.header, true, sizes);
  if (b.rows != 0) Code::Tables::measureRows(b.data, false, sizes);
  return sizes;
}

// The header cells, a number column's across both its halves.
void appendNumberHeader(std::string& out, std::string_view row, const std::vector<char>& kinds,
                        bool boxed, const InlineText& text) {
  size_t column = 0;
  for (size_t start = 0;; ++column) {
    const size_t bar = row.find('|', start);
    if (column > 0) out += " & ";
    const bool number = column < kinds.size() && kinds[column] == 'S';
    if (number) out += boxed ? (column == 0 ? "\\multicolumn{2}{|c|}{" : "\\multicolumn{2}{c|}{")
                             : "\\multicolumn{2}{c}{";
    out += "\\textbf{";
    appendCell(out, row.substr(start, bar - start), text);
    out += '}';
    if (number) out += '}';
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
}

// A cell of a number column as typed, cut before its decimal separator; a
// cell that is no number spans both halves.
void appendNumberCell(std::string& out, std::string_view cell, size_t column, bool boxed) {
  const Code::Tables::NumberParts parts = Code::Tables::numberParts(cell);
  if (!parts.number) {
    if (Text::trimmed(cell).empty()) {
      out += '&';
      return;
    }
    out += boxed ? (column == 0 ? "\\multicolumn{2}{|c|}{" : "\\multicolumn{2}{c|}{")
                 : "\\multicolumn{2}{c}{";
    Code::Logic::appendEscaped(out, Text::trimmed(cell));
    out += '}';
    return;
  }
  // Digits, signs, separators and group blanks: nothing to escape.
  out.append(parts.whole);
  out += '&';
  out.append(parts.fraction);
}

// The data rows of a table with number columns, cell by cell.
void appendNumberRows(std::string& out, std::string_view data, size_t n,
                      const std::vector<char>& kinds, bool boxed, const Endings& e,
                      const InlineText& text) {
  if (n == 0) return;
  out += "\t\t\t";
  size_t i = 0;
  for (size_t from = 0;;) {
    const size_t feed = data.find('\n', from);
    const std::string_view row = data.substr(from, feed - from);
    size_t column = 0;
    for (size_t start = 0;; ++column) {
      const size_t bar = row.find('|', start);
      if (column > 0) out += '&';
      const std::string_view cell = row.substr(start, bar - start);
      if (column < kinds.size() && kinds[column] == 'S')
        appendNumberCell(out, cell, column, boxed);
      else
        appendCell(out, cell, text);
      if (bar == std::string_view::npos) break;
      start = bar + 1;
    }
    if (feed == std::string_view::npos) break;
    out += e.next(i++, n);
    from = feed + 1;
  }
  out += e.last;
}

// The most a number column's cells add: "&" in a number, or a text cell
// across both halves ("\\multicolumn{2}{|c|}{...}"). Room that is reserved
// and never written costs no memory.
size_t numberRoom(const std::vector<char>& kinds, size_t rows) {
  return static_cast<size_t>(std::count(kinds.begin(), kinds.end(), 'S')) * (rows + 1) * 24;
}

// Both rule styles open and close the tabular with booktabs rules.
const char kRulesHead[] = "} \n\t\t\t\\toprule\n\t\t\t";
const char kRulesClose[] = "\t\t\t\\bottomrule\n\t\t\\end{tabular}\n";

// The whole float of a pipe table.
// text renders the caption, cells the cells (a CSV file's print as typed).
void appendPipeTable(std::string& out, std::string_view body, std::string_view caption,
                     std::string_view label, Style style, std::string_view color,
                     Code::TableNeeds& needs, const InlineText& text, const InlineText& cells) {
  const Body b = partsOf(body);
  const std::vector<char> kinds = kindsOf(b);
  const Code::Tables::Fit fit =
      Code::Tables::fitOf(kinds, columnSizes(b, kinds.size()), b.rows + 1, needs.area);
  const Code::Tables::FitFrame frame = Code::Tables::fitFrame(fit);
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
                      b.data.size() + b.data.size() / 16 + b.rows * e.longest() +
                      numberRoom(kinds, b.rows) + (fit.long_table ? 4 * b.header.size() : 0);
  if (out.capacity() - out.size() < size) {
    out.reserve(out.size() + size);
    Memory::preferHugePages(out.data(), out.capacity());
  }
  std::string long_header_end;
  bool numbers = false;
  const bool boxed = style == Style::kBoxed;
  const bool wraps = !fit.widths.empty();
  if (wraps) needs.array = true;
  if (fit.wide && !wraps && !fit.long_table) needs.adjustbox = true;
  if (fit.long_table) {
    // A long table is no float: it runs on over pages, its header repeated
    // on each, before a shade that the first data row takes.
    needs.longtable = true;
    out += "\n";
    out += frame.open;
    out += "\t\\begin{longtable}{";
    const size_t shade_at = header_end.find(" \\rowcolor");
    std::string ends(header_end.substr(0, shade_at));
    while (!ends.empty() && ends.back() == ' ') ends.pop_back();
    if (ends.empty() || ends.back() != '\n') ends += '\n';
    long_header_end = std::move(ends);
    close = style == Style::kBoxed ? "" : "\t\t\t\\bottomrule\n";
  } else {
    out += kBegin;
    out += kCentering;
    out += frame.open;
    out += "\t\t\\begin{tabular}{";
  }
  if (fit.wide || fit.long_table) {
    out += Code::Tables::fitColumns(kinds, fit, boxed);
    numbers = std::find(kinds.begin(), kinds.end(), 'S') != kinds.end();
  } else {
    appendColumns(out, b, boxed, numbers);
  }
  const auto header = [&] {
    if (numbers)
      appendNumberHeader(out, b.header, kinds, boxed, cells);
    else
      appendHeader(out, b.header, cells);
  };
  if (fit.long_table) {
    // The caption on top, so that it, the list of tables and a page
    // reference stand where the table starts; on the following pages the
    // header alone.
    out += "}\n";
    appendCaption(out, caption, label, text);
    const std::string_view rule = head.substr(2);  // after "} ", up to the header's indent
    out += "\t\t\\\\";
    out += rule.front() == '\n' ? rule : std::string(" ") + std::string(rule);
    header();
    out += long_header_end;
    out += "\t\t\\endfirsthead\n";
    out += rule.front() == '\n' ? rule.substr(1) : "\t\t\t" + std::string(rule);
    header();
    out += long_header_end;
    out += "\t\t\\endhead\n";
    const size_t shade_at = header_end.find(" \\rowcolor");
    if (shade_at != std::string_view::npos) out += "\t\t" + std::string(header_end.substr(shade_at + 1));
  } else {
    out += head;
    header();
    out += header_end;
  }
  if (numbers)
    appendNumberRows(out, b.data, b.rows, kinds, boxed, e, cells);
  else
    appendRows(out, b.data, b.rows, e, cells);
  out += close;
  if (fit.long_table) {
    out += "\t\\end{longtable}\n";
    out += frame.close;
    return;
  }
  if (fit.wide && !wraps) out += frame.close;
  appendCaption(out, caption, label, text);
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

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// The length of a group blank at v[i] (a blank, an apostrophe, a thin or
// narrow no-break space), 0 for none.
// Whether the three bytes of a character beyond ASCII start v at i: every
// cell of a number column is asked, so no call to compare.
bool threeAt(std::string_view v, size_t i, const char (&c)[4]) {
  return v.size() - i >= 3 && v[i] == c[0] && v[i + 1] == c[1] && v[i + 2] == c[2];
}

size_t groupBlank(std::string_view v, size_t i) {
  if (v[i] == ' ' || v[i] == '\'') return 1;
  if (v[i] != '\xe2') return 0;
  if (threeAt(v, i, "\xe2\x80\x89") || threeAt(v, i, "\xe2\x80\xaf")) return 3;
  return 0;
}

}  // namespace

NumberParts numberParts(std::string_view cell) {
  const std::string_view v = Text::trimmed(cell);
  NumberParts text{v, {}, false};
  size_t i = 0;
  if (threeAt(v, 0, "\xe2\x88\x92"))  // the minus sign
    i = 3;
  else if (!v.empty() && (v[0] == '-' || v[0] == '+'))
    i = 1;
  size_t digits = 0, commas = 0, points = 0;
  size_t last_comma = std::string_view::npos, last_point = std::string_view::npos;
  while (i < v.size()) {
    if (digit(v[i])) {
      ++digits;
      ++i;
    } else if (v[i] == ',') {
      ++commas;
      last_comma = i++;
    } else if (v[i] == '.') {
      ++points;
      last_point = i++;
    } else if (const size_t blank = groupBlank(v, i); blank != 0 && digits != 0) {
      i += blank;
    } else {
      break;
    }
  }
  const size_t mantissa_end = i;
  if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
    size_t j = i + 1;
    if (j < v.size() && (v[j] == '-' || v[j] == '+')) ++j;
    const size_t first = j;
    while (j < v.size() && digit(v[j])) ++j;
    if (j > first) i = j;
  }
  if (digits == 0 || i != v.size()) return text;
  // The decimal separator: the last of a comma and a point when both are
  // written, the only one of its kind otherwise; several of one kind alone
  // separate groups of an integer.
  size_t separator = std::string_view::npos;
  if (commas != 0 && points != 0) {
    separator = std::max(last_comma, last_point);
    if ((v[separator] == ',' ? commas : points) != 1) return text;
  } else if (commas == 1) {
    separator = last_comma;
  } else if (points == 1) {
    separator = last_point;
  }
  const size_t cut = separator != std::string_view::npos ? separator : mantissa_end;
  return {v.substr(0, cut), v.substr(cut), true};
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

namespace {

// Points at 10 pt of each byte that starts a character; 0 within one.
struct Widths {
  double of[256];
  constexpr Widths() : of() {
    for (int c = 0; c < 256; ++c)
      of[c] = (c & 0xC0) == 0x80   ? 0    // within a character
              : c == ' '           ? 3.3
              : c >= 'A' && c <= 'Z' ? 7.2
              : c >= 'a' && c <= 'z' ? 4.9
              : c == '%'           ? 8.3
                                   : 5.0;
  }
};
constexpr Widths kWidths;

double charWidth(unsigned char c) { return kWidths.of[c]; }

}  // namespace

double textWidth(std::string_view text) {
  double w = 0;
  for (const char ch : text) w += charWidth(static_cast<unsigned char>(ch));
  return w;
}

void measureCell(std::string_view cell, bool header, ColumnSize& size) {
  const double weight = header ? 1.1 : 1.0;  // bold
  // One pass for the cell and its words, each summed in order as textWidth
  // sums it: every table's cells are measured, so this is a hot path.
  double width = 0, word = 0;
  size_t word_bytes = 0;
  // A long word can be hyphenated about in the middle; a short word must fit
  // whole, and the estimate errs: some room to spare.
  const auto endWord = [&] {
    size.word = std::max(size.word, weight * word * (word_bytes >= 8 ? 0.6 : 1.25));
    word = 0;
    word_bytes = 0;
  };
  for (const char ch : cell) {
    const auto c = static_cast<unsigned char>(ch);
    const double w = charWidth(c);
    width += w;
    if (c == ' ') {
      endWord();
      size.wraps = true;  // a long header over short values wraps too
      continue;
    }
    word += w;
    ++word_bytes;
  }
  endWord();
  width *= weight;
  size.natural = std::max(size.natural, width);
  if (!header) size.text += width;
}

namespace {

// What a byte is to the walk over a table's rows.
enum ByteKind : unsigned char { kPlain, kBlankByte, kBar, kFeed };

struct RowBytes {
  ByteKind of[256];
  constexpr RowBytes() : of() {
    for (int c = 0; c < 256; ++c)
      of[c] = c == '|' ? kBar : c == '\n' ? kFeed : Text::isBlank(static_cast<char>(c)) ? kBlankByte : kPlain;
  }
};
constexpr RowBytes kRowBytes;

}  // namespace

void measureRows(std::string_view rows, bool header, std::vector<ColumnSize>& sizes) {
  if (sizes.empty()) return;
  // The sums are those of measureCell on the trimmed cell, added in the same
  // order: blanks inside a cell are added once the next letter shows they
  // are not its trailing ones, so that the fit, and the LaTeX, stay the same.
  const double weight = header ? 1.1 : 1.0;  // bold
  ColumnSize* size = sizes.data();
  ColumnSize* const last = size + sizes.size();
  double width = 0, word = 0;
  size_t word_bytes = 0;
  bool started = false;             // a byte other than a blank seen in the cell
  const char* blanks = nullptr;     // the blanks since its last such byte
  const auto endWord = [&] {
    size->word = std::max(size->word, weight * word * (word_bytes >= 8 ? 0.6 : 1.25));
    word = 0;
    word_bytes = 0;
  };
  const auto endCell = [&] {
    endWord();
    width *= weight;
    size->natural = std::max(size->natural, width);
    if (!header) size->text += width;
    width = 0;
    started = false;
    blanks = nullptr;
  };
  const char* p = rows.data();
  const char* const end = p + rows.size();
  while (p != end) {
    const auto c = static_cast<unsigned char>(*p);
    const ByteKind kind = kRowBytes.of[c];
    if (kind == kPlain) {
      for (; blanks != nullptr && blanks != p; ++blanks) {
        const double w = charWidth(static_cast<unsigned char>(*blanks));
        width += w;
        if (*blanks == ' ') {
          endWord();
          size->wraps = true;  // a long header over short values wraps too
        } else {
          word += w;
          ++word_bytes;
        }
      }
      blanks = nullptr;
      started = true;
      // The run of letters up to the next blank, bar or line feed.
      const char* const run = p;
      do {
        const double w = charWidth(static_cast<unsigned char>(*p));
        width += w;
        word += w;
        ++p;
      } while (p != end && kRowBytes.of[static_cast<unsigned char>(*p)] == kPlain);
      word_bytes += static_cast<size_t>(p - run);
      continue;
    }
    if (kind == kBlankByte) {
      if (started && blanks == nullptr) blanks = p;
    } else {
      endCell();
      if (kind == kFeed) {
        size = sizes.data();
      } else if (++size == last) {
        // The rest of the row has no column.
        const void* feed = std::memchr(p, '\n', static_cast<size_t>(end - p));
        if (feed == nullptr) return;
        p = static_cast<const char*>(feed);
        size = sizes.data();
      }
    }
    ++p;
  }
  endCell();
}

Fit fitOf(const std::vector<char>& kinds, const std::vector<ColumnSize>& sizes, size_t rows,
          const TextArea& area) {
  Fit fit;
  // A row is a line of the font and its rule; the caption takes two more.
  const double row = 12.4 * area.font * area.stretch;
  fit.long_table = static_cast<double>(rows + 2) * row > 0.9 * area.height;
  constexpr double kPad = 12.4;  // the column's space on both sides and its rule
  double total = 0;
  for (const ColumnSize& c : sizes) total += c.natural * area.font + kPad;
  fit.wide = total > area.width;
  if (!fit.wide) return fit;
  const auto wraps = [&](size_t c) { return c < kinds.size() && kinds[c] != 'S' && sizes[c].wraps; };
  bool any = false;
  for (size_t c = 0; c < sizes.size(); ++c) any = any || wraps(c);
  if (!any) {
    // Nothing wraps: a long table, which no box can scale, takes the
    // largest font in which its columns fit, with 3pt a side.
    static constexpr std::pair<double, const char*> kSmaller[] = {
        {0.85, "\\footnotesize"}, {0.8, "\\scriptsize"}, {0.7, "\\tiny"}};
    fit.font = "\\tiny";
    for (const auto& [f, font] : kSmaller) {
      double width = 0;
      for (const ColumnSize& c : sizes) width += f * c.natural * area.font + 6.4;
      if (width <= 0.96 * area.width) {
        fit.font = font;
        break;
      }
    }
    return fit;
  }
  // Wide tables get 4pt a side: the largest font whose words fit, in a line
  // a little narrower than the estimate's, which errs.
  constexpr double kNarrowPad = 8.4;
  const double line = 0.96 * area.width;
  // Latin Modern's smaller sizes are drawn wider: 9pt sets about 0.92 of
  // 10pt's width, 8pt 0.85.
  static constexpr std::pair<double, const char*> kFonts[] = {{1.0, ""}, {0.92, "\\small"}, {0.85, "\\footnotesize"}};
  double fixed = 0, least = 0, scale = 0.85;
  fit.font = "\\footnotesize";
  for (const auto& [f, font] : kFonts) {
    fixed = least = 0;
    for (size_t c = 0; c < sizes.size(); ++c) {
      fixed += kNarrowPad;
      if (wraps(c)) least += f * area.font * std::max(sizes[c].word, 10.0);
      else fixed += f * area.font * sizes[c].natural;
    }
    if (fixed + least <= line) {
      scale = f;
      fit.font = font;
      break;
    }
  }
  // Each wrapping column its widest word, then what is left in proportion
  // to what it lacks of its natural width.
  fit.widths.assign(sizes.size(), 0.0);
  const double left = std::max(0.0, line - fixed - least);
  double lack = 0;
  for (size_t c = 0; c < sizes.size(); ++c)
    if (wraps(c)) lack += std::max(0.0, scale * area.font * (sizes[c].natural - std::max(sizes[c].word, 10.0)));
  const double share = lack > 0 ? std::min(1.0, left / lack) : 0;
  for (size_t c = 0; c < sizes.size(); ++c) {
    if (!wraps(c)) continue;
    const double word = scale * area.font * std::max(sizes[c].word, 10.0);
    const double w = word + share * std::max(0.0, scale * area.font * sizes[c].natural - word);
    fit.widths[c] = w / area.width;
  }
  // Wrapped cells take more lines: the column with the most of them sets
  // the height, each cell half a line more for its last one, and the header.
  if (!fit.long_table) {
    double lines = static_cast<double>(rows);
    for (size_t c = 0; c < sizes.size(); ++c)
      if (fit.widths[c] > 0)
        lines = std::max(lines, scale * area.font * sizes[c].text / (fit.widths[c] * area.width) +
                                    0.5 * static_cast<double>(rows) + 1);
    fit.long_table = (lines + 2) * scale * row > 0.9 * area.height;
  }
  return fit;
}

std::string fitColumns(const std::vector<char>& kinds, const Fit& fit, bool boxed) {
  std::string cols = boxed ? "|" : "";
  for (size_t c = 0; c < kinds.size(); ++c) {
    const char k = kinds[c];
    if (k == 'S') {
      cols += "r@{}l";
    } else if (c < fit.widths.size() && fit.widths[c] > 0) {
      // \hspace{0pt} lets the first word hyphenate too. to_chars writes
      // what "%.3f" writes, without printf's parsing.
      char share[32];
      const auto written = std::to_chars(share, share + sizeof share, fit.widths[c],
                                         std::chars_format::fixed, 3);
      cols += ">{";
      cols += k == 'c' ? "\\centering" : k == 'r' ? "\\raggedleft" : "\\raggedright";
      cols += "\\arraybackslash\\hspace{0pt}}p{";
      cols.append(share, written.ptr);
      cols += "\\linewidth}";
    } else {
      cols += k;
    }
    if (boxed) cols += '|';
  }
  return cols;
}

FitFrame fitFrame(const Fit& fit) {
  FitFrame frame;
  if (!fit.wide) return frame;
  if (fit.widths.empty()) {
    // No column can wrap: a float is scaled down as far as the line needs;
    // a long table, which no box holds, is set smaller.
    if (fit.long_table) {
      frame.open = std::string("\t\\begingroup") + fit.font + "\\setlength{\\tabcolsep}{3pt}\n";
      frame.close = "\t\\endgroup\n";
    } else {
      frame.open = "\t\t\\begin{adjustbox}{max width=\\linewidth}\n";
      frame.close = "\t\t\\end{adjustbox}\n";
    }
    return frame;
  }
  const std::string font = *fit.font != '\0' ? std::string(fit.font) : std::string();
  if (fit.long_table) {
    frame.open = "\t\\begingroup" + font + "\\setlength{\\tabcolsep}{4pt}\n";
    frame.close = "\t\\endgroup\n";
  } else {
    frame.open = (font.empty() ? "" : "\t\t" + font + "\n") + "\t\t\\setlength{\\tabcolsep}{4pt}\n";
  }
  return frame;
}

TextArea textArea(const PageSetup& setup) {
  TextArea area;
  constexpr double kInch = 72.27;
  double paper_w = 8.5 * kInch, paper_h = 11 * kInch;
  if (setup.paper == "a4paper") paper_w = 597.51, paper_h = 845.04;
  else if (setup.paper == "a5paper") paper_w = 421.10, paper_h = 597.51;
  else if (setup.paper == "b5paper") paper_w = 500.76, paper_h = 711.32;
  else if (setup.paper == "legalpaper") paper_h = 14 * kInch;
  double base = 12, widest = 345;
  if (setup.fontsize == "11pt") area.font = 1.1, base = 13.6, widest = 360;
  if (setup.fontsize == "12pt") area.font = 1.2, base = 14.5, widest = 390;
  if (setup.spacing == "\\onehalfspacing") area.stretch = 1.25;
  else if (setup.spacing == "\\doublespacing") area.stretch = 1.667;
  else if (setup.spacing.rfind("\\setstretch{", 0) == 0) area.stretch = std::strtod(setup.spacing.c_str() + 12, nullptr);
  // The standard classes: lines of the page less 3.5in, at most `widest`
  // wide and 1in clear on each side.
  area.width = std::min(widest, paper_w - 2 * kInch);
  area.height = std::floor((paper_h - 3.5 * kInch) / base) * base;
  if (setup.margins.empty()) return area;
  // geometry's margins; a side not named keeps geometry's own share of the page.
  double sides[4] = {0.15 * paper_h, 0.15 * paper_h, 0.15 * paper_w, 0.15 * paper_w};
  const std::string& m = setup.margins;
  for (size_t from = 0; from < m.size();) {
    const size_t comma = std::min(m.find(',', from), m.size());
    const std::string item = m.substr(from, comma - from);
    from = comma + 1;
    const size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = item.substr(0, eq);
    char* unit = nullptr;
    double len = std::strtod(item.c_str() + eq + 1, &unit);
    const std::string u = unit;
    len *= u == "cm" ? 28.4528 : u == "mm" ? 2.84528 : u == "in" ? kInch : u == "bp" ? 1.00375
           : u == "pc" ? 12 : u == "em" ? 10 : u == "ex" ? 4.3 : 1;
    if (key == "margin") for (double& side : sides) side = len;
    else if (key == "top") sides[0] = len;
    else if (key == "bottom") sides[1] = len;
    else if (key == "left" || key == "inner") sides[2] = len;
    else if (key == "right" || key == "outer") sides[3] = len;
  }
  area.width = paper_w - sides[2] - sides[3];
  area.height = paper_h - sides[0] - sides[1];
  return area;
}

std::string csvText(std::string& text) {
  bool utf8 = true, controls = false;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      controls = controls || ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f);
      ++i;
      continue;
    }
    const size_t length = Text::decodeUtf8(text, i).length;
    utf8 = utf8 && length != 0;
    i += length != 0 ? length : 1;
  }
  std::string note;
  if (!utf8) {
    // Windows-1252's 0x80 to 0x9F; 0 where it has no character.
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char ch : text) {
      const unsigned char c = static_cast<unsigned char>(ch);
      char32_t code = c;
      if (c >= 0x80 && c < 0xA0) code = kHigh[c - 0x80] != 0 ? kHigh[c - 0x80] : U' ';
      if (code < 0x80) {
        out += static_cast<char>(code);
      } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
      }
    }
    text = std::move(out);
    note = "is not UTF-8: read as Windows-1252 (Latin-1); save it as UTF-8 to be sure";
  }
  if (controls) {
    for (char& c : text)
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) c = ' ';
    note += note.empty() ? "holds control characters: printed as blanks"
                         : "; its control characters are printed as blanks";
  }
  return note;
}

// The separator of a CSV file: a comma, or the semicolon of a spreadsheet
// saved where the comma is the decimal separator (a first line with
// semicolons and no comma, outside quotes).
char csvSeparator(std::string_view text) {
  bool quoted = false, comma = false, semicolon = false;
  for (const char c : text) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n') break;
    comma = comma || c == ',';
    semicolon = semicolon || c == ';';
  }
  return semicolon && !comma ? ';' : ',';
}

std::string csvBody(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a spreadsheet's byte-order mark
  const char separator = csvSeparator(text);
  std::vector<std::string> rows;
  size_t columns = 0;
  std::string row;
  size_t cells = 1;
  bool quoted = false, field_start = true;
  const auto endRow = [&] {
    if (!row.empty() || cells > 1) {
      columns = std::max(columns, cells);
      rows.push_back(std::move(row));
    }
    row.clear();
    cells = 1;
    field_start = true;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        row += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else if (c != '\r') {
        row += c == '\n' ? ' ' : c == '|' ? kCellBar : c;
      }
      continue;
    }
    if (c == '"' && field_start) {
      quoted = true;
      field_start = false;
    } else if (c == separator) {
      row += '|';
      ++cells;
      field_start = true;
    } else if (c == '\n') {
      endRow();
    } else if (c != '\r') {
      row += c == '|' ? kCellBar : c;
      field_start = false;
    }
  }
  endRow();
  if (rows.empty()) return std::string();
  std::string body = rows[0];
  // Short rows leave their last cells empty; a header shorter than the
  // widest row gets empty names.
  body.append(columns - 1 - static_cast<size_t>(std::count(rows[0].begin(), rows[0].end(), '|')), '|');
  body += '\n';
  for (size_t c = 0; c < columns; ++c) body += c == 0 ? ":-:" : "|:-:";
  for (size_t r = 1; r < rows.size(); ++r) {
    body += '\n';
    body += rows[r];
  }
  return body;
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
std::string csvTable(const std::string& file_name, std::string_view caption,
                     std::string_view label, Style style, const std::string& color,
                     const InlineText& text) {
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
  appendCaption(out, caption, label, text);
  out += kEnd;
  return out;
}

}  // namespace

namespace Code {

void appendTable(std::string& out, std::string_view header, std::string_view body,
                 TableNeeds& needs, const InlineText& text, std::string_view label) {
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
    std::string name(body);
    Logic::noSpacesStr(name);  // what is left is the file name
    // Read here, its cells print as typed; a file not found yet is left to
    // LaTeX, which reads it with pgfplotstable.
    std::string file;
    needs.notes.clear();
    if (needs.read_csv && needs.read_csv(name, file)) {
      const std::string note = Tables::csvText(file);
      if (!note.empty()) needs.notes.push_back("the CSV file " + name + " " + note);
      const std::string rows = Tables::csvBody(file);
      const size_t from = out.size();
      // Its cells print as typed: a "$" in a spreadsheet is no math.
      const InlineText typed = [](std::string& to, std::string_view cell) {
        Logic::appendEscaped(to, cell);
      };
      appendPipeTable(out, rows, fields.caption, label, style, color, needs, text, typed);
      if (rows.find(Tables::kCellBar) == std::string::npos) return;
      std::string table;
      for (size_t i = from; i < out.size(); ++i)
        if (out[i] == Tables::kCellBar) table += "\\textbar{}";
        else table += out[i];
      out.replace(from, std::string::npos, table);
      return;
    }
    needs.pgfplotstable = true;
    out += csvTable(name, fields.caption, label, style, std::string(color), text);
  } else {
    appendPipeTable(out, body, fields.caption, label, style, color, needs, text, text);
  }
}

}  // namespace Code
