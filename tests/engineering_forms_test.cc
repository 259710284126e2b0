// Math, code, links, footnotes and cross-references: the inline cases with
// their exact LaTeX, the block forms, their errors and their packages.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "lexer.h"
#include "test_util.h"
#include "xref.h"

namespace {

using testing_util::body;
using testing_util::compile;
using testing_util::head;
using testing_util::parse;
using testing_util::parseError;

// Compiles short sources and compares the LaTeX they give for math, code, links, footnotes, labels
// and references, then the error texts, the requested packages and the map from output lines to
// source lines. Inline cases are tables of Case rows that check() sends one by one through line(),
// which strips the frame of a body line. Block forms call compile(), parse() or parseError()
// themselves and look at the whole body, the head or the message. Global state outlives a compile,
// so line() and many of the tests call resetGlobalState() once they have their result.
struct Case {
  const char* in;
  const char* out;
};

// One text line through the scanner: the body line without its TAB and line feed.
std::string line(const std::string& src) {
  std::string b = body(compile(src + "\n"));
  resetGlobalState();
  // Strips the frame only when both ends are there: "\ta b\n" has 5 bytes and gives substr(1, 3),
  // "a b". Other output is returned whole, so the mismatch shows in the failure. The size test
  // comes first because front() and back() need a non-empty string.
  if (b.size() >= 2 && b.front() == '\t' && b.back() == '\n') b = b.substr(1, b.size() - 2);
  return b;
}

// Takes a half-open range. EXPECT_EQ lets the loop go on after a failure, so one run reports every
// wrong row, each with its source in the trace.
void check(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->in);
    EXPECT_EQ(c->out, line(c->in));
  }
}

TEST(InlineForms, Dollars) {
  const Case cases[] = {
      {"$T = 2\\pi\\sqrt{L/g}$ s", "$T = 2\\pi\\sqrt{L/g}$ s"},
      // Inside math nothing is converted: markers, escapes, citations.
      {"$a_1*b_2*c [3] % x$", "$a_1*b_2*c [3] % x$"},
      // A blank after the opener or before the closer, a digit after the closer.
      {"$5 and $10", "\\$5 and \\$10"},
      // A dollar that cannot close ends the search: a price, then math.
      {"$5 and $x^2$", "\\$5 and $x^2$"},
      {"costs $5 $\\alpha$ more", "costs \\$5 $\\alpha$ more"},
      {"$ x$", "\\$ x\\$"},
      {"$x $ y", "\\$x \\$ y"},
      {"$x$5", "\\$x\\$5"},
      {"$x$ $y$", "$x$ $y$"},
      {"\\$3 and \\$x$", "\\$3 and \\$x\\$"},
      {"$\\$5$", "$\\$5$"},
      // A doubled backslash before a dollar is math's line break, and the
      // dollar after it closes; a third makes it the math's own dollar.
      {"$a \\\\$ and $b$", "$a \\\\$ and $b$"},
      {"$a \\\\\\$ b$", "$a \\\\\\$ b$"},
      {"a $$ b $$", "a \\$\\$ b \\$\\$"},
      {"*see $x_1$*", "\\textit{see $x_1$}"},
  };
  check(std::begin(cases), std::end(cases));
}

TEST(InlineForms, CodeSpans) {
  const Case cases[] = {
      {"`a**b**`", "\\texttt{a**b**}"},
      {"`# $ % & _ { } ~ ^ \\ < > '` x",
       "\\texttt{\\# \\$ \\% \\& \\char95{} \\char123{} \\char125{} \\char126{} \\char94{} "
       "\\char92{} \\char60{} \\char62{} \\textquotesingle{}} x"},
      // A double quote is a babel shorthand in Spanish or German: set by number.
      {"`s = \"R\" + \"-\"`", "\\texttt{s = \\char34{}R\\char34{} + \\char34{}-\\char34{}}"},
      {"`a  b`", "\\texttt{a \\ b}"},
      {"`` a`b ``", "\\texttt{a\\textasciigrave{}b}"},
      {"`[1] $x$ https://x.org`", "\\texttt{[1] \\$x\\$ https://x.org}"},
      // What the typewriter font lacks comes from the roman one; the rest as typed.
      {"`a™ ĳ é ‱`", "\\texttt{a\\textrm{™} \\textrm{ĳ} é \\textrm{‱}}"},
      // Without its closing run the backquote is text.
      {"a `b", "a `b"},
      {"``a`", "``a`"},
  };
  check(std::begin(cases), std::end(cases));
}

