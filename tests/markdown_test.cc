// Blocks typed as in Markdown, without a block wrapper: lists, quotes, pipe
// tables, rules, raw LaTeX; and the underscore inside a word.
#include <gtest/gtest.h>

#include <string>

#include "test_util.h"

namespace {

using testing_util::body;
using testing_util::compile;

struct Case {
  const char* src;
  const char* body;
};

void expectBodies(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    EXPECT_EQ(c.body, body(compile(c.src)));
  }
}

TEST(MarkdownList, BulletsNumbersAndToDos) {
  expectBodies({
      {"- uno\n- dos\n", "\t\\begin{itemize}\n\t\t\\item uno\n\t\t\\item dos\n\t\\end{itemize}\n"},
      {"* a\n+ b\n", "\t\\begin{itemize}\n\t\t\\item a\n\t\t\\item b\n\t\\end{itemize}\n"},
      // The first number is the start; a parenthesis is kept in the label.
      {"3. tres\n4. cuatro\n",
       "\t\\begin{enumerate}\\setcounter{enumi}{2}\n\t\t\\item tres\n\t\t\\item cuatro\n"
       "\t\\end{enumerate}\n"},
      {"1) x\n2) y\n",
       "\t\\begin{enumerate}\\renewcommand{\\labelenumi}{\\arabic{enumi})}\n\t\t\\item x\n"
       "\t\t\\item y\n\t\\end{enumerate}\n"},
      {"- [ ] pend\n- [x] done\n",
       "\t\\begin{itemize}\n\t\t\\item[\\undone] pend\n\t\t\\item[\\done] done\n\t\\end{itemize}\n"},
      {"- *é* $x$ `c` [@k]\n",
       "\t\\begin{itemize}\n\t\t\\item \\textit{é} $x$ \\texttt{c} \\cite{k}\n\t\\end{itemize}\n"},
  });
}

TEST(MarkdownList, NestingContinuationAndLooseEntries) {
  expectBodies({
      {"- a\n  - b\n1. c\n   1. d\n",
       "\t\\begin{itemize}\n\t\t\\item a\n\t\t\\begin{itemize}\n\t\t\t\\item b\n"
       "\t\t\\end{itemize}\n\t\\end{itemize}\n\t\\begin{enumerate}\n\t\t\\item c\n"
       "\t\t\\begin{enumerate}\n\t\t\t\\item d\n\t\t\\end{enumerate}\n\t\\end{enumerate}\n"},
      // Deeper than LaTeX nests: kept, at the deepest level.
      {"- a\n  - b\n    - c\n      - d\n        - e\n",
       "\t\\begin{itemize}\n\t\t\\item a\n\t\t\\begin{itemize}\n\t\t\t\\item b\n"
       "\t\t\t\\begin{itemize}\n\t\t\t\t\\item c\n\t\t\t\t\\begin{itemize}\n"
       "\t\t\t\t\t\\item d\n\t\t\t\t\t\\item e\n\t\t\t\t\\end{itemize}\n"
       "\t\t\t\\end{itemize}\n\t\t\\end{itemize}\n\t\\end{itemize}\n"},
      // Indented and lazy continuation lines belong to the entry.
      {"* a\n  sigue\nperezoso\n* b\n",
       "\t\\begin{itemize}\n\t\t\\item a\n\t\tsigue\n\t\tperezoso\n\t\t\\item b\n"
       "\t\\end{itemize}\n"},
      // One blank line between entries keeps the list; an indented paragraph
      // after it stays in the entry.
      {"- a\n\n  más de a\n- b\n",
       "\t\\begin{itemize}\n\t\t\\item a\n\n\t\tmás de a\n\t\t\\item b\n\t\\end{itemize}\n"},
      {"- a\n\ntexto\n", "\t\\begin{itemize}\n\t\t\\item a\n\t\\end{itemize}\n\ttexto\n"},
      {"- a\n```\ncode\n```\n",
       "\t\\begin{itemize}\n\t\t\\item a\n\t\\end{itemize}\n\t\\begin{lstlisting}\ncode\n"
       "\\end{lstlisting}\n"},
  });
}

TEST(MarkdownList, WhereRunningTextStays) {
  expectBodies({
      {"-5 grados\n", "\t-5 grados\n"},
      // A numbered entry interrupts running text only when it starts at 1.
      {"Texto\n2. no\n", "\tTexto\n\t2. no\n"},
      {"Texto\n1. sí\n", "\tTexto\n\t\\begin{enumerate}\n\t\t\\item sí\n\t\\end{enumerate}\n"},
      {"Texto\n- sí\n", "\tTexto\n\t\\begin{itemize}\n\t\t\\item sí\n\t\\end{itemize}\n"},
      {"a > b\n", "\ta \\textgreater{} b\n"},
      {"| sin regla |\ntexto\n", "\t\\textbar{} sin regla \\textbar{}\n\ttexto\n"},
  });
}

