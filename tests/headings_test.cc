// Heading attributes ({-}, {.unnumbered}, {.abstract}, {.appendix}), the
// abstract and appendix parameters, footnotes in headings, and the warning for
// a line that looks like a block but is printed as text.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "test_util.h"

namespace {

using testing_util::body;
using testing_util::compile;
using testing_util::head;

struct Case {
  const char* src;
  const char* body;
};

void expectBodies(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->src);
    EXPECT_EQ(c->body, body(compile(c->src)));
  }
}

constexpr const char* kNumbered = "!--\nnumbered: yes\n--!\n";
constexpr const char* kChapters = "!--\nclass: book\nchapters: yes\nnumbered: yes\n--!\n";

std::string numbered(const char* src) { return std::string(kNumbered) + src; }
std::string chapters(const char* src) { return std::string(kChapters) + src; }

TEST(HeadingAttributes, UnnumberedHeadingsStayInTheContents) {
  const std::string cases[][2] = {
      {numbered("# Vorwort {-}\n# Methoden\n"),
       "\n\t\\section*{Vorwort}\n\t\\addcontentsline{toc}{section}{Vorwort}\n"
       "\n\t\\section{Methoden}\n"},
      {numbered("## Danksagung {.unnumbered}\n"),
       "\n\t\\subsection*{Danksagung}\n\t\\addcontentsline{toc}{subsection}{Danksagung}\n"},
      // With a label, in either order; a reference prints the title.
      {numbered("# Anhang {#sec:anhang .unnumbered}\nSiehe @sec:anhang.\n"),
       "\n\t\\section*{Anhang}\\label{sec:anhang}\n\t\\addcontentsline{toc}{section}{Anhang}\n"
       "\tSiehe Section~``Anhang''.\n"},
      {numbered("# Anhang {- #sec:a}\n"),
       "\n\t\\section*{Anhang}\\label{sec:a}\n\t\\addcontentsline{toc}{section}{Anhang}\n"},
      // Without numbering too: the writer asked for it in the contents.
      {"# Prefacio {-}\n", "\n\t\\section*{Prefacio}\n\t\\addcontentsline{toc}{section}{Prefacio}\n"},
      // A chapter also sets its running head, in the class's capitals.
      {chapters("# Remerciements {-}\n"),
       "\n\t\\chapter*{Remerciements}\n\t\\addcontentsline{toc}{chapter}{Remerciements}\n"
       "\t\\markboth{\\MakeUppercase{Remerciements}}{\\MakeUppercase{Remerciements}}\n"},
      // Levels without a number take the attribute and stay as they were.
      {numbered("#### Detail {-}\n"), "\n\t\\paragraph{Detail}\n"},
      // Anything else in braces is text of the heading.
      {numbered("# Sets {.wide}\n# Empty {}\n# Pair {a, b}\n"),
       "\n\t\\section{Sets \\{.wide\\}}\n\n\t\\section{Empty \\{\\}}\n\n\t\\section{Pair \\{a, b\\}}\n"},
      {numbered("# Sets {-} later\n"), "\n\t\\section{Sets \\{-\\} later}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(c[1], body(compile(c[0])));
  }
}

TEST(HeadingFootnotes, OutOfTheContentsBookmarkAndRunningHead) {
  const std::string note = "[^n]: Eine Fu\xc3\x9fnote.\n";
  const std::string fn = "\\footnote{Eine Fu\xc3\x9fnote.}";
  const std::string cases[][2] = {
      {numbered("# Ergebnisse[^n]\n") + note, "\n\t\\section[{Ergebnisse}]{Ergebnisse" + fn + "}\n"},
      {numbered("## Aufbau[^n] und Ablauf {#sec:a}\n") + note,
       "\n\t\\subsection[{Aufbau und Ablauf}]{Aufbau" + fn + " und Ablauf}\\label{sec:a}\n"},
      // A bracket of the title stays inside the short one.
      {numbered("# Werte [a][^n]\n") + note, "\n\t\\section[{Werte [a]}]{Werte [a]" + fn + "}\n"},
      {numbered("### Tief[^n]\n") + note, "\n\t\\subsubsection[{Tief}]{Tief" + fn + "}\n"},
      {numbered("#### Absatz[^n]\n") + note, "\n\t\\paragraph[{Absatz}]{Absatz" + fn + "}\n"},
      {numbered("##### Klein[^n]\n") + note, "\n\t\\subparagraph[{Klein}]{Klein" + fn + "}\n"},
      // A starred heading takes no short title, and needs none.
      {"# Ergebnisse[^n]\n" + note, "\n\t\\section*{Ergebnisse" + fn + "}\n"},
      {numbered("# Anhang[^n] {-}\n") + note,
       "\n\t\\section*{Anhang" + fn + "}\n\t\\addcontentsline{toc}{section}{Anhang}\n"},
      {chapters("# Einleitung[^n]\n##### Klein[^n]\n") + note,
       "\n\t\\chapter[{Einleitung}]{Einleitung" + fn + "}\n\n\t\\paragraph[{Klein}]{Klein" + fn + "}\n"},
      {chapters("# Dank[^n] {-}\n") + note,
       "\n\t\\chapter*{Dank" + fn + "}\n\t\\addcontentsline{toc}{chapter}{Dank}\n"
       "\t\\markboth{\\MakeUppercase{Dank}}{\\MakeUppercase{Dank}}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(c[1], body(compile(c[0])));
  }
}

// A heading is copied into the contents, the bookmark and the running head:
// a reference in it prints in each copy.
TEST(HeadingReferences, PrintInEveryCopy) {
  const std::string eq = "$$ a $$ {#eq:e}\n";
  const std::string cases[][2] = {
      // \eqref's box and its label in capitals break the copies; \ref does not.
      {numbered("# Lösung von @eq:e\n") + eq,
       "\n\t\\section{Lösung von Equation~\\textup{(\\ref{eq:e})}}\n"},
      {numbered("# Kurve nach @fig:a und @tbl:t\n"),
       "\n\t\\section{Kurve nach Figure~\\ref{fig:a} und Table~\\ref{tbl:t}}\n"},
      {chapters("# Dank für @eq:e {-}\n") + eq,
       "\n\t\\chapter*{Dank für Equation~\\textup{(\\ref{eq:e})}}\n"
       "\t\\addcontentsline{toc}{chapter}{Dank für Equation~\\textup{(\\ref{eq:e})}}\n"
       "\t\\markboth{\\MakeUppercase{Dank für Equation~\\textup{(\\ref{eq:e})}}}"
       "{\\MakeUppercase{Dank für Equation~\\textup{(\\ref{eq:e})}}}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    const std::string b = body(compile(c[0]));
    EXPECT_EQ(c[1], b.substr(0, b.find("\t\\begin{equation}")));
  }
  // A quoted title in a heading: the bookmark keeps no quote ligatures.
  EXPECT_NE(std::string::npos,
            body(compile(numbered("# Vorwort {- #sec:v}\n# Vergleich mit @sec:v\n")))
                .find("\\section{Vergleich mit Section~\\textquotedblleft{}Vorwort\\textquotedblright{}}"));
  // A running head upper-cases its heading: a key after a citation's note
  // keeps its case there.
  EXPECT_EQ("\n\t\\section{Daten \\NoCaseChange{\\cite[S.~3]{garcia1967}}}\n",
            body(compile(numbered("# Daten [@garcia1967, S. 3]\n"))));
  // In running text the number stays \eqref's.
  EXPECT_NE(std::string::npos,
            body(compile("Siehe @eq:e.\n" + eq)).find("\tSiehe Equation~\\eqref{eq:e}.\n"));
  resetGlobalState();
}

// A reference to a heading that LaTeX does not number prints its title.
TEST(HeadingReferences, UnnumberedHeadingsByTheirTitle) {
  const std::string report = "!--\nclass: report\nnumbered: yes\n--!\n";
  const std::string cases[][2] = {
      {"# Ergebnisse {#sec:x}\n", "Section~``Ergebnisse''"},
      {numbered("#### Detail {#sec:x}\n"), "Section~``Detail''"},
      {numbered("### Tief {#sec:x}\n"), "Section~\\ref{sec:x}"},
      // report and book number down to \subsection only.
      {report + "### Tief {#sec:x}\n", "Section~``Tief''"},
      {chapters("#### Tief {#sec:x}\n"), "Section~``Tief''"},
      {chapters("### Mitte {#sec:x}\n"), "Section~\\ref{sec:x}"},
      {"!--\nclass: book\nchapters: yes\n--!\n# Kapitel {#sec:x}\n", "Chapter~``Kapitel''"},
      {"# Daten {.appendix #sec:x}\n", "Appendix~``Daten''"},
      {"# Kurz {.abstract #sec:x}\n", "Section~``Kurz''"},
      // Its markup stays, its footnote stays at the heading, its references
      // are written in the quote too.
      {numbered("# *Daten*[^n] {- #sec:x}\n[^n]: N.\n"), "Section~``\\textit{Daten}''"},
      {numbered("# Nach @fig:a und @eq:e {- #sec:x}\n$$ a $$ {#eq:e}\n"),
       "Section~``Nach Figure~\\ref{fig:a} und Equation~\\textup{(\\ref{eq:e})}''"},
      {numbered("# Vorwort {- #sec:v}\n# Vergleich mit @sec:v {- #sec:x}\n"),
       "Section~``Vergleich mit Section~``Vorwort''''"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    const std::string b = body(compile(c[0] + "Siehe @sec:x.\n"));
    const size_t at = b.find("Siehe ");
    ASSERT_NE(std::string::npos, at);
    EXPECT_EQ("Siehe " + c[1] + ".", b.substr(at, b.find('\n', at) - at));
  }
  resetGlobalState();
}

TEST(Abstract, ParameterAndHeading) {
  const Case cases[] = {
      // The parameter: its text where it stands, under the class's title.
      {"!--\nabstract: We time a *pendulum*.\n--!\n",
       "\n\t\\begin{abstract}\n\tWe time a \\textit{pendulum}.\n\t\\end{abstract}\n"},
      // The heading: its title, the text up to the next heading.
      {"# Resumen {.abstract}\nMedimos el periodo.\n\nY lo comparamos.\n# Introducci\xc3\xb3n\n",
       "\n\t\\renewcommand{\\abstractname}{Resumen}\n\t\\begin{abstract}\n"
       "\tMedimos el periodo.\n\n\tY lo comparamos.\n\t\\end{abstract}\n"
       "\n\t\\section*{Introducci\xc3\xb3n}\n"},
      // ... or to the next parameter block, or to the end.
      {"# Abstract {.abstract}\nShort.\n!--\ntoc: yes\n--!\n",
       "\n\t\\renewcommand{\\abstractname}{Abstract}\n\t\\begin{abstract}\n\tShort.\n"
       "\t\\end{abstract}\n\t\\tableofcontents\n"},
      {"# Abstract {.abstract}\nShort.\n",
       "\n\t\\renewcommand{\\abstractname}{Abstract}\n\t\\begin{abstract}\n\tShort.\n"
       "\t\\end{abstract}\n"},
      // A footnote in the title stays out of the running head's copy.
      {"# Resumen[^n] {.abstract}\nTexto.\n[^n]: Nota.\n",
       "\n\t\\renewcommand{\\abstractname}{Resumen\\footnote{Nota.}}\n"
       "\t\\def\\abstractmarkname{Resumen}\n\t\\begin{abstract}\n\tTexto.\n\t\\end{abstract}\n"},
      // Never numbered, never a chapter.
      {"!--\nclass: report\nchapters: yes\nnumbered: yes\n--!\n# Zusammenfassung {.abstract}\nKurz.\n",
       "\n\t\\renewcommand{\\abstractname}{Zusammenfassung}\n\t\\begin{abstract}\n\tKurz.\n"
       "\t\\end{abstract}\n"},
  };
  expectBodies(std::begin(cases), std::end(cases));
  // A class without the environment (book) gets one, under an unnumbered
  // heading; the definition is made once.
  const std::string doc = compile("!--\nclass: book\nabstract: A.\n--!\n# B {.abstract}\nC.\n");
  const std::string h = head(doc);
  EXPECT_NE(std::string::npos, h.find("\\ifdefined\\abstract\\else\n\\ifdefined\\chapter\n"
                                      "\\newenvironment{abstract}{\\chapter*{\\abstractname}%\n"));
  EXPECT_EQ(h.find("\\providecommand{\\abstractname}"), h.rfind("\\providecommand{\\abstractname}"));
  // The classes that have it get none.
  EXPECT_EQ(std::string::npos, head(compile("!--\nabstract: A.\n--!\n")).find("abstract"));
  EXPECT_EQ(std::string::npos,
            head(compile("!--\nclass: report\n--!\n# B {.abstract}\nC.\n")).find("abstract"));
  // "abstract" in running text is a word.
  EXPECT_EQ("\tabstract: not a parameter\n", body(compile("abstract: not a parameter\n")));
}

TEST(Appendix, ParameterAndHeadingLetterWhatFollows) {
  const Case cases[] = {
      {"!--\nnumbered: yes\n--!\n# Results\n!--\nappendix: yes\n--!\n# Data\n",
       "\n\t\\section{Results}\n\n\t\\appendix\n\n\t\\section{Data}\n"},
      {"!--\nnumbered: yes\n--!\n# Data {.appendix}\n# Code\n",
       "\n\t\\appendix\n\n\t\\section{Data}\n\n\t\\section{Code}\n"},
      // Once: a second one would letter from A again.
      {"!--\nnumbered: yes\nappendix: yes\n--!\n# Data {.appendix}\n",
       "\n\t\\appendix\n\n\t\\section{Data}\n"},
      {"!--\nappendix: no\n--!\n# Data\n", "\n\t\\section*{Data}\n"},
      // References to an appendix say so: babel's word with a language.
      {"!--\nnumbered: yes\nchapters: yes\nlanguage: ngerman\n--!\n# Messungen {.appendix #sec:m}\n"
       "## Roh {#sec:r}\nSiehe @sec:m und @sec:r.\n",
       "\n\t\\appendix\n\n\t\\chapter{Messungen}\\label{sec:m}\n\n\t\\section{Roh}\\label{sec:r}\n"
       "\tSiehe \\appendixname~\\ref{sec:m} und Abschnitt~\\ref{sec:r}.\n"},
      {"!--\nnumbered: yes\nlanguage: spanish\n--!\n# Datos {.appendix #sec:d}\nVer @sec:d.\n",
       "\n\t\\appendix\n\n\t\\section{Datos}\\label{sec:d}\n\tVer \\appendixname~\\ref{sec:d}.\n"},
      {"!--\nnumbered: yes\n--!\n# Data {.appendix #sec:d}\nSee @sec:d.\n",
       "\n\t\\appendix\n\n\t\\section{Data}\\label{sec:d}\n\tSee Appendix~\\ref{sec:d}.\n"},
  };
  expectBodies(std::begin(cases), std::end(cases));
  testing::internal::CaptureStdout();
  compile("!--\nappendix: Yes\n--!\n");
  EXPECT_EQ("The appendix parameter will take the default value\n",
            testing::internal::GetCapturedStdout());
}

// What a line that starts like a block but is none prints on standard
// output, its LaTeX staying the text as typed.
TEST(LooksLikeABlock, WarnsWithTheLineAndWhatIsWrong) {
  const std::string cases[][2] = {
      {"Text.\n\n![](plot.png)\n",
       "Line 3: this line looks like a figure but its caption is empty (\"![caption](image.png)\"): "
       "it is printed as text\n"},
      {"![Plot [a [b]]](x.png)\n",
       "Line 1: this line looks like a figure but \"[\" is not allowed in a caption: it is printed as "
       "text\n"},
      {"![Plot] (x.png)\n",
       "Line 1: this line looks like a figure but its caption's \"]\" is followed by a blank, not by "
       "the image name in parentheses (\"](image.png)\"): it is printed as text\n"},
      {"![Plot](my plot?.png)\n",
       "Line 1: this line looks like a figure but \"?\" is not allowed in an image name: it is printed "
       "as text\n"},
      {"![Plot](x.png\nmore\n",
       "Line 1: this line looks like a figure but no \")\" closes its image name on its line: it is "
       "printed as text\n"},
      {"![Plot\n", "Line 1: this line looks like a figure but no \"]\" closes its caption: it is "
                   "printed as text\n"},
      {"![Cap]{}\n", "Line 1: this line looks like a table but its body between \"{\" and \"}\" is "
                     "empty: it is printed as text\n"},
      {"a\n\n![Cap]{ a | b\n", "Line 3: this line looks like a table but no \"}\" closes its body: "
                               "it is printed as text\n"},
      {"[itemize]{ - a | b }\n",
       "Line 1: this line looks like a list but \"|\" is not allowed in a list's body: it is printed "
       "as text\n"},
      {"[item_ize]{ - a }\n",
       "Line 1: this line looks like a list but \"_\" is not allowed in a list's header: it is "
       "printed as text\n"},
      {"[itemize]{\n- a\n",
       "Line 1: this line looks like a list but no \"}\" closes its body: it is printed as text\n"},
      // A row of cells without its delimiter row: told once, on the first row.
      {"Intro.\n\n| a | b |\n| c | d |\n",
       "Line 3: this line looks like a table row but no delimiter row (\"|---|---|\", as many cells "
       "as the row) follows it: it is printed as text\n"},
      // Lines that only begin with the same characters are text, untold.
      {"[12] says so, [the site](https://x.org) too.\n", ""},
      {"[x] {not a list}\n", ""},
      {"!important, and ![not at the start](x.png)\n", ""},
      {"| only one bar\n", ""},
      {"![A, width=3cm](a.png)\n[itemize]{\n- a\n}\n| a | b |\n|---|---|\n| 1 | 2 |\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    testing::internal::CaptureStdout();
    compile(c[0]);
    EXPECT_EQ(c[1], testing::internal::GetCapturedStdout());
  }
  // As today: the line is text, escaped as running text is.
  testing::internal::CaptureStdout();
  EXPECT_EQ("\t![Plot] (x.png)\n", body(compile("![Plot] (x.png)\n")));
  testing::internal::GetCapturedStdout();
}

}  // namespace
