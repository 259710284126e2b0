#include "gen_table.h"

#include <gtest/gtest.h>

#include <functional>

#include "gen_latex.h"
#include "lexer_markup.h"
#include "test_util.h"

namespace {

using testing_util::compile;
using testing_util::head;

// What a table asked for, as one word per package.
std::string flags(const Code::TableNeeds& needs) {
  std::string out;
  if (needs.siunitx) out += "siunitx ";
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
  return text.substr(open, text.find('}', open) - open);
}

// The data-row lines of a styled table: after the header line, before \bottomrule.
std::string dataLines(const std::string& table) {
  const size_t header = table.find("\\textbf{");
  const size_t start = table.find('\n', header) + 1;
  return table.substr(start, table.find("\t\t\t\\bottomrule") - start);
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
  EXPECT_FALSE(needs.siunitx);
  // A number column: first "<" and last ">", nothing else.
  EXPECT_EQ("|l|l|S|S|", columns("", "<|>|<>|< - >", needs));
  EXPECT_TRUE(needs.siunitx);
  needs = {};
  EXPECT_EQ("S", columns("style1", "<->", needs));
  EXPECT_TRUE(needs.siunitx);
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
       kOpen + "|S|l|} \\hline\n\t\t\t\\textbf{x\\textless{}y} & \\textbf{a\\textgreater{}b}" +
           " \\\\ \\hline\n\t\t\t1\\textless{}2&3\\textgreater{}2 \\\\ \\hline\n" + kClose},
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
       kOpen + "cS} \n\t\t\t\\toprule\n\t\t\t" +
           "\\textbf{A} & \\textbf{B} \\\\ \\midrule \\rowcolor{blue!10}\n" + "\t\t\tx&1 \\\\ \n" +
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
  // Number columns in two tables: siunitx and its setup once; booktabs,
  // xcolor, colortbl in this order; a later plain table repeats nothing.
  const std::string doc =
      compile("![A]{\nx|y\n<->|-\n1|2\n}\n![B;style1-red]{\nx\n<->\n1\n}\n![C]{\nx\n-\n1\n}\n");
  EXPECT_EQ(
      "\\documentclass{article}\n\n\\usepackage{siunitx}\n\\usepackage{booktabs}\n"
      "\\usepackage{xcolor}\n\\usepackage{colortbl}\n\n"
      "\\sisetup{\n\tround-mode = places,\n\tround-precision = 2\n}\n\n",
      head(doc));
  resetGlobalState();
}

}  // namespace