TEST(MarkdownQuote, LinesParagraphsAndNesting) {
  expectBodies({
      {"> Una cita.\n> sigue\n", "\t\\begin{quote}\n\t\tUna cita.\n\t\tsigue\n\t\\end{quote}\n"},
      {"> uno\n>\n> dos\n", "\t\\begin{quote}\n\t\tuno\n\n\t\tdos\n\t\\end{quote}\n"},
      {"> a\n>> b\n",
       "\t\\begin{quote}\n\t\ta\n\t\t\\begin{quote}\n\t\t\tb\n\t\t\\end{quote}\n\t\\end{quote}\n"},
      {">sin espacio\n", "\t\\begin{quote}\n\t\tsin espacio\n\t\\end{quote}\n"},
      {"> *é* $x$ [@k]\n", "\t\\begin{quote}\n\t\t\\textit{é} $x$ \\cite{k}\n\t\\end{quote}\n"},
  });
}

TEST(MarkdownTable, AlignmentBarsAndCaptions) {
  const std::string head = "\n\t\\begin{table}[h!]\n\t\t\\centering\n";
  const std::string tail = "\t\\end{table}\n";
  struct TableCase {
    const char* src;
    std::string body;
  };
  const TableCase cases[] = {
      {"| A | B |\n|:--|--:|\n| 1 | 2 |\n",
       head + "\t\t\\begin{tabular}{|l|r|} \\hline\n\t\t\t\\textbf{A} & \\textbf{B} \\\\ \\hline\n"
              "\t\t\t1 & 2 \\\\ \\hline\n\t\t\\end{tabular}\n" + tail},
      // Outer bars are optional; "\|" is a bar inside a cell.
      {"A | B\n--- | :-:\n1 | a \\| b\n",
       head + "\t\t\\begin{tabular}{|l|c|} \\hline\n\t\t\t\\textbf{A} & \\textbf{B} \\\\ \\hline\n"
              "\t\t\t1 & a \\textbar{} b \\\\ \\hline\n\t\t\\end{tabular}\n" + tail},
      // A caption before (after one blank line) or right after, with a label.
      {"Table: Capt {#tbl:t}\n\n| A |\n|---|\n| 1 |\n",
       head + "\t\t\\begin{tabular}{|l|} \\hline\n\t\t\t\\textbf{A} \\\\ \\hline\n"
              "\t\t\t1 \\\\ \\hline\n\t\t\\end{tabular}\n\t\t\\caption{Capt}\n"
              "\t\t\\label{tbl:t}\n" + tail},
      {"| A |\n|---|\n| $R_a$ |\nTable: Rugosidad\n",
       head + "\t\t\\begin{tabular}{|l|} \\hline\n\t\t\t\\textbf{A} \\\\ \\hline\n"
              "\t\t\t$R_a$ \\\\ \\hline\n\t\t\\end{tabular}\n\t\t\\caption{Rugosidad}\n" + tail},
      // A table without data rows keeps the caption after it as its caption.
      {"| A |\n|---|\nTable: Leer {#tbl:e}\n",
       head + "\t\t\\begin{tabular}{|l|} \\hline\n\t\t\t\\textbf{A} \\\\ \\hline\n"
              "\t\t\\end{tabular}\n\t\t\\caption{Leer}\n\t\t\\label{tbl:e}\n" + tail},
      // A row longer than the header widens the table: no value is dropped.
      {"| A |\n|---|\n| 1 | 2 | 3 |\n",
       head + "\t\t\\begin{tabular}{|l|l|l|} \\hline\n\t\t\t\\textbf{A} &  &  \\\\ \\hline\n"
              "\t\t\t1 & 2 & 3 \\\\ \\hline\n\t\t\\end{tabular}\n" + tail},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.src);
    EXPECT_EQ(c.body, body(compile(c.src)));
  }
}

