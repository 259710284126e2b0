#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "lexer.h"
#include "test_util.h"

namespace {

using testing_util::body;
using testing_util::compile;

// One source text, converted as a text line and as a list body.
struct Case {
  const char* in;
  const char* text_line;
  const char* list_body;
};

void check(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->in);
    EXPECT_EQ(c->text_line, Markup::renderLine(testing_util::registry(), c->in));
    bool open = false;
    EXPECT_EQ(c->list_body, Markup::renderListText(testing_util::registry(), c->in, open));
  }
}

TEST(Inline, Emphasis) {
  const Case cases[] = {
      {"**bold** __bold__", "\\textbf{bold} \\textbf{bold}", "\\textbf{bold} \\textbf{bold}"},
      {"*it* _it_", "\\textit{it} \\textit{it}", "\\textit{it} \\textit{it}"},
      {"~~under~~", "\\underline{under}", "\\underline{under}"},
      // A marker before a space does not open; one after a space does not close.
      {"5 * 3", "5 * 3", "5 * 3"},
      {"a *b *c", "a \\textit{b *c}", "a \\textit{b *c"},
      {"2*3*4", "2\\textit{3}4", "2\\textit{3}4"},
      // Inside a word an underscore is a literal one; at a word's edge it marks.
      {"snake_case_name", "snake\\_case\\_name", "snake\\_case\\_name"},
      {"aq_05, _x_y_ (_z_). a_*b*", "aq\\_05, \\textit{x\\_y} (\\textit{z}). a\\_\\textit{b}",
       "aq\\_05, \\textit{x\\_y} (\\textit{z}). a\\_\\textit{b}"},
      {"__a_b__ x__y", "\\textbf{a\\_b} x\\_\\_y", "\\textbf{a\\_b} x\\_\\_y"},
      {"a_ b", "a\\_ b", "a\\_ b"},
      // Any closing marker closes the one open group: groups never nest.
      {"**a_ b", "\\textbf{a} b", "\\textbf{a} b"},
      {"**~~x~~**", "\\textbf{\\~{}\\~{}x}*\\textit{}", "\\textbf{\\~{}\\~{}x}*\\textit{"},
      {"***x***", "\\textbf{*x}*", "\\textbf{*x}*"},
      // The character after a replaced marker is escaped but never opens or closes.
      {"*_a_", "\\textit{\\_a}", "\\textit{\\_a}"},
      {"*<*", "\\textit{\\textless{}}", "\\textit{\\textless{}}"},
      // A single tilde is no marker, and "~~" before a space does not open.
      {"~a~ ~~ b", "\\~{}a\\~{} \\~{}\\~{} b", "\\~{}a\\~{} \\~{}\\~{} b"},
      // Open at the end: a text line is closed, a list body is not.
      {"**open", "\\textbf{open}", "\\textbf{open"},
      {"ab**", "ab*\\textit{}", "ab*\\textit{"},
      {"a_", "a\\_", "a\\_"},
      {"__", "\\_\\textit{}", "\\_\\textit{"},
      {"** x", "** x", "** x"},
  };
  check(std::begin(cases), std::end(cases));
}

TEST(Inline, ListBodyGroupsSpanLines) {
  const Case cases[] = {
      {"- *a\n- b*\n", "- \\textit{a\n- b}\n", "- \\textit{a\n- b}\n"},
      // A line feed or a TAB is no space: it does not stop a marker.
      {"x *\n*", "x \\textit{\n}", "x \\textit{\n}"},
      {"- **a\n- b\n", "- \\textbf{a\n- b\n}", "- \\textbf{a\n- b\n"},
  };
  check(std::begin(cases), std::end(cases));
}

TEST(Inline, Escapes) {
  const Case cases[] = {
      {"50% & more", "50\\% \\& more", "50\\% \\& more"},
      {"#$%&{}", "\\#\\$\\%\\&\\{\\}", "\\#\\$\\%\\&\\{\\}"},
      {"x^2 ~home", "x\\^{}2 \\~{}home", "x\\^{}2 \\~{}home"},
      {"x<y a>>b", "x\\textless{}y a\\textgreater{}\\textgreater{}b",
       "x\\textless{}y a\\textgreater{}\\textgreater{}b"},
      {"C:\\dir \\", "C:\\textbackslash{}dir \\textbackslash{}",
       "C:\\textbackslash{}dir \\textbackslash{}"},
      {"it's", "it's", "it's"},
      {"\xc2\xa1Hola! \xc2\xbfQu\xc3\xa9?", "\xc2\xa1Hola! \xc2\xbfQu\xc3\xa9?",
       "\xc2\xa1Hola! \xc2\xbfQu\xc3\xa9?"},
      {"", "", ""},
  };
  check(std::begin(cases), std::end(cases));
}

