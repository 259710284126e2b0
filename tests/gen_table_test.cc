#include "gen_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "gen_latex.h"
#include "lexer_markup.h"
#include "test_util.h"
#include "text.h"

namespace {

using testing_util::compile;
using testing_util::head;

// What a table asked for, as one word per package.
std::string flags(const Code::TableNeeds& needs) {
  std::string out;
  if (needs.booktabs) out += "booktabs ";
  if (needs.xcolor) out += "xcolor ";
  if (needs.colortbl) out += "colortbl ";
  if (needs.pgfplotstable) out += "pgfplotstable ";
  return out;
}

// Captions and cells as the renderer has them: running text.
void inlineText(std::string& out, std::string_view text) {
  Markup::appendSpans(testing_util::registry(), text, 1, out);
}

// A table block's LaTeX and what it asked for.
std::string table(const std::string& header, const std::string& body,
                  Code::TableNeeds* needs = nullptr) {
  Code::TableNeeds own;
  std::string out;
  Code::appendTable(out, header, body, needs != nullptr ? *needs : own, inlineText);
  return out;
}

// The column specification of a table whose alignment row is row.
std::string columns(const std::string& style, const std::string& row, Code::TableNeeds& needs) {
  const std::string text = table("C;" + style, "\nA\n" + row + "\n", &needs);
  const size_t open = text.find("{tabular}{") + 10;
  return text.substr(open, text.find("} ", open) - open);
}

// The data-row lines of a styled table: after the header line, before \bottomrule.
std::string dataLines(const std::string& table) {
  // A long table's rows follow the header of its following pages.
  const size_t endhead = table.find("\\endhead\n");
  const size_t header = endhead != std::string::npos ? endhead : table.find("\\textbf{");
  size_t start = table.find('\n', header) + 1;
  // The shade of the first row, on a line of its own.
  while (table.compare(start, 3, "\t\t\\") == 0) start = table.find('\n', start) + 1;
  return table.substr(start, table.find("\t\t\t\\bottomrule") - start);
}

// The pieces of text between each sep, empty ones kept.
std::vector<std::string> splitOn(const std::string& text, char sep) {
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == sep)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

TEST(Tables, ColorNames) {
  const char* const names[] = {"black", "blue",   "brown",     "cyan",   "darkgray",
                               "gray",  "green",  "lightgray", "lime",   "magenta",
                               "olive", "orange", "pink",      "purple", "red",
                               "teal",  "violet", "white",     "yellow"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(name, Code::Tables::getColorTable(std::string("style1-") + name));
  }
  struct Case {
    std::string style, want;
  };
  const Case cases[] = {
      {"style1-Blue", "undefined"},
      {"style1-blue ", "undefined"},
      {"style1-light-gray", "undefined"},
      {"style2-lightgray", "lightgray"},
      {"style1", "undefined"},
      {"style1-", "undefined"},
      {"-red", "red"},
      {"x-y-red", "undefined"},
      {"style1-red csv", "undefined"},
      {"", "undefined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    EXPECT_EQ(c.want, Code::Tables::getColorTable(c.style));
  }
}

TEST(Tables, SplitRows) {
  using Rows = std::vector<std::string>;
  struct Case {
    std::string body;
    Rows want;
  };
  const Case cases[] = {
      {"\nA|B\n:-|-:\nx|y\n", {"A|B", ":-|-:", "x|y"}},
      // Rows on the brace lines are kept; blanks there are not rows.
      {"A|B\n:-|-:\nx|y\n", {"A|B", ":-|-:", "x|y"}},
      {"\nA|B\n:-|-:\n  x|y", {"A|B", ":-|-:", "  x|y"}},
      {" \t\nA|B\n:-|-:\n\t ", {"A|B", ":-|-:"}},
      {"A|B", {"A|B"}},
      // An empty line inside the body is a row like any other.
      {"\nA|B\n\n:-|-:\n", {"A|B", "", ":-|-:"}},
      {"", {}},
      {"\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.body));
    EXPECT_EQ(c.want, Code::Tables::splitRows(c.body));
  }
}

TEST(Tables, ColumnFormat) {
  Code::TableNeeds needs;
  EXPECT_EQ("|l|r|c|c|l|l|", columns("", ":---|---:|:---:|:|:--- |", needs));
  EXPECT_EQ("lrccll", columns("style1", ":---|---:|:---:|:|:--- |", needs));
  // A number column, first "<" and last ">", is two: the whole part and the
  // separator with the fraction.
  EXPECT_EQ("|l|l|r@{}l|r@{}l|", columns("", "<|>|<>|< - >", needs));
  EXPECT_EQ("r@{}l", columns("style1", "<->", needs));
  EXPECT_EQ("booktabs ", flags(needs));  // the style's: numbers need no package
}

TEST(Tables, NumberCellsAsTyped) {
  struct Case {
    const char* cell;
    const char* latex;  // the cell in the row
  };
  const Case cases[] = {
      {"0,0062", "0&,0062"},          {"0,000035", "0&,000035"},
      {"517,401", "517&,401"},        {"2.41", "2&.41"},
      {"0", "0&"},                    {"100", "100&"},
      {"1000", "1000&"},              {"1,234,567", "1,234,567&"},
      {"1.234.567,89", "1.234.567&,89"}, {"1,234.5", "1,234&.5"},
      {"12 345,6", "12 345&,6"},      {"\xe2\x88\x92" "0,094", "\xe2\x88\x92" "0&,094"},
      {"-3.5e-4", "-3&.5e-4"},        {"6e23", "6&e23"},
      {" 42 ", "42&"},                {",5", "&,5"},
      // No number: text over both halves; an empty cell stays empty.
      {"n/a", "\\multicolumn{2}{c}{n/a}"}, {"12%", "\\multicolumn{2}{c}{12\\%}"},
      {"1,2,3.4,5", "\\multicolumn{2}{c}{1,2,3.4,5}"}, {"-", "\\multicolumn{2}{c}{-}"},
      {"", "&"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    const std::string t = table("C;style1", std::string("\nName|Value\n:-|<->\nx|") + c.cell + "\n");
    EXPECT_NE(std::string::npos, t.find(std::string("\t\t\tx&") + c.latex + " \\\\ \n")) << t;
  }
  // The header spans both halves; in a boxed table with its bars.
  EXPECT_EQ(
      "\n\t\\begin{table}[h!]\n\t\t\\centering\n\t\t\\begin{tabular}{|r@{}l|l|r@{}l|} \\hline\n"
      "\t\t\t\\multicolumn{2}{|c|}{\\textbf{N}} & \\textbf{Name} & \\multicolumn{2}{c|}{\\textbf{V\\_1}}"
      " \\\\ \\hline\n"
      "\t\t\t1&&a\\_b&2&,5 \\\\ \\hline\n"
      "\t\t\t\\multicolumn{2}{|c|}{--}&c&3& \\\\ \\hline\n"
      "\t\t\\end{tabular}\n\t\t\\caption{C}\n\t\\end{table}\n",
      table("C", "\nN|Name|V_1\n<>|:-|<>\n1|a_b|2,5\n--|c|3\n"));
}

TEST(Tables, HeaderChoosesTheStyle) {
  struct Case {
    std::string header;
    std::string same_as;   // the header of the same table
    std::string fragment;  // what shows the style
    std::string flags;
  };
  const Case cases[] = {
      {"Cap", "Cap", "{|l|r|} \\hline", ""},
      {"Cap;style1", "Cap;style1", "\t\t\t\\toprule\n", "booktabs "},
      {"Cap;style1-blue", "Cap;style1-blue", "\\rowcolor{blue!30}", "booktabs xcolor colortbl "},
      {"Cap;style2", "Cap;style2", "x&y \\\\ \\midrule", "booktabs "},
      {"Cap;style2-orange", "Cap;style2-orange", "\\rowcolor{orange!10}", "booktabs xcolor colortbl "},
      {"Cap;style2 style1", "Cap;style1", "\\toprule", "booktabs "},
      {"Cap;style1-Blue", "Cap;style1", "\\toprule", "booktabs "},
      // A colour without a style, and the caption field, are not looked at.
      {"Cap;-red", "Cap", "\\hline", ""},
      {"csv;Cap", "csv", "\\hline", ""},
      {"Cap;csv", "Cap;csv", "\\pgfplotstabletypeset[", "pgfplotstable "},
      {"Cap;;csv", "Cap;csv", "\\pgfplotstabletypeset[", "pgfplotstable "},
      {"Cap;-red;csv", "Cap;csv", "\\pgfplotstabletypeset[", "pgfplotstable "},
      {"Cap;style1;csv", "Cap;style1;csv", "every head row/.style={before row=\\toprule",
       "booktabs pgfplotstable "},
      {"Cap;style1-red csv", "Cap;style1;csv", "\\toprule", "booktabs pgfplotstable "},
      {"Cap;style1-teal;csv", "Cap;style1-teal;csv", "teal", "booktabs xcolor colortbl pgfplotstable "},
      {"Cap;style2;csv", "Cap;style2;csv", "every last row/.style={before row=\\midrule",
       "booktabs pgfplotstable "},
      {"Cap;style2-red;csv", "Cap;style2-red;csv", "\\rowcolor{red!30} \\toprule",
       "booktabs xcolor colortbl pgfplotstable "},
  };
  const std::string kBody = "\nA|B\n:-|-:\nx|y\nz|w\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    Code::TableNeeds needs;
    const std::string got = table(c.header, kBody, &needs);
    EXPECT_EQ(c.flags, flags(needs));
    EXPECT_EQ(table(c.same_as, kBody), got);
    EXPECT_NE(std::string::npos, got.find(c.fragment)) << got;
  }
  // A CSV body loses every blank: it is the file name.
  EXPECT_NE(std::string::npos, table("Cap;csv", "\n  data/ my\tfile.csv \n").find("]{data/myfile.csv}\n"));
}

// Appended to a text, a table is the same text: quotes in it look only at
// what the table wrote before them.
TEST(Tables, AppendedTable) {
  for (const std::string& header : {std::string("\"Cap\";style1-red"), std::string("Cap;csv")}) {
    SCOPED_TRACE(header);
    const std::string body = "\n\"A\"|B\n-|-\n\"x\"|\"y\"\nz|w\n";
    const std::string alone = table(header, body);
    std::string out = "text \"";
    Code::TableNeeds needs;
    Code::appendTable(out, header, body, needs, inlineText);
    EXPECT_EQ("text \"" + alone, out);
  }
  resetGlobalState();
}

TEST(Tables, PlainTableText) {
  struct Case {
    std::string body, want;
  };
  const std::string kOpen = "\n\t\\begin{table}[h!]\n\t\t\\centering\n\t\t\\begin{tabular}{";
  const std::string kClose = "\t\t\\end{tabular}\n\t\t\\caption{Ages}\n\t\\end{table}\n";
  const Case cases[] = {
      {"\nName|Age\n:--|--:\nAnn|31\nBob|27\n",
       kOpen + "|l|r|} \\hline\n\t\t\t\\textbf{Name} & \\textbf{Age} \\\\ \\hline\n" +
           "\t\t\tAnn&31 \\\\ \\hline\n\t\t\tBob&27 \\\\ \\hline\n" + kClose},
      // Outer bars make empty outer cells; blanks stay in the cells.
      {"\n|a | b|\n|-|-|\n|1|2|\n",
       kOpen + "|l|l|l|l|} \\hline\n\t\t\t\\textbf{} & \\textbf{a } & \\textbf{ b} & \\textbf{}" +
           " \\\\ \\hline\n\t\t\t&1&2& \\\\ \\hline\n" + kClose},
      // Header and alignment only: no data row.
      {"\nA|B\n-|-\n",
       kOpen + "|l|l|} \\hline\n\t\t\t\\textbf{A} & \\textbf{B} \\\\ \\hline\n" + kClose},
      // No alignment row: left columns, one per header cell.
      {"\nA|B|C\n",
       kOpen + "|l|l|l|} \\hline\n\t\t\t\\textbf{A} & \\textbf{B} & \\textbf{C} \\\\ \\hline\n" +
           kClose},
      // No row at all: one empty header cell.
      {"", kOpen + "|l|} \\hline\n\t\t\t\\textbf{} \\\\ \\hline\n" + kClose},
      // Rows on the brace lines; an empty line between rows is an empty row.
      {"A|B\n-|-\nx|y\n\nz|w",
       kOpen + "|l|l|} \\hline\n\t\t\t\\textbf{A} & \\textbf{B} \\\\ \\hline\n" +
           "\t\t\tx&y \\\\ \\hline\n\t\t\t \\\\ \\hline\n\t\t\tz&w \\\\ \\hline\n" + kClose},
      // Blanks before "}" are no row, blanks inside a row stay.
      {" \nA\n-\n x \n\t ",
       kOpen + "|l|} \\hline\n\t\t\t\\textbf{A} \\\\ \\hline\n\t\t\t x  \\\\ \\hline\n" +
           kClose},
      // "<" and ">" in cells are printed as such; in the alignment row they still mark numbers.
      {"\nx<y|a>b\n<->|-\n1<2|3>2\n",
       kOpen + "|r@{}l|l|} \\hline\n\t\t\t\\multicolumn{2}{|c|}{\\textbf{x\\textless{}y}} & "
           "\\textbf{a\\textgreater{}b} \\\\ \\hline\n"
           "\t\t\t\\multicolumn{2}{|c|}{1\\textless{}2}&3\\textgreater{}2 \\\\ \\hline\n" + kClose},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.body));
    std::string header = "Ages";
    std::string body = c.body;
    EXPECT_EQ(c.want, table(header, body));
  }
  resetGlobalState();
}

TEST(Tables, StyledRowEndings) {
  struct Case {
    std::string style, body, want;
  };
  const std::string k1 = "\nH|I\n-|-\na|1\n";
  const std::string k2 = k1 + "b|2\n";
  const std::string k4 = k2 + "c|3\nd|4\n";
  const Case cases[] = {
      {"style1", k2, "\t\t\ta&1 \\\\ \n\t\t\tb&2 \\\\ \n"},
      {"style1-green", k1, "\t\t\ta&1 \\\\ \n"},
      {"style1-green", k4,
       "\t\t\ta&1 \\\\ \\rowcolor{green!30}\n\t\t\tb&2 \\\\ \\rowcolor{green!10}\n"
       "\t\t\tc&3 \\\\ \\rowcolor{green!30}\n\t\t\td&4 \\\\ \n"},
      {"style2", k1, "\t\t\ta&1 \\\\ \n"},
      {"style2", k2, "\t\t\ta&1 \\\\ \\midrule\n\t\t\tb&2 \\\\ \n"},
      {"style2-red", k1, "\t\t\ta&1 \\\\ \n"},
      {"style2-red", k4,
       "\t\t\ta&1 \\\\ \n\t\t\tb&2 \\\\ \n\t\t\tc&3 \\\\ \\midrule \\rowcolor{red!10}\n"
       "\t\t\td&4 \\\\ \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style + testing::PrintToString(c.body));
    std::string header = "Cap;" + c.style;
    std::string body = c.body;
    EXPECT_EQ(c.want, dataLines(table(header, body)));
  }
  resetGlobalState();
}

// Every character of a data row is escaped as in running text, whichever
// way the row is copied: a row on its own and one after a block of plain rows.
TEST(Tables, DataRowCharacters) {
  resetGlobalState();
  const std::string plain(5000, 'p');  // more than one block of rows
  for (int c = 1; c < 256; ++c) {
    if (c == '\n' || c == '|') continue;
    const std::string cell = std::string("x") + static_cast<char>(c) + "y";
    SCOPED_TRACE(testing::PrintToString(cell));
    const std::string want = "\t\t\t" + Code::Logic::escaped(cell) + "&z \\\\ \n";
    for (const std::string& before : {std::string(), plain + "\n"}) {
      std::string header = "Cap;style1";
      std::string body = "\nH|I\n-|-\n" + before + cell + "|z\n";
      EXPECT_EQ((before.empty() ? "" : "\t\t\t" + plain + " \\\\ \n") + want,
                dataLines(table(header, body)));
    }
  }
  resetGlobalState();
}

// Long tables: rows that cross the blocks rows are copied in, escaped
// characters in some blocks only, quotes that look at the text before them,
// and the alternate shading counted through it all.
TEST(Tables, LongTables) {
  // The row as running text would print it, bars as "&".
  const auto row = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '|')
        out += '&';
      else
        Markup::appendEscaped(out, c);
    }
    return out;
  };
  std::vector<std::string> rows;
  for (int i = 0; i < 900; ++i) {
    std::string r = "cell " + std::to_string(i) + "|" + std::string(i % 37, 'w') + "|end";
    if (i % 97 == 5) r += "|50% & \"more\" ~x";
    if (i % 131 == 7) r = "\"quoted\"|" + r;
    if (i == 400) r = std::string(9000, 'l') + "|" + r;  // longer than a block
    rows.push_back(r);
  }
  struct Case {
    std::string style;
    std::function<std::string(size_t i, size_t n)> ending;
  };
  const Case cases[] = {
      {"style1-green",
       [](size_t i, size_t n) {
         if (i + 1 == n) return std::string(" \\\\ \n");
         return std::string(i % 2 == 0 ? " \\\\ \\rowcolor{green!30}\n"
                                       : " \\\\ \\rowcolor{green!10}\n");
       }},
      {"style2-red",
       [](size_t i, size_t n) {
         return std::string(i + 2 == n ? " \\\\ \\midrule \\rowcolor{red!10}\n" : " \\\\ \n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    std::string header = "Cap;" + c.style;
    std::string body = "\nH|I|J\n-|-|-\n";
    std::string want;
    for (size_t i = 0; i < rows.size(); ++i) {
      body += rows[i] + "\n";
      want += "\t\t\t" + row(rows[i]) + c.ending(i, rows.size());
    }
    EXPECT_EQ(want, dataLines(table(header, body)));
  }
  resetGlobalState();
}

TEST(Tables, StyledTableText) {
  struct Case {
    std::string header, body, want;
  };
  const std::string kOpen = "\n\t\\begin{table}[h!]\n\t\t\\centering\n\t\t\\begin{tabular}{";
  const std::string kClose =
      "\t\t\t\\bottomrule\n\t\t\\end{tabular}\n\t\t\\caption{Cap}\n\t\\end{table}\n";
  const Case cases[] = {
      {"Cap;style2-teal", "\nName|Value\n:-|-:\na|1\nb|2\nc|3\n",
       kOpen + "lr} \n\t\t\t\\toprule \\rowcolor{teal!30}\n\t\t\t" +
           "\\textbf{Name} & \\textbf{Value} \\\\ \\midrule \n" +
           "\t\t\ta&1 \\\\ \n\t\t\tb&2 \\\\ \\midrule \\rowcolor{teal!10}\n\t\t\tc&3 \\\\ \n" +
           kClose},
      {"Cap;style1-blue", "\nA|B\n:-:|<->\nx|1\n",
       kOpen + "cr@{}l} \n\t\t\t\\toprule\n\t\t\t" +
           "\\textbf{A} & \\multicolumn{2}{c}{\\textbf{B}} \\\\ \\midrule \\rowcolor{blue!10}\n" +
           "\t\t\tx&1& \\\\ \n" +
           kClose},
      {"Cap;style2", "\nA|B\n",
       kOpen + "ll} \n\t\t\t\\toprule\n\t\t\t" + "\\textbf{A} & \\textbf{B} \\\\ \\midrule\n" +
           kClose},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    std::string header = c.header;
    std::string body = c.body;
    EXPECT_EQ(c.want, table(header, body));
  }
  resetGlobalState();
}

TEST(Tables, PackageRequests) {
  // Number columns need no package; booktabs, xcolor, colortbl in this
  // order; a later plain table repeats nothing.
  const std::string doc =
      compile("![A]{\nx|y\n<->|-\n1|2\n}\n![B;style1-red]{\nx\n<->\n1\n}\n![C]{\nx\n-\n1\n}\n");
  EXPECT_EQ(
      "\\documentclass{article}\n\n\\usepackage{booktabs}\n"
      "\\usepackage{xcolor}\n\\usepackage{colortbl}\n\n",
      head(doc));
  resetGlobalState();
}

}  // namespace

// A table longer than the page runs on under its repeated header; one wider
// than the line wraps its text columns or, numbers only, is scaled down.
// The walk over whole rows gives every column the sizes that measuring its
// cells one by one, trimmed, gives: the same sums in the same order, so the
// fit and its widths do not move by a bit.
TEST(Tables, RowsMeasuredAsTheirCells) {
  const struct {
    const char* what;
    std::string rows;
    bool header;
    size_t columns;
  } cases[] = {
      {"one cell", "Alpha", false, 1},
      {"blanks around and inside cells", "  a b  |\tcd\t e\v|  ", false, 3},
      {"a blank run between words", "ab   \t  cd|x", false, 2},
      {"rows of fewer cells than columns", "a|b\nc\n\nd|e|f", false, 3},
      {"cells beyond the last column", "a|b|c|d\ne|f|g", false, 2},
      {"a long word and a short one", "Donaudampfschifffahrt ab|x", false, 2},
      {"letters beyond ASCII and specials", "Größe % & Maß|ñandú|50 %", false, 3},
      {"the header, bold", "Name|Größere Spalte|N", true, 3},
      {"empty rows and cells", "\n|\n||\n", false, 3},
      {"a blank cell last", "a|   ", false, 2},
  };
  for (const auto& c : cases) {
    std::vector<Code::Tables::ColumnSize> walked(c.columns), each(c.columns);
    Code::Tables::measureRows(c.rows, c.header, walked);
    for (const std::string& row : splitOn(c.rows, '\n')) {
      const std::vector<std::string> cells = splitOn(row, '|');
      for (size_t i = 0; i < cells.size() && i < c.columns; ++i)
        Code::Tables::measureCell(Text::trimmed(cells[i]), c.header, each[i]);
    }
    for (size_t i = 0; i < c.columns; ++i) {
      EXPECT_EQ(walked[i].natural, each[i].natural) << c.what << ", column " << i;
      EXPECT_EQ(walked[i].word, each[i].word) << c.what << ", column " << i;
      EXPECT_EQ(walked[i].text, each[i].text) << c.what << ", column " << i;
      EXPECT_EQ(walked[i].wraps, each[i].wraps) << c.what << ", column " << i;
    }
  }
}

TEST(Tables, LongAndWideTablesFitThePage) {
  struct Case {
    const char* what;
    std::string header, body, want;
    bool longtable, adjustbox, array;
  };
  Code::TextArea small;  // a page of a few rows, a line of a few words
  small.width = 120;
  small.height = 60;
  Code::TextArea narrow;
  narrow.width = 120;
  const Case cases[] = {
      {"long, boxed, a number column", "Cap", "\nA|B\n:-|<->\nx|1,5\ny|20\nz|3\nw|4\n",
       "\n\t\\begin{longtable}{|l|r@{}l|}\n\t\t\\caption{Cap}\n\t\t\\\\ \\hline\n"
       "\t\t\t\\textbf{A} & \\multicolumn{2}{c|}{\\textbf{B}} \\\\ \\hline\n"
       "\t\t\\endfirsthead\n\t\t\t\\hline\n"
       "\t\t\t\\textbf{A} & \\multicolumn{2}{c|}{\\textbf{B}} \\\\ \\hline\n"
       "\t\t\\endhead\n"
       "\t\t\tx&1&,5 \\\\ \\hline\n\t\t\ty&20& \\\\ \\hline\n\t\t\tz&3& \\\\ \\hline\n\t\t\tw&4& \\\\ \\hline\n"
       "\t\\end{longtable}\n",
       true, false, false},
      // The caption on top; the first data row's shade follows the header
      // of the following pages.
      {"long, shaded", "Cap;style1-blue", "\nA|B\n:-|:-:\nx|1\ny|2\nz|3\nw|4\n",
       "\n\t\\begin{longtable}{lc}\n\t\t\\caption{Cap}\n\t\t\\\\\n\t\t\t\\toprule\n"
       "\t\t\t\\textbf{A} & \\textbf{B} \\\\ \\midrule\n"
       "\t\t\\endfirsthead\n\t\t\t\\toprule\n"
       "\t\t\t\\textbf{A} & \\textbf{B} \\\\ \\midrule\n"
       "\t\t\\endhead\n\t\t\\rowcolor{blue!10}\n"
       "\t\t\tx&1 \\\\ \\rowcolor{blue!30}\n\t\t\ty&2 \\\\ \\rowcolor{blue!10}\n"
       "\t\t\tz&3 \\\\ \\rowcolor{blue!30}\n\t\t\tw&4 \\\\ \n"
       "\t\t\t\\bottomrule\n\t\\end{longtable}\n",
       true, false, false},
      {"wide text", "Cap;style2", "\nName|Note\n-|-\nalpha beta gamma|delta epsilon zeta eta\nx|y\n",
       "\n\t\\begin{table}[h!]\n\t\t\\centering\n\t\t\\setlength{\\tabcolsep}{4pt}\n"
       "\t\t\\begin{tabular}{>{\\raggedright\\arraybackslash\\hspace{0pt}}p{0.344\\linewidth}"
       ">{\\raggedright\\arraybackslash\\hspace{0pt}}p{0.476\\linewidth}} \n"
       "\t\t\t\\toprule\n\t\t\t\\textbf{Name} & \\textbf{Note} \\\\ \\midrule\n"
       "\t\t\talpha beta gamma&delta epsilon zeta eta \\\\ \\midrule\n\t\t\tx&y \\\\ \n"
       "\t\t\t\\bottomrule\n\t\t\\end{tabular}\n\t\t\\caption{Cap}\n\t\\end{table}\n",
       false, false, true},
      {"wide numbers", "Cap", "\nA|B|C\n<->|<->|<->\n123456789|123456789|123456789\n",
       "\n\t\\begin{table}[h!]\n\t\t\\centering\n\t\t\\begin{adjustbox}{max width=\\linewidth}\n"
       "\t\t\\begin{tabular}{|r@{}l|r@{}l|r@{}l|} \\hline\n"
       "\t\t\t\\multicolumn{2}{|c|}{\\textbf{A}} & \\multicolumn{2}{c|}{\\textbf{B}} & "
       "\\multicolumn{2}{c|}{\\textbf{C}} \\\\ \\hline\n"
       "\t\t\t123456789&&123456789&&123456789& \\\\ \\hline\n"
       "\t\t\\end{tabular}\n\t\t\\end{adjustbox}\n\t\t\\caption{Cap}\n\t\\end{table}\n",
       false, true, false},
      // Long and wide: the text columns share what the numbers leave.
      {"long and wide", "Cap;style1",
       "\nName|Note|N\n-|-|<->\nalpha beta gamma delta|epsilon zeta eta theta|1,25\nx|y|2\nx|y|2\nx|y|2\n",
       "\n\t\\begingroup\\small\\setlength{\\tabcolsep}{4pt}\n"
       "\t\\begin{longtable}{>{\\raggedright\\arraybackslash\\hspace{0pt}}p{0.253\\linewidth}"
       ">{\\raggedright\\arraybackslash\\hspace{0pt}}p{0.344\\linewidth}r@{}l}\n"
       "\t\t\\caption{Cap}\n\t\t\\\\\n\t\t\t\\toprule\n"
       "\t\t\t\\textbf{Name} & \\textbf{Note} & \\multicolumn{2}{c}{\\textbf{N}} \\\\ \\midrule\n"
       "\t\t\\endfirsthead\n\t\t\t\\toprule\n"
       "\t\t\t\\textbf{Name} & \\textbf{Note} & \\multicolumn{2}{c}{\\textbf{N}} \\\\ \\midrule\n"
       "\t\t\\endhead\n"
       "\t\t\talpha beta gamma delta&epsilon zeta eta theta&1&,25 \\\\ \n"
       "\t\t\tx&y&2& \\\\ \n\t\t\tx&y&2& \\\\ \n\t\t\tx&y&2& \\\\ \n"
       "\t\t\t\\bottomrule\n\t\\end{longtable}\n\t\\endgroup\n",
       true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Code::TableNeeds needs;
    needs.area = c.longtable ? small : narrow;
    EXPECT_EQ(c.want, table(c.header, c.body, &needs));
    EXPECT_EQ(c.longtable, needs.longtable);
    EXPECT_EQ(c.adjustbox, needs.adjustbox);
    EXPECT_EQ(c.array, needs.array);
  }
  // Ten rows fit a page, but not once their cells wrap to many lines each.
  std::string rows = "\nName|Note\n-|-\n";
  for (int i = 0; i < 10; ++i) {
    rows += "row " + std::to_string(i) + "|";
    for (int w = 0; w < 40; ++w) rows += "word ";
    rows += "\n";
  }
  Code::TableNeeds wrapped;
  wrapped.area = narrow;
  EXPECT_EQ(0u, table("Cap", rows, &wrapped).find("\n\t\\begingroup"));
  EXPECT_TRUE(wrapped.longtable && wrapped.array);
  std::string short_rows = "\nName|Note\n-|-\n";
  for (int i = 0; i < 10; ++i) short_rows += "row " + std::to_string(i) + "|a word\n";
  Code::TableNeeds one_line;
  one_line.area = narrow;
  table("Cap", short_rows, &one_line);
  EXPECT_FALSE(one_line.longtable);
  // What fits keeps its tabular, whatever the page.
  Code::TableNeeds roomy;
  const std::string fits = table("Cap", "\nA|B\n-|-\nx|y\n", &roomy);
  EXPECT_NE(std::string::npos, fits.find("\\begin{tabular}{|l|l|}"));
  EXPECT_FALSE(roomy.longtable || roomy.adjustbox || roomy.array);
}

TEST(Tables, TextAreaOfThePageSetUp) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> params;
    double width, height, font, stretch;
  };
  const Case cases[] = {
      {{}, 345, 540, 1, 1},
      {{{"paper", "a4"}}, 345, 588, 1, 1},
      {{{"paper", "a5"}}, 276.56, 336, 1, 1},
      {{{"fontsize", "12pt"}, {"linespacing", "double"}}, 390, 536.5, 1.2, 1.667},
      {{{"paper", "a4"}, {"margins", "top=3cm, left=3cm, bottom=2cm, right=2cm"}, {"linespacing", "onehalf"}},
       455.25, 702.78, 1, 1.25},
      {{{"margins", "1in"}, {"linespacing", "1,3"}}, 469.755, 650.43, 1, 1.3},
  };
  for (const Case& c : cases) {
    Code::PageSetup setup;
    for (const auto& [name, value] : c.params) ASSERT_TRUE(Code::pageSetupParam(name, value, setup)) << name;
    const Code::TextArea area = Code::Tables::textArea(setup);
    SCOPED_TRACE(c.width);
    EXPECT_NEAR(c.width, area.width, 0.1);
    EXPECT_NEAR(c.height, area.height, 0.1);
    EXPECT_NEAR(c.font, area.font, 0.001);
    EXPECT_NEAR(c.stretch, area.stretch, 0.001);
  }
}

