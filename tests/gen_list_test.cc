#include "gen_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "gen_latex.h"
#include "lexer_markup.h"
#include "test_util.h"
#include "text.h"

namespace {

using testing_util::body;
using testing_util::compile;
using testing_util::head;

struct Case {
  std::string in, want;
};

Code::ListNeeds needs;  // what the lists of a test asked for

std::string list(std::string_view header, std::string_view body) {
  std::string out;
  Code::appendList(out, header, body, {0, testing_util::registry()}, needs);
  return out;
}

// The entries of a one-line body, without the environment around them.
std::string entries(const std::string& kind, const std::string& line) {
  const std::string code = list(kind, line + "\n");
  size_t first = code.find('\n') + 1;
  if (kind == "todo-list") first = code.find('\n', first) + 1;  // two opening lines
  const size_t last = code.rfind(kind == "todo-list" ? "\t\t\\end{" : "\t\\end{");
  return code.substr(first, last - first);
}

TEST(List, KindsAndDispatch) {
  resetGlobalState();
  needs = {};
  const std::string body = "- a\n";
  EXPECT_EQ("\t\\begin{itemize}\n\t\t\\item a\n\t\\end{itemize}\n",
            list("unordered-list", body));
  EXPECT_EQ("\t\\begin{enumerate} \n\t\t\\item a\n\t\\end{enumerate}\n",
            list(" ordered-list ", "1. a\n"));
  EXPECT_EQ("\t\\begin{description}\n\t\t\\item[a] b\n\t\\end{description}\n",
            list("description-list", "a.b\n"));
  EXPECT_EQ("\t\\begin{enumerate}\n\t\t\\item a\n\t\\end{enumerate}\n",
            list("nested-list", "1. a\n"));
  EXPECT_FALSE(needs.enumitem || needs.amssymb || needs.pifont);
  for (const char* unknown : {"Ordered-List", "bullet-list", "", "ordered-list x"}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ("", list(unknown, body));
  }
  EXPECT_FALSE(needs.enumitem);
}

TEST(List, Options) {
  const Case cases[] = {
      {"ordered-list", "\t\\begin{enumerate} \n"},
      {"ordered-list; roman; noitemsep", "\t\\begin{enumerate} [label=\\roman*.,noitemsep]\n"},
      {"ordered-list;alph", "\t\\begin{enumerate} [label=\\alph*.]\n"},
      {"ordered-list;Alph;Roman", "\t\\begin{enumerate} [label=\\Alph*.,label=\\Roman*.]\n"},
      {"ordered-list;ROMAN", "\t\\begin{enumerate} [label=\\arabic*.]\n"},
      {"unordered-list; noitemsep; star", "\t\\begin{itemize}[noitemsep,label=$\\star$]\n"},
      {"unordered-list;dash;dash", "\t\\begin{itemize}[label=$-$,label=$-$]\n"},
      {"unordered-list;triangle", "\t\\begin{itemize}[label=$\\triangleright$]\n"},
      {"unordered-list;circle", "\t\\begin{itemize}[label=$\\bullet$]\n"},
      {"unordered-list;;star", "\t\\begin{itemize}\n"},
      {"unordered-list; ", "\t\\begin{itemize}\n"},
      {"description-list; wide", "\t\\begin{description}[]\n"},
      {"description-list; wide; nextline", "\t\\begin{description}[,style=nextline]\n"},
      {"description-list;nextline;noitemsep", "\t\\begin{description}[style=nextline,noitemsep]\n"},
      {"todo-list; noitemsep; star",
       "\t\\begin{itemize}[label=]\n\t\t\\item \\begin{todolist}[label=$\\square$]\n"},
      {"nested-list; roman", "\t\\begin{enumerate}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const std::string code = list(c.in, "1. a\n");
    EXPECT_EQ(c.want, code.substr(0, c.want.size()));
  }
}

TEST(List, EnumitemFlagFollowsTheFirstParameter) {
  struct FlagCase {
    const char* header;
    bool enumitem, amssymb_pifont;
  };
  const FlagCase cases[] = {
      {"unordered-list", false, false},    {"unordered-list;;star", false, false},
      {"unordered-list; ", true, false},   {"description-list;x", true, false},
      {"nested-list;roman", true, false},  {"todo-list", true, true},
      {"bullet-list;roman", false, false},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.header);
    resetGlobalState();
  needs = {};
    list(c.header, "- a\n");
    EXPECT_EQ(c.enumitem, needs.enumitem);
    EXPECT_EQ(c.amssymb_pifont, needs.amssymb);
    EXPECT_EQ(c.amssymb_pifont, needs.pifont);
  }
}

// One body line of each flat kind and the entry text it gives.
TEST(List, Entries) {
  struct EntryCase {
    const char* kind;
    std::string in, want;
  };
  const EntryCase cases[] = {
      {"ordered-list", "1. First", "\t\t\\item First\n"},
      {"ordered-list", "5. Five", "\t\t\\item Five\n"},
      {"ordered-list", "12- Twelve. More", "\t\t\\item Twelve. More\n"},
      {"ordered-list", "-3. x", "\t\t\\item x\n"},
      {"ordered-list", "  7.x", "\t\t\\item x\n"},  // a letter never joins \item
      {"ordered-list", "+2. plus", "\t\t\\item plus\n"},
      {"ordered-list", "2147483646. x", "\t\t\\item x\n"},
      // Lines without a usable number continue the entry above, unchanged.
      {"ordered-list", "1. e\nNote. text", "\t\t\\item e\n\t\tNote. text\n"},
      {"ordered-list", "1. e\n0. zero", "\t\t\\item e\n\t\t0. zero\n"},
      {"ordered-list", "1. e\n2147483647. x", "\t\t\\item e\n\t\t2147483647. x\n"},
      {"ordered-list", "1. e\n99999999999. x", "\t\t\\item e\n\t\t99999999999. x\n"},
      {"ordered-list", "1. e\n...", "\t\t\\item e\n\t\t...\n"},
      {"ordered-list", "1. e\n   ", "\t\t\\item e\n\t\t   \n"},
      {"ordered-list", "1. e\n-", "\t\t\\item e\n\t\t-\n"},
      // Before the first entry such a line is an entry: LaTeX wants an \item
      // before any text of a list; a line of blanks there is nothing.
      {"ordered-list", "Note. text", "\t\t\\item Note. text\n"},
      {"ordered-list", "0. zero", "\t\t\\item0. zero\n"},
      {"ordered-list", "   ", ""},
      // A number without a following "." or "-" is an entry that keeps the line.
      {"ordered-list", "1) text", "\t\t\\item 1) text\n"},
      {"ordered-list", "  3", "\t\t\\item 3\n"},
      // A marker at the end of the line gives an empty entry.
      {"ordered-list", "1.", "\t\t\\item\n"},

      {"unordered-list", "- a", "\t\t\\item a\n"},
      {"unordered-list", "+ a", "\t\t\\item a\n"},
      {"unordered-list", "* a b", "\t\t\\item a b\n"},
      {"unordered-list", "   - indented  ", "\t\t\\item indented\n"},
      {"unordered-list", "- a\n-x", "\t\t\\item a\n\t\t-x\n"},
      {"unordered-list", "- a\ncontinued", "\t\t\\item a\n\t\tcontinued\n"},
      {"unordered-list", "- a\n    ", "\t\t\\item a\n\t\t\n"},
      {"unordered-list", "-x", "\t\t\\item-x\n"},
      {"unordered-list", "- ", "\t\t\\item-\n"},
      {"unordered-list", "continued", "\t\t\\item continued\n"},
      {"unordered-list", "    ", ""},

      {"description-list", "Term - text", "\t\t\\item[Term]  text\n"},
      {"description-list", "Term.text", "\t\t\\item[Term] text\n"},
      {"description-list", "-- Term - a - b", "\t\t\\item[Term]  a - b\n"},
      {"description-list", "Term -", "\t\t\\item[Term] \n"},
      // Without a marker the line is the term; a line of markers has an empty term.
      {"description-list", "Only a term", "\t\t\\item[Only a term] \n"},
      {"description-list", "---", "\t\t\\item[] \n"},
      // A line of blanks is an empty line.
      {"description-list", "   ", ""},

      {"todo-list", "+ Pay rent", "\t\t\t\\item[\\done] Pay rent\n"},
      {"todo-list", "- Call", "\t\t\t\\item[\\undone] Call\n"},
      {"todo-list", "  * Plain  ", "\t\t\t\\item[] Plain\n"},  // no box
      {"todo-list", "- Call\n+Pay", "\t\t\t\\item[\\undone] Call\n\t\t\t+Pay\n"},
      {"todo-list", "- Call\nnote", "\t\t\t\\item[\\undone] Call\n\t\t\tnote\n"},
      {"todo-list", "+Pay", "\t\t\t\\item[] +Pay\n"},
      {"todo-list", "note", "\t\t\t\\item[] note\n"},
      {"todo-list", "- ", "\t\t\t\\item[] -\n"},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + ": " + c.in);
    EXPECT_EQ(c.want, entries(c.kind, c.in));
  }
}