// A straight double quote opens where a word starts and closes elsewhere;
// "!`" and "?`" are not the inverted marks.
TEST(Inline, QuotesAndMarks) {
  const Case cases[] = {
      {"\"straight\"", "``straight''", "``straight''"},
      {"say \"a b\" (\"c\") [\"d\"]", "say ``a b'' (``c'') [``d'']", "say ``a b'' (``c'') [``d'']"},
      {"5\" x\"y", "5'' x''y", "5'' x''y"},
      {"*\"it\"*", "\\textit{``it''}", "\\textit{``it''}"},
      {"dogs'\"", "dogs'{}''", "dogs'{}''"},
      {"\"\"", "``''", "``''"},
      // One backquote each: no code span, so the marks stay apart.
      {"!`Hola!", "!{}`Hola!", "!{}`Hola!"},
      {"?`Que? a", "?{}`Que? a", "?{}`Que? a"},
      // Two backquotes make a code span, which wins.
      {"!`a` b", "!\\texttt{a} b", "!\\texttt{a} b"},
      {"\xc2\xa1Hola! \xc2\xbfQue?", "\xc2\xa1Hola! \xc2\xbfQue?", "\xc2\xa1Hola! \xc2\xbfQue?"},
  };
  check(std::begin(cases), std::end(cases));
}

TEST(Inline, CitationsInTextLinesOnly) {
  const Case cases[] = {
      {"see [12]", "see \\cite{12}", "see [12]"},
      {"[1][2]x", "\\cite{1}\\cite{2}x", "[1][2]x"},
      {"[]", "[]", "[]"},  // a citation names at least one key
      {"[@garcia1967] [@a-b_c:d.e; @x] [@ a] [@] [@k", "\\cite{garcia1967} \\cite{a-b_c:d.e,x} [@ a] [@] [@k",
       "[@garcia1967] [@a-b\\_c:d.e; @x] [@ a] [@] [@k"},
      {"[][1]", "[]\\cite{1}", "[][1]"},
      {"[12a] [ 1] [1", "[12a] [ 1] [1", "[12a] [ 1] [1"},
      {"[[3]", "[\\cite{3}", "[[3]"},
      // After a citation the next character is examined as usual.
      {"[3]*x*", "\\cite{3}\\textit{x}", "[3]\\textit{x}"},
  };
  check(std::begin(cases), std::end(cases));
}

TEST(Inline, HardLineBreakInTextLinesOnly) {
  const Case cases[] = {
      {"end  ", "end\\newline  ", "end  "},
      {"end   ", "end \\newline  ", "end   "},
      {"end ", "end ", "end "},
      {"  ", "\\newline  ", "  "},
      {"a  b", "a  b", "a  b"},
      // The break is tested at the marker's position, before it is replaced.
      {"*x*  ", "\\textit{x}  ", "\\textit{x}  "},
      {"*x  ", "\\textit{x\\newline  }", "\\textit{x  "},
      {"50%  ", "50\\%\\newline  ", "50\\%  "},
  };
  check(std::begin(cases), std::end(cases));
}

// Headings and parameter values are text lines too; each line starts afresh.
// Plain runs are found many bytes at a time: wherever a special byte falls
// in the line, letters in front of it only come first in the output. The
// letters reach past the first 64 bytes, and the longest lines end beyond a
// second 64.
TEST(Inline, EverySpecialByteAtEveryPlace) {
  const std::string specials = "*_~#$%&{}^<>\\[]|\t`@:\";=?!'.,()-0\x02\x1c";
  std::string samples[] = {"x", "xa", "xa b", "xab cd ef gh ij kl mn op"};
  for (const std::string& tail : samples) {
    for (char c : specials) {
      for (const std::string& after :
           {std::string(), std::string("y z"), std::string(20, 'w'), std::string(70, 'w') + "%"}) {
        const std::string line = tail + c + after;
        resetGlobalState();
        const std::string base = Markup::renderLine(testing_util::registry(), line);
        for (size_t k = 1; k <= 70; ++k) {
          SCOPED_TRACE(std::to_string(k) + " letters before \"" + line + "\"");
          resetGlobalState();
          EXPECT_EQ(std::string(k, 'a') + base, Markup::renderLine(testing_util::registry(), std::string(k, 'a') + line));
        }
      }
    }
  }
  resetGlobalState();
}