TEST(InlineForms, Urls) {
  const Case cases[] = {
      {"at https://github.com/a/pendulum_lab.", "at \\url{https://github.com/a/pendulum_lab}."},
      {"http://x.org/a_b%20c#f~u", "\\url{http://x.org/a_b\\%20c\\#f~u}"},
      {"(see https://x.org/w_(y))", "(see \\url{https://x.org/w_(y)})"},
      {"<https://x.org/a_b?q=1&r=2>", "\\url{https://x.org/a_b?q=1&r=2}"},
      {"[the *manual*](https://x.org/m#top) here", "\\href{https://x.org/m\\#top}{the \\textit{manual}} here"},
      {"[mail](mailto:ana@example.com)", "\\href{mailto:ana@example.com}{mail}"},
      // Not URLs: no word start, no "//", no address after it, another scheme.
      {"xhttps://a.b", "xhttps://a.b"},
      {"http:/a https:// x", "http:/a https:// x"},
      {"[a](file.pdf) <ftp://x>", "[a](file.pdf) \\textless{}ftp://x\\textgreater{}"},
      {"ana@example.com", "ana@example.com"},
  };
  check(std::begin(cases), std::end(cases));
}

TEST(InlineForms, FootnotesAndReferences) {
  const Case cases[] = {
      {"a[^1] b\n[^1]: The *note* [2].", "a\\footnote{The \\textit{note} \\cite{2}.} b"},
      // \\underline's box would lose it: the text follows the group.
      {"~~x[^1]~~ y\n[^1]: N.",
       "\\underline{x\\stepcounter{footnote}\\footnotemark[\\value{footnote}]}"
       "\\footnotetext[\\value{footnote}]{N.} y"},
      {"x[^n-1]\n[^n-1]: see @fig:a and [^n-1].\n![A {#fig:a}](a.png)",
       "x\\footnote{see Figure~\\ref{fig:a} and [\\^{}n-1].}"},
      {"@fig:a, @tbl:b; (@eq:c) @sec:d-e.",
       "Figure~\\ref{fig:a}, Table~\\ref{tbl:b}; (Equation~\\eqref{eq:c}) Section~\\ref{sec:d-e}."},
      // A reference needs a word start and a kind.
      {"ana@fig:x me@example.org @figure @fig: @", "ana@fig:x me@example.org @figure @fig: @"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const std::string b = body(compile(std::string(c.in) + "\n"));
    EXPECT_EQ(std::string("\t") + c.out + "\n", b.substr(0, b.find('\n') + 1));
    resetGlobalState();
  }
}

TEST(InlineForms, ListBodies) {
  EXPECT_EQ("\t\\begin{itemize}\n\t\t\\item \\texttt{a*b*} and $x_1$ at \\url{https://x.org/a_b}\n"
            "\t\\end{itemize}\n",
            body(compile("[unordered-list]{\n- `a*b*` and $x_1$ at https://x.org/a_b\n}\n")));
  resetGlobalState();
}

// A heading takes only a label of the kind sec. With {#fig:x} the braces and the # are ordinary
// characters of the title and are escaped.
TEST(BlockForms, HeadingLabels) {
  EXPECT_EQ("\n\t\\section*{Intro}\\label{sec:intro}\n\n\t\\section*{A \\{\\#fig:x\\}}\n",
            body(compile("# Intro {#sec:intro}\n# A {#fig:x}\n")));
  resetGlobalState();
}

TEST(BlockForms, FenceLanguages) {
  testing_util::ScopedEnv force("FORCE_COLOR", nullptr);
  testing::internal::CaptureStdout();  // a file: no colour codes
  const std::string doc = compile("```C++\nint x;\n```\n~~~~ klingon\nqapla'\n~~~~\n");
  EXPECT_EQ("Line 4: no highlighting for the language \"klingon\": the code is printed plain\n",
            testing::internal::GetCapturedStdout());
  EXPECT_EQ("\t\\begin{lstlisting}[language=C++]\nint x;\n\\end{lstlisting}\n"
            "\t\\begin{lstlisting}\nqapla'\n\\end{lstlisting}\n",
            body(doc));
  resetGlobalState();
}

// The fence opens with four backquotes and is closed by five, indented and followed by blanks: a
// longer run closes too, while the three backquotes before it do not.
TEST(BlockForms, FencesCloseOnlyOnTheirOwnRun) {
  // A shorter run, the other character or text after the run is content.
  EXPECT_EQ("\t\\begin{lstlisting}\n```\n~~~~\n```` x\n\\end{lstlisting}\n",
            body(compile("````\n```\n~~~~\n```` x\n  `````  \n")));
  resetGlobalState();
}

// A block that holds the end of a listing is written in an environment of
// folio's own, whose end it does not hold: the listing does not stop early.
TEST(BlockForms, CodeHoldingTheListingsEnd) {
  EXPECT_EQ("\t\\begin{lstlisting}\nx\n\\end{lstlisting}\n", body(compile("```\nx\n```\n")));
  const std::string doc = compile("```\na\n\\end{lstlisting}\nb \\end{foliocode}\n```\n");
  EXPECT_EQ("\t\\begin{foliocodex}\na\n\\end{lstlisting}\nb \\end{foliocode}\n\\end{foliocodex}\n",
            body(doc));
  EXPECT_NE(std::string::npos,
            head(doc).find("\\lstnewenvironment{foliocodex}[1][]{\\lstset{#1}}{}\n\n"));
  EXPECT_EQ(std::string::npos, head(doc).find("{foliocode}["));
  resetGlobalState();
  // The options would end at the dialect's "]": the name is braced.
  EXPECT_EQ("\t\\begin{foliocode}[language={[LaTeX]TeX}]\n\\begin{lstlisting}\nx\n\\end{lstlisting}\n"
            "\\end{foliocode}\n",
            body(compile("```latex\n\\begin{lstlisting}\nx\n\\end{lstlisting}\n```\n")));
  resetGlobalState();
  EXPECT_EQ("\t\\begin{lstlisting}[language={[LaTeX]TeX}]\nx\n\\end{lstlisting}\n",
            body(compile("```latex\nx\n```\n")));
}

// listings cuts a character it has no spelling for into its bytes: every
// one a block holds gets one in the block's options.
TEST(BlockForms, CodeBlocksSpellEveryCharacter) {
  struct Fixture {
    const char* src;
    const char* body_part;  // where the block's options end, and after
    const char* head_part;  // nullptr: nothing asked of the preamble
  };
  const char* const kCharacter =
      "\\makeatletter\n\\newcommand*\\foliochar[1]{\\expandafter\\UTFviii@defined"
      "\\csname u8:\\detokenize{#1}\\endcsname}\n\\makeatother\n\n";
  const Fixture cases[] = {
      // A letter of no list: the character UTF-8 reading gives for its bytes.
      {"```\nð ¤ ā\n```\n",
       "1 {ð}{{\\foliochar{ð}}}1 {¤}{{\\foliochar{¤}}}1 {ā}{{\\foliochar{ā}}}1]\nð ¤ ā\n", kCharacter},
      // What the typewriter font lacks comes from the roman one.
      {"```\n™ ĳ\n```\n", "1 {™}{{\\textrm{\\texttrademark{}}}}1 {ĳ}{{\\textrm{\\foliochar{ĳ}}}}1]\n",
       kCharacter},
      // A dialect is braced, also before the letters.
      {"```fortran\nx – y\n```\n", "\t\\begin{lstlisting}[language={[95]Fortran}, literate={á}{{\\'a}}1 ",
       nullptr},
      {"```fortran\nx – y\n```\n", " {–}{{\\textendash{}}}1]\nx – y\n\\end{lstlisting}\n", nullptr},
      // No font has it: no spelling, the checks of --pdf name it on its line.
      {"```\nx ☃\n```\n", "\t\\begin{lstlisting}\nx ☃\n\\end{lstlisting}\n", nullptr},
      // French reads R's definition in the preamble, once.
      {"!--\nlanguage: french\n--!\n```latex\ny\n```\n```r\nx\n```\n```R\nz\n```\n",
       "\t\\begin{lstlisting}[language=R]\nz\n", "\n\\lstloadlanguages{R}\n\n"},
  };
  for (const Fixture& c : cases) {
    SCOPED_TRACE(c.src);
    const std::string doc = compile(c.src);
    EXPECT_NE(std::string::npos, body(doc).find(c.body_part)) << body(doc);
    if (c.head_part != nullptr) {
      EXPECT_NE(std::string::npos, head(doc).find(c.head_part)) << head(doc);
    }
    if (c.head_part != kCharacter) {
      EXPECT_EQ(std::string::npos, head(doc).find("foliochar"));
    }
    resetGlobalState();
  }
  // Other languages, and French without R, read nothing there.
  for (const char* src : {"!--\nlanguage: ngerman\n--!\n```r\nx\n```\n",
                          "!--\nlanguage: french\n--!\n```python\nx\n```\n"}) {
    EXPECT_EQ(std::string::npos, compile(src).find("lstloadlanguages")) << src;
    resetGlobalState();
  }
}

// These fences look like code with a language, but both opening words lead to a bibliography node,
// closed by the same "bib```".
TEST(BlockForms, BibliographyFenceKeepsItsMeaning) {
  for (const char* src : {"```bib\n[1]: misc {\ntitle: T\n}\nbib```\n",
                          "```bibliography\n[1]: misc {\ntitle: T\n}\nbib```\n"}) {
    SCOPED_TRACE(src);
    EXPECT_EQ("Document[Bibliography]", Ast::dump(*parse(src)));
    resetGlobalState();
  }
}

TEST(BlockForms, Errors) {
  const Case cases[] = {
      {"a\n$$\nx = 1\n", "Line 2: unbalanced \"$$\": the display has no closing \"$$\""},
      {"$$\nx = 1\n\ny\n$$\n", "Line 1: unbalanced \"$$\": a blank line before the closing \"$$\""},
      {"$$ x $$ and more\n", "Line 1: only a label {#eq:name} may follow the closing \"$$\" on its line"},
      {"x\n```python\nprint(1)\n~~~\n", "Line 2: unclosed code fence: no line \"```\" closes it"},
      {"a\nb[^1] c\n", "Line 2: footnote [^1] has no definition (a line \"[^1]: text\")"},
      {"[^1]: a\n[^1]: b\n", "Line 2: footnote [^1] is defined twice: line 1 defines it already"},
      {"[^1]:  \n", "Line 1: footnote [^1] has no text"},
      {"# A {#sec:a}\n$$ x $$ {#sec:b}\n", "Line 2: only a label {#eq:name} may follow the closing \"$$\" on its line"},
      {"![A {#fig:a}](a.png)\n\n![B {#fig:a}](b.png)\n",
       "Line 3: duplicate label {#fig:a}: line 1 has it already"},
      {"![T {#tbl:t}]{\nA\n}\n# T {#tbl:t}\n$$ x $$ {#eq:t}\n![U {#tbl:t}]{\nB\n}\n",
       "Line 6: duplicate label {#tbl:t}: line 1 has it already"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out, parseError(c.in));
  }
  resetGlobalState();
}

TEST(BlockForms, UnusedFootnoteWarns) {
  // The capture is a file: colour codes only when forced.
  const std::pair<const char*, const char*> cases[] = {
      {nullptr, "Line 1: footnote [^a] is defined but never referenced\n"},
      {"1", "\x1b[1;33mLine 1\x1b[0m: footnote [^a] is defined but never referenced\n"},
  };
  // Cleared for the whole test, so that the environment of the run does not decide the colours;
  // FORCE_COLOR is set anew for each row.
  testing_util::ScopedEnv no("NO_COLOR", nullptr);
  for (const auto& [force_color, want] : cases) {
    testing_util::ScopedEnv force("FORCE_COLOR", force_color);
    testing::internal::CaptureStdout();
    // A definition writes nothing where it stands, so the body is empty and the warning is the
    // only trace of the note.
    EXPECT_EQ("", body(compile("[^a]: never used\n")));
    EXPECT_EQ(want, testing::internal::GetCapturedStdout());
  }
  resetGlobalState();
}

TEST(References, WordsFollowTheLanguage) {
  const char* src = "$$ x $$ {#eq:e}\n@fig:f @tbl:t @sec:s @eq:e\n";
  const std::pair<const char*, const char*> cases[] = {
      {"", "Figure~\\ref{fig:f} Table~\\ref{tbl:t} Section~\\ref{sec:s} Equation~\\eqref{eq:e}"},
      // With a language, the words of its captions: babel's.
      {"spanish", "\\figurename~\\ref{fig:f} \\tablename~\\ref{tbl:t} Secci\xc3\xb3n~\\ref{sec:s} "
                  "Ecuaci\xc3\xb3n~\\eqref{eq:e}"},
      {"german", "\\figurename~\\ref{fig:f} \\tablename~\\ref{tbl:t} Abschnitt~\\ref{sec:s} "
                 "Gleichung~\\eqref{eq:e}"},
      {"french", "\\figurename~\\ref{fig:f} \\tablename~\\ref{tbl:t} Section~\\ref{sec:s} "
                 "\xc3\x89quation~\\eqref{eq:e}"},
      {"brazilian", "\\figurename~\\ref{fig:f} \\tablename~\\ref{tbl:t} Se\xc3\xa7\xc3\xa3o~\\ref{sec:s} "
                    "Equa\xc3\xa7\xc3\xa3o~\\eqref{eq:e}"},
      {"naustrian", "\\figurename~\\ref{fig:f} \\tablename~\\ref{tbl:t} Abschnitt~\\ref{sec:s} "
                    "Gleichung~\\eqref{eq:e}"},
  };
  for (const auto& [language, words] : cases) {
    SCOPED_TRACE(language);
    const std::string param = *language ? "!--\nlanguage: " + std::string(language) + "\n--!\n" : "";
    const std::string b = body(compile(param + src));
    EXPECT_EQ(std::string("\t") + words + "\n", b.substr(b.find('\n') + 1));
  }
  EXPECT_EQ("\\chaptername", Xref::referenceWord("italian", "chap"));
  EXPECT_EQ("Sec\xc3\xa7\xc3\xa3o", Xref::referenceWord("portuguese", "sec"));
  // Every language the parameter takes has its words.
  for (const char* l : {"english", "spanish", "catalan", "galician", "basque", "german", "ngerman",
                        "austrian", "naustrian", "swissgerman", "nswissgerman", "french",
                        "italian", "portuguese", "brazilian", "dutch", "danish", "norsk",
                        "swedish", "finnish", "estonian", "icelandic", "romanian"}) {
    SCOPED_TRACE(l);
    EXPECT_TRUE(Code::knownLanguage(l));
    EXPECT_EQ("\\figurename", Xref::referenceWord(l, "fig"));
  }
  EXPECT_EQ("Figure", Xref::referenceWord("klingon", "fig"));
  resetGlobalState();
}

TEST(References, UnnumberedHeadingsAreNamed) {
  const std::string b = body(compile(
      "# Intro @sec:i[^n] {#sec:i}\n[^n]: N\nsee @sec:i\n!--\nnumbered: yes\n--!\n## Later {#sec:l}\nsee @sec:l\n"));
  // A title quoted in its own title names it by the word alone.
  // In a heading the quotes are the bookmark's too.
  EXPECT_NE(std::string::npos,
            b.find("\\section*{Intro Section~\\textquotedblleft{}Intro Section\\textquotedblright{}"
                   "\\footnote{N}}"));
  EXPECT_NE(std::string::npos, b.find("see Section~``Intro Section''\n"));
  EXPECT_NE(std::string::npos, b.find("see Section~\\ref{sec:l}\n"));
  resetGlobalState();
}

TEST(Packages, RequestedOnlyByTheForms) {
  struct Fixture {
    const char* src;
    const char* packages;
  };
  const Fixture cases[] = {
      {"plain text, 50% off\n", ""},
      {"$x$\n", "\\usepackage{amsmath}\n\\usepackage{amssymb}\n\n"},
      {"@eq:e\n", "\\usepackage{amsmath}\n\\usepackage{amssymb}\n\n"},
      {"`code`\n", ""},
      // hyperref comes after every other package, whenever it was asked for.
      {"https://x.org\n![T;style1]{\nA\n}\n", "\\usepackage{booktabs}\n\\usepackage[hidelinks]{hyperref}\n\n"},
      {"```\nx\n```\n", "\\usepackage{listings}\n\n"},
      {"```python\nx\n```\n", "\\usepackage{listings}\n\\usepackage{xcolor}\n\n"},
      // siunitx for its commands in math, inline or displayed; a line break
      // "\\\\" before the letters is no command.
      {"$g = \\SI{9.81}{\\metre}$\n", "\\usepackage{amsmath}\n\\usepackage{amssymb}\n\\usepackage{siunitx}\n\n"},
      {"$$\nv = \\qty{3}{\\metre\\per\\second}\n$$\n",
       "\\usepackage{amsmath}\n\\usepackage{amssymb}\n\\usepackage{siunitx}\n\n"},
      {"$\\num{5}$ and $\\si{\\kilo\\gram}$\n",
       "\\usepackage{amsmath}\n\\usepackage{amssymb}\n\\usepackage{siunitx}\n\n"},
      {"$a \\\\num$ and $\\SIunit$ and $\\sin x$\n", "\\usepackage{amsmath}\n\\usepackage{amssymb}\n\n"},
      // Its decimal marker is the language's.
      {"!--\nlanguage: brazilian\n--!\n$\\num{2,41}$\n",
       "\\usepackage[brazilian]{babel}\n\n\\usepackage{amsmath}\n\\usepackage{amssymb}\n\\usepackage{siunitx}\n\n"
       "\\sisetup{output-decimal-marker = {,}}\n\n"},
      {"!--\nlanguage: british\n--!\n$\\num{2.41}$\n",
       "\\usepackage[british]{babel}\n\n\\usepackage{amsmath}\n\\usepackage{amssymb}\n\\usepackage{siunitx}\n\n"},
  };
  for (const Fixture& c : cases) {
    SCOPED_TRACE(c.src);
    const std::string h = head(compile(c.src));
    EXPECT_EQ(std::string("\\documentclass{article}\n\n") + c.packages,
              h.substr(0, h.find("\\lstset")));
  }
  resetGlobalState();
}

// Each output line of a code block or display is one source line.
TEST(LineMap, CodeAndMathLineForLine) {
  Ast::Document* root = parse("Text\n```python\na = 1\n\nb = 2\n```\n$$\nx\n\\bad\n$$ {#eq:x}\nEnd\n");
  const Render::Output out = testing_util::render(*root, true);
  const std::string doc = out.text();
  // Gives the 1-based output line of the first match, by counting the line feeds before it. The
  // text has to occur in the output and must not appear earlier in another place; "End" works
  // because the search respects case and passes over "\end".
  const auto lineOf = [&doc](const std::string& text) {
    const size_t at = doc.find(text);
    return 1 + static_cast<long>(std::count(doc.begin(), doc.begin() + static_cast<long>(at), '\n'));
  };
  EXPECT_EQ(2, out.sourceLine(lineOf("\\begin{lstlisting}")));
  EXPECT_EQ(3, out.sourceLine(lineOf("a = 1")));
  EXPECT_EQ(5, out.sourceLine(lineOf("b = 2")));
  // The closing line of the environment belongs to the closing fence, not to the last line of
  // code; in the same way the label belongs to the line of the closing "$$".
  EXPECT_EQ(6, out.sourceLine(lineOf("\\end{lstlisting}")));
  EXPECT_EQ(9, out.sourceLine(lineOf("\\bad")));
  EXPECT_EQ(10, out.sourceLine(lineOf("\\label{eq:x}")));
  EXPECT_EQ(11, out.sourceLine(lineOf("End")));
  resetGlobalState();
}

}  // namespace