// Entry texts that LaTeX would misread right after \item: a letter joins the
// command word, a "[" starts the label. Other characters follow it directly.
TEST(List, EntryTextStaysText) {
  struct EntryCase {
    const char* kind;
    std::string in, want;
  };
  const EntryCase cases[] = {
      {"ordered-list", "1.Apples", "\t\t\\item Apples\n"},
      {"ordered-list", "1.-x", "\t\t\\item-x\n"},
      {"ordered-list", "1.\xc3\x84pfel", "\t\t\\item \xc3\x84pfel\n"},
      {"ordered-list", "1. [draft] text", "\t\t\\item{}[draft] text\n"},
      {"ordered-list", "2.[draft text", "\t\t\\item{}[draft text\n"},
      {"ordered-list", "1) [a]", "\t\t\\item 1) [a]\n"},
      {"unordered-list", "- [draft] text", "\t\t\\item{}[draft] text\n"},
      {"unordered-list", "* [x", "\t\t\\item{}[x\n"},
      {"description-list", "Term [a]b - text", "\t\t\\item[{Term [a]b}]  text\n"},
      {"description-list", "a]b - [c]", "\t\t\\item[{a]b}]  [c]\n"},
      {"description-list", "Term - [c]", "\t\t\\item[Term]  [c]\n"},
      {"todo-list", "- [draft] text", "\t\t\t\\item[\\undone] [draft] text\n"},
      {"todo-list", "* [draft] text", "\t\t\t\\item[] [draft] text\n"},
      {"nested-list", "1.Word", "\t\t\\item Word\n"},
      {"nested-list", "    -Word", "\t\t\t\\item Word\n"},
      {"nested-list", "    8.Word", "\t\t\t\\item Word\n"},
      {"nested-list", "    *Word", "\t\t\t\\item Word\n"},
      {"nested-list", "    - [draft] text", "\t\t\t\\item{}[draft] text\n"},
      {"nested-list", "    [x] y", "\t\t\t\\item{}[x] y\n"},
      // A margin line that starts with its marker: all after the marker is the text.
      {"nested-list", "- well-known tool", "\t\t\\item well-known tool\n"},
      {"nested-list", "+ Release 2.0 notes", "\t\t\\item Release 2.0 notes\n"},
      {"nested-list", "* a*b*", "\t\t\\item a\\textit{b}\n"},
      {"nested-list", "-", "\t\t\\item\n"},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + ": " + c.in);
    const std::string code = list(c.kind, c.in + "\n");
    std::string want = c.want;
    // The nested list's entry line, between the environment lines.
    const size_t from = std::string(c.kind) == "nested-list" ? code.find('\n') + 1 : 0;
    const std::string got = from ? code.substr(from, code.find('\n', from) + 1 - from)
                                 : entries(c.kind, c.in);
    EXPECT_EQ(want, got);
  }
}