// A float and a tabular lose a footnote: the cells and the caption keep the
// marks, the texts follow the table, each naming its number.
TEST(MarkdownTable, FootnotesFollowTheTable) {
  const std::string mark = "\\stepcounter{footnote}\\footnotemark[\\value{footnote}]";
  EXPECT_EQ(
      "\n\t\\begin{table}[h!]\n\t\t\\centering\n"
      "\t\t\\begin{tabular}{|l|l|} \\hline\n"
      "\t\t\t\\textbf{Ort" + mark + "} & \\textbf{Wert} \\\\ \\hline\n"
      "\t\t\tLyon & 3" + mark + " \\\\ \\hline\n\t\t\\end{tabular}\n"
      // A long caption is set twice: its marks step no counter.
      "\t\t\\addtocounter{footnote}{2}\n"
      "\t\t\\caption[{Messung und mehr}]{Messung\\footnotemark[\\numexpr\\value{footnote}-1\\relax] "
      "und mehr\\footnotemark[\\value{footnote}]}\n"
      "\t\t\\label{tbl:m}\n\t\\end{table}\n"
      "\t\\footnotetext[\\numexpr\\value{footnote}-3\\relax]{O.}"
      "\\footnotetext[\\numexpr\\value{footnote}-2\\relax]{W.}"
      "\\footnotetext[\\numexpr\\value{footnote}-1\\relax]{M.}\\footnotetext[\\value{footnote}]{N.}\n",
      body(compile("| Ort[^o] | Wert |\n|---|---|\n| Lyon | 3[^w] |\n\n"
                   "Table: Messung[^m] und mehr[^n] {#tbl:m}\n\n"
                   "[^o]: O.\n[^w]: W.\n[^m]: M.\n[^n]: N.\n")));
  // A note in the caption alone still has its text after the table.
  EXPECT_EQ(
      "\n\t\\begin{table}[h!]\n\t\t\\centering\n"
      "\t\t\\begin{tabular}{|l|} \\hline\n\t\t\t\\textbf{A} \\\\ \\hline\n"
      "\t\t\t1 \\\\ \\hline\n\t\t\\end{tabular}\n"
      "\t\t\\addtocounter{footnote}{1}\n"
      "\t\t\\caption[{Läufe}]{Läufe\\footnotemark[\\value{footnote}]}\n\t\\end{table}\n"
      "\t\\footnotetext[\\value{footnote}]{Gezählt.}\n",
      body(compile("| A |\n|---|\n| 1 |\nTable: Läufe[^n]\n\n[^n]: Gezählt.\n")));
  resetGlobalState();
}

TEST(MarkdownRule, StarsAndUnderscores) {
  const char* rule = "\t\\begin{center}\\rule{0.5\\linewidth}{0.5pt}\\end{center}\n";
  for (const char* src : {"***\n", "___\n", "* * *\n", "_____\n"}) {
    SCOPED_TRACE(src);
    EXPECT_EQ(rule, body(compile(src)));
  }
  // Three dashes stay a page break.
  EXPECT_EQ("\tText.\n\t\\newpage\n", body(compile("Text.\n---\n")));
}

TEST(RawLatex, FenceAndCodeSpanAreCopied) {
  expectBodies({
      {"```{=latex}\n\\clearpage\n\\appendix\n```\n", "\\clearpage\n\\appendix\n"},
      {"x `\\newpage`{=latex} y\n", "\tx \\newpage y\n"},
      // Only that attribute: any other code span prints as typed.
      {"x `\\newpage` y\n", "\tx \\texttt{\\char92{}newpage} y\n"},
  });
}

// A byte that running text rejects is an error on its line in a block too:
// a control byte would otherwise reach the LaTeX (or the renderer's marks).
TEST(MarkdownBlocks, InvalidCharacterIsAnErrorOnItsLine) {
  using namespace std::string_literals;
  for (const std::string& src : {"x\n\n- a\n- b\001c\n"s, "x\n\n> a\n> b\xea c\n"s,
                                 "x\n\n| A |\n|---|\n| \x7f |\n"s, "x\n\n- a\n  b\000c\n"s}) {
    SCOPED_TRACE(src);
    const std::string message = testing_util::parseMessage(src);
    const std::string line = src.find('|') != std::string::npos ? "5" : "4";
    EXPECT_EQ(0u, message.rfind("Line " + line + ": invalid character\n", 0)) << message;
    EXPECT_NE(std::string::npos, message.find("^ byte 0x")) << message;
  }
}

TEST(Underscore, EmphasisesAtWordEdgesOnly) {
  expectBodies({
      {"aq_05 y pm25_raw\n", "\taq\\_05 y pm25\\_raw\n"},
      {"a_b_c _it_ (_x_) __b__\n", "\ta\\_b\\_c \\textit{it} (\\textit{x}) \\textbf{b}\n"},
      {"snake_case_name.\n", "\tsnake\\_case\\_name.\n"},
  });
}

}  // namespace