// A text line is read many bytes at a time too: a byte that cannot stand in
// it ends it wherever it is, one that can never does.
TEST(Inline, EveryTextLineByteAtEveryPlace) {
  for (size_t k = 0; k <= 40; ++k) {
    const std::string before(k, 'a'), after(40 - k, 'b');
    for (const char* bad : {"\x01", "\x7f", "\xff", "\x80", "\xc3"}) {
      SCOPED_TRACE(k);
      EXPECT_EQ("Line 1: invalid character", testing_util::parseError(before + bad + after + "\n"));
    }
    for (const char* good : {"\t", "~", " ", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"}) {
      SCOPED_TRACE(k);
      const std::string text = before + good + after;
      Ast::Document* root = testing_util::parse(text + "\n");
      ASSERT_EQ(1u, root->elements.size());
      EXPECT_EQ(Ast::Kind::Text, root->elements[0]->kind);
    }
  }
  resetGlobalState();
}

TEST(Inline, ThroughTheScanner) {
  testing::internal::CaptureStdout();
  const std::string doc = compile(
      "# **Bold heading\n"
      "line with *open\n"
      "next_ line\n"
      "!--\n"
      "cover: default {\n"
      "title: R&D *plan*\n"
      "}\n"
      "--!\n");
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_EQ(
      "\n\t\\section*{\\textbf{Bold heading}}\n"
      "\tline with \\textit{open}\n"
      "\tnext\\_ line\n"
      "\t\\title{R\\&D \\textit{plan}}\n"
      "\t\\maketitle\n",
      body(doc));
  resetGlobalState();
}

// The scanner hands a list body over as written; the list converts it entry
// by entry, without citations or breaks, closing what an entry leaves open.
TEST(Inline, ListBodyThroughTheScanner) {
  resetGlobalState();
  const std::string src = "[unordered-list]{\n- *a* [1]  \n- b_c}\n";
  std::istringstream in(src);
  Lexer lexer(in, testing_util::registry());
  // Every token places a value in the slot (a view for texts and block
  // bodies, a string for the others); the slot does not free it itself.
  using Tok = Grammar::Parser::token;
  Grammar::Parser::semantic_type value;
  std::string content;
  for (int tok; (tok = lexer.getNextToken(&value)) != 0;) {
    const bool view = tok == Tok::TOK_TEXT || tok == Tok::TOK_TABLELABEL ||
                      tok == Tok::TOK_LISTCONTENT || tok == Tok::TOK_BIBCONTENT;
    if (tok == Tok::TOK_LISTCONTENT) content = std::string(value.as<std::string_view>());
    if (view)
      value.destroy<std::string_view>();
    else
      value.destroy<std::string>();
  }
  EXPECT_EQ("\n- *a* [1]  \n- b_c", content);
  EXPECT_EQ(
      "\t\\begin{itemize}\n\t\t\\item \\textit{a} [1]\n\t\t\\item b\\_c\n\t\\end{itemize}\n",
      body(compile(src)));
  resetGlobalState();
}

// Page furniture edge cases the golden documents do not show: source, body, stdout.
TEST(PageFurniture, Fixtures) {
  testing_util::ScopedEnv color("FORCE_COLOR", "1");
  auto warning = [](const std::string& name) {
    return "The \x1b[1;33m" + name + "\x1b[0m parameter will take the default value\n";
  };
  struct Fixture {
    const char* src;
    const char* body;
    std::string out;
  };
  const Fixture cases[] = {
      {"!--\nnumbered: Yes\n--!\n# Intro\n", "\n\t\\section*{Intro}\n", warning("numbered")},
      {"!--\nnumbered: yes\nnumbered: no\n--!\n# Intro\n", "\n\t\\section{Intro}\n", ""},
      // Two final spaces make the value "yes\newline...": no longer "yes".
      {"!--\nnumbered: yes  \n--!\n# Intro\n", "\n\t\\section*{Intro}\n", warning("numbered")},
      {"!--\ncover: report {\nauthor: & A\ndate: today\n}\n--!\n",
       "\t\\begin{titlepage}\n\t\t\\centering\n\t\t\\large Autores \\par\n\t\t\\Large  \\par\n"
       "\t\t\\Large  A \\par\n\t\t\\vfill\n"
       "\t\t\\Large \\today \\par\n\t\t\\vfill\n\t\\end{titlepage}\n",
       ""},
      // Only the escape before "&" is dropped; command words and other escapes stay.
      {"!--\ncover: default {\nauthor: A\\B <C> & D#1\n}\n--!\n",
       "\t\\author{A\\textbackslash{}B \\textless{}C\\textgreater{} \\and D\\#1}\n\t\\title{}\n"
       "\t\\maketitle\n",
       ""},
      // Without blanks around "&" the separator still ends before the next name.
      {"!--\ncover: default {\nauthor: Ana&Luis&\n}\n--!\n",
       "\t\\author{Ana\\and Luis\\and}\n\t\\title{}\n\t\\maketitle\n", ""},
      {"!--\ncover: report {\nauthor: Ana&Luis\n}\n--!\n",
       "\t\\begin{titlepage}\n\t\t\\centering\n\t\t\\large Autores \\par\n"
       "\t\t\\Large Ana \\par\n\t\t\\Large Luis \\par\n\t\t\\vfill\n\t\\end{titlepage}\n",
       ""},
      // An "&" inside a link's group belongs to the link: no name ends there.
      {"!--\ncover: default {\nauthor: Ada <https://x.org/?a=1&b=2> & Bob\n}\n--!\n",
       "\t\\author{Ada \\url{https://x.org/?a=1&b=2} \\and Bob}\n\t\\title{}\n\t\\maketitle\n", ""},
      // A group over a separator is closed and opened again around it.
      {"!--\ncover: default {\nauthor: *Ana & Luis* & **Marta\n}\n--!\n",
       "\t\\author{\\textit{Ana }\\and \\textit{ Luis} \\and \\textbf{Marta}}\n\t\\title{}\n"
       "\t\\maketitle\n",
       ""},
      {"!--\ncover: report {\nauthor: _A<b> & \\{x_\n}\n--!\n",
       "\t\\begin{titlepage}\n\t\t\\centering\n\t\t\\large Autores \\par\n"
       "\t\t\\Large \\textit{A\\textless{}b\\textgreater{} } \\par\n"
       "\t\t\\Large \\textit{ \\textbackslash{}\\{x} \\par\n\t\t\\vfill\n\t\\end{titlepage}\n",
       ""},
      {"!--\ncover: report {\nauthor: A#1 & B%\n}\n--!\n",
       "\t\\begin{titlepage}\n\t\t\\centering\n\t\t\\large Autores \\par\n"
       "\t\t\\Large A\\#1  \\par\n\t\t\\Large  B\\% \\par\n\t\t\\vfill\n\t\\end{titlepage}\n",
       ""},
      {"!--\ntoc: custom {\ndepth: 0\n}\n--!\n", "\t\\setcounter{tocdepth}{3}\n", warning("depth")},
      {"!--\ntoc: custom {\ndepth: deep\n}\n--!\n", "\t\\setcounter{tocdepth}{3}\n",
       warning("depth")},
      {"!--\ntoc: custom {\ndepth: 99999999999999999999\n}\n--!\n", "\t\\setcounter{tocdepth}{3}\n",
       warning("depth")},
      {"!--\ntoc: custom {\ndepth: 5\n}\n--!\n", "\t\\setcounter{tocdepth}{5}\n", ""},
      {"!--\ntoc: no\nlof: yes!\nlot: Yes\n--!\n", "", ""},
  };
  for (const Fixture& c : cases) {
    SCOPED_TRACE(c.src);
    testing::internal::CaptureStdout();
    const std::string doc = compile(c.src);
    EXPECT_EQ(c.out, testing::internal::GetCapturedStdout());
    EXPECT_EQ(c.body, body(doc));
  }
  resetGlobalState();
}

}  // namespace