// Emphasis runs on over the lines of one entry and is closed where it ends;
// a closing marker never closes a group of another entry.
TEST(List, EmphasisEndsWithTheEntry) {
  struct BodyCase {
    const char* kind;
    std::string in, want;
  };
  const BodyCase cases[] = {
      {"unordered-list", "- snake*case\n- next\n",
       "\t\t\\item snake\\textit{case}\n\t\t\\item next\n"},
      {"unordered-list", "- *a\n  b*\n- c\n", "\t\t\\item \\textit{a\n\t\tb}\n\t\t\\item c\n"},
      {"unordered-list", "- **a\n- b**\n",
       "\t\t\\item \\textbf{a}\n\t\t\\item b*\\textit{}\n"},
      {"unordered-list", "- a\n  *open\n", "\t\t\\item a\n\t\t\\textit{open}\n"},
      // After an entry without text a bracket on the next line is still no label.
      {"ordered-list", "1.\n[x] more\n2. b\n", "\t\t\\item\n\t\t{}[x] more\n\t\t\\item b\n"},
      {"ordered-list", "1. \n  \n  [x]\n[y]\n", "\t\t\\item \n\t\t  \n\t\t  {}[x]\n\t\t[y]\n"},
      {"ordered-list", "1. x*y\n2. z\n", "\t\t\\item x\\textit{y}\n\t\t\\item z\n"},
      {"ordered-list", "1. *a\n   b\n2. c\n",
       "\t\t\\item \\textit{a\n\t\t   b}\n\t\t\\item c\n"},
      {"description-list", "*Term - text\n**b - c\n",
       "\t\t\\item[\\textit{Term}]  text\n\t\t\\item[\\textbf{b}]  c\n"},
      {"description-list", "T - a*b\nU - c*\n",
       "\t\t\\item[T]  a\\textit{b}\n\t\t\\item[U]  c\\textit{}\n"},
      {"todo-list", "- a*b\n+ c*\n",
       "\t\t\t\\item[\\undone] a\\textit{b}\n\t\t\t\\item[\\done] c\\textit{}\n"},
      {"nested-list", "1. One*\n    - Sub two*\n",
       "\t\\begin{enumerate}\n\t\t\\item One\\textit{}\n\t\t\\begin{enumerate}\n"
       "\t\t\t\\item Sub two\\textit{}\n\t\t\\end{enumerate}\n\t\\end{enumerate}\n"},
      {"nested-list", "1. *a\n2. b*\n",
       "\t\\begin{enumerate}\n\t\t\\item \\textit{a}\n\t\t\\item b\\textit{}\n"
       "\t\\end{enumerate}\n"},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + ": " + c.in);
    const std::string code = list(c.kind, c.in);
    if (std::string(c.kind) == "nested-list") {
      EXPECT_EQ(c.want, code);
      continue;
    }
    const bool todo = std::string(c.kind) == "todo-list";
    const size_t first = code.find('\n', todo ? code.find('\n') + 1 : 0) + 1;
    const size_t last = code.rfind(todo ? "\t\t\\end{" : "\t\\end{");
    EXPECT_EQ(c.want, code.substr(first, last - first));
  }
}

