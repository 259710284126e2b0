#include "gen_table.h"

#include <gtest/gtest.h>

#include <functional>

#include "gen_latex.h"
#include "lexer_markup.h"
#include "test_util.h"

namespace {

using testing_util::compile;
using testing_util::head;

// The flags a table set, as one word per flag.
std::string flags() {
  std::string out;
  if (use_siunitx) out += "siunitx ";
  if (use_booktabs) out += "booktabs ";
  if (use_xcolor) out += "xcolor ";
  if (use_colortbl) out += "colortbl ";
  if (use_pgfplotstable) out += "pgfplotstable ";
  return out;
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
  resetGlobalState();
  Table plain("", "");
  TableStyle1 styled("", "");
  EXPECT_EQ("|l|r|c|c|l|l|", plain.getAlign(":---|---:|:---:|:|:--- |"));
  EXPECT_EQ("lrccll", styled.getAlign(":---|---:|:---:|:|:--- |"));
  EXPECT_FALSE(use_siunitx);
  // A number column: first "<" and last ">", nothing else.
  EXPECT_EQ("|l|l|S|S|", plain.getAlign("<|>|<>|< - >"));
  EXPECT_TRUE(use_siunitx);
  use_siunitx = false;
  EXPECT_EQ("S", styled.getAlign("<->"));
  EXPECT_TRUE(use_siunitx);
  resetGlobalState();
}

TEST(Tables, DispatcherChoosesTheClass) {
  struct Case {
    std::string header;
    std::function<std::string(const std::string&)> build;
    std::string flags;
  };
  const Case cases[] = {
      {"Cap", [](auto& b) { return Table(b, "Cap").getCode(); }, ""},
      {"Cap;style1", [](auto& b) { return TableStyle1(b, "Cap").getCode(); }, "booktabs "},
      {"Cap;style1-blue", [](auto& b) { return TableStyle1Colored(b, "Cap", "blue").getCode(); },
       "booktabs xcolor colortbl "},
      {"Cap;style2", [](auto& b) { return TableStyle2(b, "Cap").getCode(); }, "booktabs "},
      {"Cap;style2-orange",
       [](auto& b) { return TableStyle2Colored(b, "Cap", "orange").getCode(); },
       "booktabs xcolor colortbl "},
      {"Cap;style2 style1", [](auto& b) { return TableStyle1(b, "Cap").getCode(); }, "booktabs "},
      {"Cap;style1-Blue", [](auto& b) { return TableStyle1(b, "Cap").getCode(); }, "booktabs "},
      // A colour without a style, and the caption field, are not looked at.
      {"Cap;-red", [](auto& b) { return Table(b, "Cap").getCode(); }, ""},
      {"csv;Cap", [](auto& b) { return Table(b, "csv").getCode(); }, ""},
      {"Cap;csv", [](auto& b) { return TableCSV(b, "Cap").getCode(); }, "pgfplotstable "},
      {"Cap;;csv", [](auto& b) { return TableCSV(b, "Cap").getCode(); }, "pgfplotstable "},
      {"Cap;-red;csv", [](auto& b) { return TableCSV(b, "Cap").getCode(); }, "pgfplotstable "},
      {"Cap;style1;csv", [](auto& b) { return TableCSVStyle1(b, "Cap").getCode(); },
       "booktabs pgfplotstable "},
      {"Cap;style1-red csv", [](auto& b) { return TableCSVStyle1(b, "Cap").getCode(); },
       "booktabs pgfplotstable "},
      {"Cap;style1-teal;csv",
       [](auto& b) { return TableCSVStyle1Colored(b, "Cap", "teal").getCode(); },
       "booktabs xcolor colortbl pgfplotstable "},
      {"Cap;style2;csv", [](auto& b) { return TableCSVStyle2(b, "Cap").getCode(); },
       "booktabs pgfplotstable "},
      {"Cap;style2-red;csv",
       [](auto& b) { return TableCSVStyle2Colored(b, "Cap", "red").getCode(); },
       "booktabs xcolor colortbl pgfplotstable "},
  };
  const std::string kBody = "\nA|B\n:-|-:\nx|y\nz|w\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    resetGlobalState();
    std::string header = c.header;
    std::string body = kBody;
    const std::string got = Code::table(header, body);
    EXPECT_EQ(c.flags, flags());
    EXPECT_EQ(c.build(body), got);  // a CSV table sees the body without blanks
  }
  // A CSV body loses every blank, in place: it is the file name.
  std::string header = "Cap;csv";
  std::string body = "\n  data/ my\tfile.csv \n";
  EXPECT_NE(std::string::npos, Code::table(header, body).find("]{data/myfile.csv}\n"));
  EXPECT_EQ("data/myfile.csv", body);
  resetGlobalState();
}

// Appended to a text, a table is the same text: quotes in it look only at
// what the table wrote before them.
TEST(Tables, AppendedTable) {
  for (const std::string& header : {std::string("\"Cap\";style1-red"), std::string("Cap;csv")}) {
    SCOPED_TRACE(header);
    const std::string body = "\n\"A\"|B\n-|-\n\"x\"|\"y\"\nz|w\n";
    std::string h1 = header, h2 = header, b1 = body;
    const std::string alone = Code::table(h1, b1);
    std::string out = "text \"";
    Code::appendTable(out, h2, std::string(body));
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
    EXPECT_EQ(c.want, Code::table(header, body));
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
    EXPECT_EQ(c.want, dataLines(Code::table(header, body)));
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
                dataLines(Code::table(header, body)));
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
        AuxFuncs::appendEscaped(out, c);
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
    EXPECT_EQ(want, dataLines(Code::table(header, std::move(body))));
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
    EXPECT_EQ(c.want, Code::table(header, body));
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