TEST(Tables, MarkdownTablesFitThePageToo) {
  std::string rows;
  for (int i = 0; i < 30; ++i) rows += "| row " + std::to_string(i) + " | " + std::to_string(i) + " |\n";
  const std::string long_doc =
      compile("!--\npaper: a5\n--!\n| A | B |\n|---|--:|\n" + rows + "\nTable: Long {#tbl:long}\n");
  EXPECT_NE(std::string::npos, head(long_doc).find("\\usepackage{longtable}\n"));
  EXPECT_NE(std::string::npos,
            long_doc.find("\n\t\\begin{longtable}{|l|r|}\n\t\t\\caption{Long}\n\t\t\\label{tbl:long}\n"
                          "\t\t\\\\ \\hline\n\t\t\t\\textbf{A} & \\textbf{B} \\\\ \\hline\n"
                          "\t\t\\endfirsthead\n\t\t\\hline\n\t\t\t\\textbf{A} & \\textbf{B} \\\\ \\hline\n"
                          "\t\t\\endhead\n\t\t\trow 0 & 0 \\\\ \\hline\n"));
  EXPECT_NE(std::string::npos, long_doc.find("\t\t\trow 29 & 29 \\\\ \\hline\n\t\\end{longtable}\n"));
  // The bracket form's label too stands in the caption's row.
  std::string lines;
  for (int i = 0; i < 30; ++i) lines += "r" + std::to_string(i) + "|" + std::to_string(i) + "\n";
  const std::string long_block = compile("!--\npaper: a5\n--!\n![Long{#tbl:block}]{\nA|B\n-|-\n" + lines + "}\n");
  EXPECT_NE(std::string::npos, long_block.find("\t\\begin{longtable}{|l|l|}\n\t\t\\caption{Long}\n"
                                               "\t\t\\label{tbl:block}\n\t\t\\\\ \\hline\n"));
  // On a letter page the same rows fit: today's float.
  const std::string fits = compile("| A | B |\n|---|--:|\n" + rows);
  EXPECT_NE(std::string::npos, fits.find("\\begin{table}[h!]\n\t\t\\centering\n\t\t\\begin{tabular}{|l|r|}"));
  EXPECT_EQ(std::string::npos, fits.find("longtable"));
  const std::string wide = compile(
      "| Sample | Procedure | Site | Notes |\n|---|---|:-:|---|\n"
      "| A1 | surface sampling with a Van Dorn bottle | north point of the reservoir, near the dam |"
      " heavy rain on the day before the sampling |\n");
  // The one-word column keeps its natural width; the others wrap.
  EXPECT_NE(std::string::npos,
            wide.find("\\begin{tabular}{|l|>{\\raggedright\\arraybackslash\\hspace{0pt}}p{0.262\\linewidth}|"
                      ">{\\centering\\arraybackslash\\hspace{0pt}}p{0.246\\linewidth}|"
                      ">{\\raggedright\\arraybackslash\\hspace{0pt}}p{0.254\\linewidth}|} \\hline\n"));
  EXPECT_NE(std::string::npos, wide.find("\t\t\\end{tabular}\n\t\\end{table}\n"));
  EXPECT_NE(std::string::npos, head(wide).find("\\usepackage{array}\n"));
}