// Quotes, escapes and command words in list bodies, as in running text.
TEST(List, BodyMarkup) {
  EXPECT_EQ("\t\t\\item ``quoted'' 50\\% \\& C:\\textbackslash{}x !{}` [1]\n",
            entries("unordered-list", "- \"quoted\" 50% & C:\\x !` [1]"));
}

// A footnote prints its text once in every kind of list; a description term
// is set in a box, which would lose it: the term keeps the mark, the text
// follows the term.
TEST(List, FootnotesPrintTheirTextOnce) {
  const std::string notes = "[^a]: A.\n[^b]: B.\n[^c]: C.\n";
  const std::string mark = "\\stepcounter{footnote}\\footnotemark[\\value{footnote}]";
  const Case cases[] = {
      {"[unordered-list]{\n- Brot[^a]\n}\n", "\t\t\\item Brot\\footnote{A.}\n"},
      {"[ordered-list]{\n1. Eins[^a]\n}\n", "\t\t\\item Eins\\footnote{A.}\n"},
      {"[todo-list]{\n+ fertig[^a]\n}\n", "\t\t\t\\item[\\done] fertig\\footnote{A.}\n"},
      {"[nested-list]{\n1. Eins[^a]\n    - Zwei[^b]\n}\n",
       "\t\t\\item Eins\\footnote{A.}\n\t\t\\begin{enumerate}\n\t\t\t\\item Zwei\\footnote{B.}\n"},
      {"[description-list]{\nBegriff[^a] - Erkl\xc3\xa4rung[^b]\n}\n",
       "\t\t\\item[{Begriff" + mark + "}] \\footnotetext[\\value{footnote}]{A.}Erkl\xc3\xa4rung\\footnote{B.}\n"},
      // Several in one term: each text names its number.
      {"[description-list]{\nA[^a] und B[^b] [x][^c]\n}\n",
       "\t\t\\item[{A" + mark + " und B" + mark + " [x]" + mark + "}] "
       "\\footnotetext[\\numexpr\\value{footnote}-2\\relax]{A.}"
       "\\footnotetext[\\numexpr\\value{footnote}-1\\relax]{B.}\\footnotetext[\\value{footnote}]{C.}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    testing::internal::CaptureStdout();
    const std::string b = body(compile(c.in + notes));
    // What a list refers to counts as used.
    EXPECT_EQ(std::string::npos, testing::internal::GetCapturedStdout().find("[^a]"));
    EXPECT_NE(std::string::npos, b.find(c.want)) << b;
  }
  // A reference without its definition is an error, as in running text.
  EXPECT_NE(std::string::npos,
            testing_util::parseMessage("[unordered-list]{\n- Brot[^x]\n}\n").find("[^x] has no definition"));
  resetGlobalState();
}

TEST(List, BodyLines) {
  const Case cases[] = {
      // Empty lines produce nothing; the indentation before "}" is no entry.
      {"\n- a\n\n\n- b\n    ", "\t\t\\item a\n\t\t\\item b\n"},
      // An entry on the line of the closing brace is kept.
      {"- a\n- b", "\t\t\\item a\n\t\t\\item b\n"},
      {"- a", "\t\t\\item a\n"},
      {"- a\n \t ", "\t\t\\item a\n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ("\t\\begin{itemize}\n" + c.want + "\t\\end{itemize}\n",
              list("unordered-list", c.in));
  }
}

// The lines a list reads are those of Text::nonEmptyLines, seen in place.
TEST(List, LinesInPlaceAreTheNonEmptyLines) {
  const std::string bodies[] = {
      "", "\n", "a", "a\n", "\n\na\n\n b \n", "a\n  ", "a\n \t\r", "a\nb", "  x  \n\t\n", "\n\n\n  \n"};
  for (const std::string& b : bodies) {
    SCOPED_TRACE(b);
    std::vector<std::string> seen;
    Text::forEachNonEmptyLine(b, [&](std::string_view line) { seen.emplace_back(line); });
    EXPECT_EQ(Text::nonEmptyLines(b), seen);
  }
}

// Entry text without markup bytes is taken as it stands; every byte must still
// come out as the inline markup writes it, in each place where it can be
// markup, whether a group is open before it or not.
TEST(List, EveryByteAsTheMarkupWritesIt) {
  // X stands for the byte.
  const std::string shapes[] = {"aXb c", "XxX", "Xt](https://e.org)", "httpX//e.org", "Xfig:a"};
  for (int c = 1; c < 256; ++c) {
    if (c == '\n') continue;
    for (const std::string& shape : shapes) {
      std::string piece = shape;
      std::replace(piece.begin(), piece.end(), 'X', static_cast<char>(c));
      for (const char* open_before : {"", "*"}) {
        SCOPED_TRACE(std::to_string(c) + " in " + shape + (*open_before ? " after *" : ""));
        // The first line may open a group that runs on over the second.
        const std::string first = std::string("a") + open_before;
        bool open = false;
        const std::string want_first = Markup::renderListText(testing_util::registry(), first, open);
        // A line that continues an entry stands without its outer blanks.
        std::string want_second = Code::Logic::trim(Markup::renderListText(testing_util::registry(), piece, open));
        if (open) want_second += '}';
        EXPECT_EQ("\t\t\\item " + want_first + "\n\t\t" + want_second + "\n",
                  entries("unordered-list", "- " + first + "\n" + piece));
      }
    }
  }
}

// A list of some megabytes, with entries that grow far beyond their source,
// is the same as its entries one by one.
TEST(List, LongListIsItsEntries) {
  const std::string lines[] = {"- plain words here", "- <<<<<<<<<<<<<<<<<<<<<<<<", "- a_b c",
                               "- x", "- 50% & $5 \"q\""};
  std::string body, want;
  for (int i = 0; i < 200000; ++i) {
    const std::string& line = lines[i % 5];
    body += line + "\n";
    if (i < 5) want += entries("unordered-list", line);
  }
  std::string all;
  for (int i = 0; i < 40000; ++i) all += want;
  EXPECT_EQ("\t\\begin{itemize}\n" + all + "\t\\end{itemize}\n", list("unordered-list", body));
}

TEST(List, PackagesAndToDoSnippet) {
  const std::string doc =
      "[ordered-list; roman]{\n1. a\n}\n"
      "[todo-list]{\n+ a\n}\n"
      "# Between\n"
      "[todo-list]{\n- b\n}\n";
  const std::string h = head(compile(doc));
  const std::string packages =
      "\\usepackage{enumitem}\n\\usepackage{amssymb}\n\\usepackage{pifont}\n\n";
  const std::string snippet =
      "\\newlist{todolist}{itemize}{1}\n"
      "\\newcommand{\\done}{\\rlap{$\\square$}{\\large\\hspace{1pt}\\ding{51}}\\hspace{-2.5pt}}\n"
      "\\newcommand{\\undone}{\\rlap{$\\square$}{\\large\\hspace{1pt}\\ding{55}}}\n\n";
  const std::string start = "\\documentclass{article}\n\n" + packages;
  ASSERT_EQ(start, h.substr(0, start.size()));
  // Two comment lines of our own wording, then the definitions, once.
  const size_t second = h.find('\n', start.size()) + 1;
  EXPECT_EQ("%% ", h.substr(start.size(), 3));
  EXPECT_EQ("%% ", h.substr(second, 3));
  EXPECT_EQ(snippet, h.substr(h.find('\n', second) + 1));

  // Lists without options need no package.
  EXPECT_EQ("\\documentclass{article}\n\n", head(compile("[unordered-list]{\n- a\n}\n")));
}

TEST(List, ListsFollowTheDocumentOrder) {
  const std::string doc = "# A\n[unordered-list]{\n- x\n}\n[ordered-list]{\n1. y\n}\n# B\n";
  EXPECT_EQ(
      "\n\t\\section*{A}\n"
      "\t\\begin{itemize}\n\t\t\\item x\n\t\\end{itemize}\n"
      "\t\\begin{enumerate} \n\t\t\\item y\n\t\\end{enumerate}\n"
      "\n\t\\section*{B}\n",
      body(compile(doc)));
}

// ---------------------------------------------------------------------------
// Nested lists

TEST(NestedList, WorkedExample) {
  const std::string src = "1. One\n    - Sub one\n    - Sub two\n        - Deep\n2. Two\n";
  EXPECT_EQ(
      "\t\\begin{enumerate}\n"
      "\t\t\\item One\n"
      "\t\t\\begin{enumerate}\n"
      "\t\t\t\\item Sub one\n"
      "\t\t\t\\item Sub two\n"
      "\t\t\t\\begin{enumerate}\n"
      "\t\t\t\t\\item Deep\n"
      "\t\t\t\\end{enumerate}\n"
      "\t\t\\end{enumerate}\n"
      "\t\t\\item Two\n"
      "\t\\end{enumerate}\n",
      list("nested-list", src));
}

TEST(NestedList, Shapes) {
  const std::string sp4(4, ' '), sp8(8, ' '), sp12(12, ' '), sp16(16, ' '), sp20(20, ' ');
  const Case cases[] = {
      {"1. a\n2. b\n", "\t\\begin{enumerate}\n\t\t\\item a\n\t\t\\item b\n\t\\end{enumerate}\n"},
      // The last line at level 3 closes levels 3 to 0.
      {"1. a\n" + sp4 + "- b\n" + sp8 + "- c\n" + sp12 + "- d\n",
       "\t\\begin{enumerate}\n\t\t\\item a\n"
       "\t\t\\begin{enumerate}\n\t\t\t\\item b\n"
       "\t\t\t\\begin{enumerate}\n\t\t\t\t\\item c\n"
       "\t\t\t\t\\begin{enumerate}\n\t\t\t\t\t\\item d\n"
       "\t\t\t\t\\end{enumerate}\n\t\t\t\\end{enumerate}\n\t\t\\end{enumerate}\n\t\\end{enumerate}"
       "\n"},
      // The two inner levels are itemize.
      {sp16 + "+ e\n" + sp20 + "* f\n",
       "\t\t\t\t\t\\begin{itemize}\n\t\t\t\t\t\t\\item e\n"
       "\t\t\t\t\t\t\\begin{itemize}\n\t\t\t\t\t\t\t\\item f\n"
       "\t\t\t\t\t\t\\end{itemize}\n\t\t\t\t\t\\end{itemize}\n"},
      // Only open environments are closed: a jump from 0 to 2 and back.
      {"1. a\n" + sp8 + "- c\n2. b\n",
       "\t\\begin{enumerate}\n\t\t\\item a\n"
       "\t\t\t\\begin{enumerate}\n\t\t\t\t\\item c\n\t\t\t\\end{enumerate}\n"
       "\t\t\\item b\n\t\\end{enumerate}\n"},
      {sp4 + "- a\n", "\t\t\\begin{enumerate}\n\t\t\t\\item a\n\t\t\\end{enumerate}\n"},
      // A return to level 0 closes level 1; a later level-1 entry opens it again.
      {"1. a\n" + sp4 + "- b\n" + sp4 + "- c\n2. d\n" + sp4 + "- e\n",
       "\t\\begin{enumerate}\n\t\t\\item a\n"
       "\t\t\\begin{enumerate}\n\t\t\t\\item b\n\t\t\t\\item c\n\t\t\\end{enumerate}\n"
       "\t\t\\item d\n"
       "\t\t\\begin{enumerate}\n\t\t\t\\item e\n\t\t\\end{enumerate}\n\t\\end{enumerate}\n"},
      // Indentation that is no level produces nothing, also as the last line,
      // and the list is still closed.
      {"1. a\n  - x\n      - y\n" + std::string(18, ' ') + "- z\n",
       "\t\\begin{enumerate}\n\t\t\\item a\n\t\\end{enumerate}\n"},
      // Deeper than the deepest level, by any amount: kept there.
      {"- top\n" + std::string(21, ' ') + "- deep\n" + std::string(40, ' ') + "- deeper\n" + sp4 +
           "- back\n",
       "\t\\begin{enumerate}\n\t\t\\item top\n"
       "\t\t\t\t\t\t\\begin{itemize}\n\t\t\t\t\t\t\t\\item deep\n\t\t\t\t\t\t\t\\item deeper\n"
       "\t\t\t\t\t\t\\end{itemize}\n"
       "\t\t\\begin{enumerate}\n\t\t\t\\item back\n\t\t\\end{enumerate}\n\t\\end{enumerate}\n"},
      {"1. a\n" + sp8 + "- b\n      - x\n2. c\n",
       "\t\\begin{enumerate}\n\t\t\\item a\n"
       "\t\t\t\\begin{enumerate}\n\t\t\t\t\\item b\n\t\t\t\\end{enumerate}\n"
       "\t\t\\item c\n\t\\end{enumerate}\n"},
      // Blank lines are empty lines.
      {"1. a\n    \n \t\n2. b\n",
       "\t\\begin{enumerate}\n\t\t\\item a\n\t\t\\item b\n\t\\end{enumerate}\n"},
      // A TAB is no indentation; the markers do not choose the environment.
      {"\t- a\n" + sp4 + "3. b\n",
       "\t\\begin{enumerate}\n\t\t\\item a\n\t\t\\begin{enumerate}\n\t\t\t\\item b\n"
       "\t\t\\end{enumerate}\n\t\\end{enumerate}\n"},
      // The entry on the line of the closing brace is kept.
      {"1. a\n" + sp4 + "- b",
       "\t\\begin{enumerate}\n\t\t\\item a\n\t\t\\begin{enumerate}\n\t\t\t\\item b\n"
       "\t\t\\end{enumerate}\n\t\\end{enumerate}\n"},
      {"", ""},
      {"\n\n  \n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.want, list("nested-list", c.in));
  }
}

TEST(NestedList, Entries) {
  const Case cases[] = {
      {"    - text", "\\item text"},
      {"    + text", "\\item text"},
      {"    * text", "\\item text"},
      {"    3. text", "\\item text"},
      {"a- text", "\\item text"},
      {"1. a.b", "\\item a.b"},
      // Without a marker after the label the label is the entry text.
      {"- text", "\\item text"},
      {"1) text", "\\item 1) text"},
      {"    text", "\\item text"},
      {"    -", "\\item"},
      {"-", "\\item"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const std::string code = list("nested-list", c.in + "\n");
    const size_t item = code.find('\n') + 1;
    const size_t tab = code.find_first_not_of('\t', item);
    EXPECT_EQ(c.want, code.substr(tab, code.find('\n', item) - tab));
  }
}

// Every indentation sequence of four lines gives properly nested environments.
TEST(NestedList, AlwaysBalanced) {
  const int widths[] = {-1, 0, 2, 4, 6, 8, 12, 16, 20, 24};
  const int n = sizeof widths / sizeof widths[0];
  for (int code = 0; code < n * n * n * n; ++code) {
    std::string src;
    for (int i = 0, c = code; i < 4; ++i, c /= n) {
      const int w = widths[c % n];
      src += w < 0 ? "  \n" : std::string(w, ' ') + "- x\n";
    }
    SCOPED_TRACE(src);
    const std::string out = list("nested-list", src);
    std::vector<std::string> stack;
    size_t pos = 0;
    while (pos < out.size()) {
      const size_t end = out.find('\n', pos);
      const std::string line = out.substr(pos, end - pos);
      pos = end + 1;
      const size_t tabs = line.find_first_not_of('\t');
      const std::string text = line.substr(tabs);
      if (text.rfind("\\begin{", 0) == 0) {
        stack.push_back(text.substr(7));
        ASSERT_LE(stack.size(), 6u);
      } else if (text.rfind("\\end{", 0) == 0) {
        ASSERT_FALSE(stack.empty());
        ASSERT_EQ(stack.back(), text.substr(5));
        stack.pop_back();
      } else {
        ASSERT_FALSE(stack.empty()) << "entry outside an environment";
      }
    }
    EXPECT_TRUE(stack.empty());
  }
}

TEST(NestedList, LongBodyCompletes) {
  std::string src;
  for (int i = 0; i < 100000; ++i) src += std::string(4 * (i % 6), ' ') + "- x\n";
  const std::string out = list("nested-list", src);
  EXPECT_EQ("\t\\end{enumerate}\n", out.substr(out.size() - 17));
}

}  // namespace