// A CSV file that folio finds becomes the table's own rows: every header and
// cell prints as typed, quoted fields included.
TEST(Tables, CsvFilesReadByFolio) {
  struct Case {
    const char* what;
    std::string csv, body;
  };
  const Case cases[] = {
      {"plain", "a,b\n1,2\n", "a|b\n:-:|:-:\n1|2"},
      {"CRLF and a blank line", "a,b\r\n\r\n1,2\r\n", "a|b\n:-:|:-:\n1|2"},
      {"quoted comma, quote and line feed", "h\n\"x, \"\"y\"\"\nz\"\n", "h\n:-:\nx, \"y\" z"},
      {"a bar in a cell", "a|b\n", std::string("a") + Code::Tables::kCellBar + "b\n:-:"},
      {"short rows and header", "a\n1,2,3\n4\n", "a||\n:-:|:-:|:-:\n1|2|3\n4"},
      {"no last line feed", "a,b\n1,2", "a|b\n:-:|:-:\n1|2"},
      {"semicolons where the comma is decimal", "Ponto;Valor\nP1;0,0062\n", "Ponto|Valor\n:-:|:-:\nP1|0,0062"},
      {"a comma in the header keeps commas", "a,b;c\n1;2,3\n", "a|b;c\n:-:|:-:\n1;2|3"},
      {"a quoted semicolon is no separator", "\"a;b\",c\n", "a;b|c\n:-:|:-:"},
      {"byte-order mark", "\xEF\xBB\xBF" "a,b\n", "a|b\n:-:|:-:"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.body, Code::Tables::csvBody(c.csv));
  }

  // What LaTeX could not read is made fit, and told.
  struct Text {
    const char* what;
    std::string csv, fit;
    bool told;
  };
  const Text texts[] = {
      {"UTF-8", "Situação,€\n", "Situação,€\n", false},
      {"Windows-1252", "Situa\xe7\xe3o,\x93m\xe9\x64ia\x94 \x80\x81\n", "Situação,“média” € \n", true},
      {"control characters", "a\x01" "b,c\x7f\td\r\n", "a b,c \td\r\n", true},
      {"both", "\xe9\x01", "é ", true},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.what);
    std::string text = t.csv;
    EXPECT_EQ(t.told, !Code::Tables::csvText(text).empty());
    EXPECT_EQ(t.fit, text);
  }

  Code::TableNeeds needs;
  std::string asked;
  needs.read_csv = [&asked](const std::string& name, std::string& text) {
    asked = name;
    if (name != "data/lab.csv") return false;
    text = "Rottura (%),aq_01,R&D,#\n$x$ {a} ~ ^ \\,\"1,5\",a|b,NO₂\n";
    return true;
  };
  EXPECT_EQ(
      "\n\t\\begin{table}[h!]\n\t\t\\centering\n\t\t\\begin{tabular}{cccc} \n\t\t\t\\toprule\n"
      "\t\t\t\\textbf{Rottura (\\%)} & \\textbf{aq\\_01} & \\textbf{R\\&D} & \\textbf{\\#} \\\\ \\midrule\n"
      "\t\t\t\\$x\\$ \\{a\\} \\~{} \\^{} \\textbackslash{}&1,5&a\\textbar{}b&NO₂ \\\\ \n"
      "\t\t\t\\bottomrule\n\t\t\\end{tabular}\n\t\t\\caption{Lab}\n\t\\end{table}\n",
      table("Lab;style1;csv", "\n data/ lab.csv\n", &needs));
  EXPECT_EQ("data/lab.csv", asked);
  EXPECT_FALSE(needs.pgfplotstable);
  // A file not found is left to LaTeX, as before.
  EXPECT_NE(std::string::npos, table("Gone;csv", "\ndata/gone.csv\n", &needs).find("\\pgfplotstabletypeset["));
  EXPECT_TRUE(needs.pgfplotstable);
}
