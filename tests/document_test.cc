// What writers' documents need: paragraphs, parameter values that start with
// a keyword, citing by name, one-option figures, the language and chapters.
#include <gtest/gtest.h>

#include <string>

#include "scratch_folder.h"
#include "test_util.h"

namespace {

using testing_util::body;
using testing_util::compile;
using testing_util::head;
using testing_util::parseError;

std::string dumpOf(const std::string& src) { return Ast::dump(*testing_util::parse(src)); }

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

TEST(Paragraphs, BlankLinesBetweenTextLinesEndAParagraph) {
  const Case cases[] = {
      {"One.\nStill one.\n", "\tOne.\n\tStill one.\n"},
      {"One.\n\nTwo.\n", "\tOne.\n\n\tTwo.\n"},
      // Several blank lines, also of blanks only, give one empty line.
      {"One.\n\n  \n\t\n\nTwo.\n", "\tOne.\n\n\tTwo.\n"},
      {"One.\r\n\r\nTwo.\r\n", "\tOne.\n\n\tTwo.\n"},
      // Only between two text lines: headings and blocks already stand apart.
      {"# H\n\nText.\n\n## I\n", "\n\t\\section*{H}\n\tText.\n\n\t\\subsection*{I}\n"},
      {"Text.\n\n---\n\nMore.\n", "\tText.\n\t\\newpage\n\tMore.\n"},
      {"!--\nnumbered: no\n\n--!\n\nText.\n", "\tText.\n"},
  };
  expectBodies(std::begin(cases), std::end(cases));
  EXPECT_EQ("Document[Text, ParagraphBreak, Text]",
            dumpOf("a\n\nb\nc\n"));
}

// Every word that is a keyword of the parameter block, as the first word of
// every parameter whose value is text.
const char* const kKeywords[] = {
    "class",  "cover",  "title",  "author",      "date",    "default",  "report",
    "numbered", "pagenumbering", "toc", "lof",   "lot",     "depth",    "spacing",
    "custom", "gobble", "arabic", "roman",       "Roman",   "alph",     "Alph",
    "set",    "institution",     "subject",      "place",   "logo",     "bibstyle",
    "language", "chapters", "bibliography"};

TEST(ParameterValues, AValueIsTextWhateverItsFirstWord) {
  const char* const level1[] = {"class", "numbered", "toc", "lof", "lot", "bibstyle",
                                "language", "chapters", "bibliography"};
  const char* const cover[] = {"title", "author", "date", "institution", "subject", "place"};
  const char* const contents[] = {"depth", "spacing"};
  testing::internal::CaptureStdout();  // the warnings of invalid values
  for (const char* k : kKeywords) {
    const std::string value = std::string(k) + " of things";
    SCOPED_TRACE(value);
    for (const char* p : level1) {
      SCOPED_TRACE(p);
      // "custom" after "toc" opens the custom contents, as before.
      if (std::string(p) == "toc" && std::string(k) == "custom") continue;
      EXPECT_EQ("", parseError(std::string("!--\n") + p + ": " + value + "\n--!\n"));
    }
    for (const char* p : cover) {
      SCOPED_TRACE(p);
      const std::string doc =
          compile(std::string("!--\ncover: report {\n") + p + ": " + value + "\n}\n--!\n");
      EXPECT_NE(std::string::npos, doc.find(value)) << doc;
    }
    for (const char* p : contents) {
      SCOPED_TRACE(p);
      EXPECT_EQ("", parseError(std::string("!--\ntoc: custom {\n") + p + ": " + value +
                               "\n}\n--!\n"));
    }
    EXPECT_NE(std::string::npos,
              compile("!--\npagenumbering: arabic {\nset: " + value + "\n}\n--!\n")
                  .find("\\setcounter{page}{" + value + "}"));
    EXPECT_EQ("\\documentclass{" + value + "}\n\n",
              head(compile("!--\nclass: " + value + "\n--!\n")));
  }
  testing::internal::GetCapturedStdout();
  // Where the grammar takes a keyword, it still is one.
  EXPECT_EQ("Document[ParameterBlock[ReportCover[CoverField:title], "
            "PageNumberingFrom, CustomContents[ContentsDepth]]]",
            dumpOf("!--\ncover: report {\ntitle: report\n}\npagenumbering: roman {\nset: 2\n}\n"
                   "toc: custom {\ndepth: 2\n}\n--!\n"));
  EXPECT_EQ("Line 2: syntax error, unexpected text, expecting default or report",
            parseError("!--\ncover: title {\n}\n--!\n"));
}

TEST(ParameterValues, LogoInsideAValueIsText) {
  // Only the parameter's name "logo" makes the next colon introduce a path.
  EXPECT_EQ("Document[ParameterBlock[DefaultCover[CoverField:title, CoverField:author], "
            "TableOfContents]]",
            dumpOf("!--\ncover: default {\ntitle: The logo of the firm\nauthor: A\n}\ntoc: yes\n--!\n"));
}

// What the scanner skips after "logo:" (up to the path, or up to what ends
// the cover) is dropped, never copied to standard output.
TEST(ParameterValues, LogoPathOnTheNextLine) {
  const std::string logo =
      "\t\\title{T}\n\t\\begin{figure}[!t]\n\t\t\\centering\n"
      "\t\t\\includegraphics[width=0.2\\textwidth]{../images/x.png}\n\t\\end{figure}\n"
      "\t\\maketitle\n";
  for (const char* src : {"!--\ncover: default {\ntitle: T\nlogo:\nx.png\n}\n--!\n",
                          "!--\ncover: default {\ntitle: T\nlogo: \t\n\n  x.png\n}\n--!\n"}) {
    SCOPED_TRACE(src);
    testing::internal::CaptureStdout();
    EXPECT_EQ(logo, body(compile(src)));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ("Line 6: syntax error, unexpected text",
            parseError("!--\ncover: default {\ntitle: T\nlogo:\n}\n--!\n"));
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

TEST(Headings, LinksStayOutOfTheBookmark) {
  EXPECT_EQ("\n\t\\section*{\\texorpdfstring{\\url{https://a.org/x\\%20y}}{https://a.org/x\\%20y} "
            "and \\texorpdfstring{\\href{https://b.org}{\\textbf{site}}}{\\textbf{site}}}\n",
            body(compile("# <https://a.org/x%20y> and [**site**](https://b.org)\n")));
}

TEST(ParameterValues, StylesThatBeginWithAKeyword) {
  for (const char* style : {"alphabetic", "authoryear", "authortitle", "authoryear-icomp"}) {
    SCOPED_TRACE(style);
    testing_util::ScratchFolder scratch;
    const std::string doc = compile(std::string("!--\nbibstyle: ") + style + "\n--!\n");
    EXPECT_NE(std::string::npos,
              doc.find(std::string("\\usepackage[backend=biber,style=") + style + "]{biblatex}"));
  }
}

TEST(Citations, ByName) {
  const Case cases[] = {
      {"As [@garcia1967] says.\n", "\tAs \\cite{garcia1967} says.\n"},
      {"See [@a; @b-2;@c_d:e.f].\n", "\tSee \\cite{a,b-2,c_d:e.f}.\n"},
      {"Both [12] and [@x].\n", "\tBoth \\cite{12} and \\cite{x}.\n"},
      // Not citations: nothing in the brackets, no key after "@", an empty
      // piece, no "@" at the start of a word.
      {"[] [@] [@a;] [a] [x@a]\n", "\t[] [@] [@a;] [a] [x@a]\n"},
      // Without a bibliography "@word" is text (an address, a handle).
      {"Ask @maria or a@b.org.\n", "\tAsk @maria or a@b.org.\n"},
  };
  expectBodies(std::begin(cases), std::end(cases));
}

// Citations as pandoc writes them, in a numeric style and in an author-year
// style, where a bracket is a parenthetical citation.
TEST(Citations, PandocForms) {
  struct Form {
    const char *src, *numeric, *authoryear;
  };
  const Form forms[] = {
      // A tie keeps a page number beside its abbreviation.
      {"[@rossi2018, p. 42]", "\\cite[p.~42]{rossi2018}", "\\autocite[p.~42]{rossi2018}"},
      {"[@rossi2018 p. 42]", "\\cite[p.~42]{rossi2018}", "\\autocite[p.~42]{rossi2018}"},
      {"[see @k, ch. 2]", "\\cite[see][ch.~2]{k}", "\\autocite[see][ch.~2]{k}"},
      {"[@k, pp. 3-5. 7 f.]", "\\cite[pp.~3-5.~7 f.]{k}", "\\autocite[pp.~3-5.~7 f.]{k}"},
      {"[vgl. @k, Kap. II]", "\\cite[vgl.][Kap. II]{k}", "\\autocite[vgl.][Kap. II]{k}"},
      {"[see @k]", "\\cite[see][]{k}", "\\autocite[see][]{k}"},
      {"[see @a, p. 3; @b]", "\\cites[see][p.~3]{a}{b}", "\\autocites[see][p.~3]{a}{b}"},
      // biblatex reads a bracket after several citations, blanks skipped, as
      // one more citation: the bracket stays text behind a \relax.
      {"[see @a; @b] [sic]", "\\cites[see][]{a}{b}\\relax{} [sic]",
       "\\autocites[see][]{a}{b}\\relax{} [sic]"},
      {"[@a, p. 1; @b][x] y", "\\cites[p.~1]{a}{b}\\relax{}[x] y", "\\autocites[p.~1]{a}{b}\\relax{}[x] y"},
      {"[@a, p. 1; @b] (x)", "\\cites[p.~1]{a}{b} (x)", "\\autocites[p.~1]{a}{b} (x)"},
      {"[@a; @b]", "\\cite{a,b}", "\\autocite{a,b}"},
      {"[-@k]", "\\cite{k}", "\\autocite*{k}"},
      {"[12]", "\\cite{12}", "\\autocite{12}"},
      // Notes are running text: markup and escapes.
      {"[*vgl.* @k, S. 5 & 50%]", "\\cite[\\textit{vgl.}][S.~5 \\& 50\\%]{k}",
       "\\autocite[\\textit{vgl.}][S.~5 \\& 50\\%]{k}"},
      // "@key" at the start of a word: the author in the text; a full stop or
      // colon after it ends the sentence, not the key.
      {"@rossi2018 says", "\\textcite{rossi2018} says", "\\textcite{rossi2018} says"},
      {"(as @k.)", "(as \\textcite{k}.)", "(as \\textcite{k}.)"},
      {"seen by @k: yes", "seen by \\textcite{k}: yes", "seen by \\textcite{k}: yes"},
      // An address, a doubled "@" and a cross-reference are no citations.
      {"@@k and @fig: here", "@@k and @fig: here", "@@k and @fig: here"},
      {"maria@uni-koeln.de", "maria@uni-koeln.de", "maria@uni-koeln.de"},
      {"[link](https://x.org/@k)", "\\href{https://x.org/@k}{link}", "\\href{https://x.org/@k}{link}"},
  };
  testing_util::ScratchFolder scratch;
  for (const Form& f : forms) {
    SCOPED_TRACE(f.src);
    for (const char* style : {"numeric", "authoryear"}) {
      const std::string doc =
          compile(std::string("!--\nbibstyle: ") + style + "\n--!\n" + f.src + "\n");
      const std::string text = body(doc);
      EXPECT_EQ("\t" + std::string(style[0] == 'n' ? f.numeric : f.authoryear) + "\n",
                text.substr(0, text.find('\n') + 1))
          << style;
    }
  }
  // Every form is a citation the checks of --pdf count.
  compile("!--\nbibstyle: apa\n--!\n[see @a, p. 1; @b] [-@c] @d and [@e].\n");
  std::string cited;
  for (const Xref::Use& use : testing_util::registry().citations()) cited += use.key + " ";
  EXPECT_EQ("a b c d e ", cited);
}

TEST(Figures, OneOptionAfterTheCaption) {
  const Case cases[] = {
      {"![Curve, width=8cm](x.png)\n",
       "\n\t\\begin{figure}[!h]\n\t\t\\centering\n\t\t\\includegraphics[width=8cm]{../images/x.png}"
       "\n\t\t\\caption{Curve}\n\t\\end{figure}\n"},
      {"![Curve, keepaspectratio](x.png)\n",
       "\n\t\\begin{figure}[!h]\n\t\t\\centering\n\t\t\\includegraphics[width=4cm, height=4cm, "
       "keepaspectratio]{../images/x.png}\n\t\t\\caption{Curve}\n\t\\end{figure}\n"},
      // A last entry of placement letters is still the placement; no size
      // option gives the box.
      {"![Curve, htbo](x.png)\n",
       "\n\t\\begin{figure}[htb!]\n\t\t\\centering\n\t\t\\includegraphics[width=4cm, "
       "height=4cm, keepaspectratio]{../images/x.png}"
       "\n\t\t\\caption{Curve}\n\t\\end{figure}\n"},
      // A label may end the last entry, or stand as an entry of its own.
      {"![Curve, width=8cm {#fig:c}](x.png)\n",
       "\n\t\\begin{figure}[!h]\n\t\t\\centering\n\t\t\\includegraphics[width=8cm]{../images/x.png}"
       "\n\t\t\\caption{Curve}\n\t\t\\label{fig:c}\n\t\\end{figure}\n"},
      {"![Curve, width=8cm, {#fig:d}](x.png)\n",
       "\n\t\\begin{figure}[!h]\n\t\t\\centering\n\t\t\\includegraphics[width=8cm]{../images/x.png}"
       "\n\t\t\\caption{Curve}\n\t\t\\label{fig:d}\n\t\\end{figure}\n"},
      // Options are copied as written, but for what would break the command.
      {"![Curve, w=0.5\\textwidth, s=1%, w=2c$m](x.png)\n",
       "\n\t\\begin{figure}[!h]\n\t\t\\centering\n\t\t\\includegraphics[width=0.5\\textwidth, "
       "scale=1\\%, width=2c\\$m]{../images/x.png}\n\t\t\\caption{Curve}\n\t\\end{figure}\n"},
      {"![Curve, w=3cm, h=2cm](x.png)\n",
       "\n\t\\begin{figure}[!h]\n\t\t\\centering\n\t\t\\includegraphics[width=3cm, height=2cm]"
       "{../images/x.png}\n\t\t\\caption{Curve}\n\t\\end{figure}\n"},
  };
  expectBodies(std::begin(cases), std::end(cases));
}

TEST(ReportCover, SmallCapitalsOnlyOnTheInstitutionLine) {
  EXPECT_EQ(
      "\t\\begin{titlepage}\n\t\t\\centering\n\t\t{\\scshape\\LARGE Uni \\par}\n\t\t\\vfill\n"
      "\t\t\\Huge Title \\par\n\t\t\\vfill\n\t\\end{titlepage}\n",
      body(compile("!--\ncover: report {\ninstitution: Uni\ntitle: Title\n}\n--!\n")));
}

TEST(Language, BabelAndTheCoverWords) {
  struct LanguageCase {
    const char* language;
    const char* one;
    const char* several;
  };
  const LanguageCase cases[] = {
      {"spanish", "Autor", "Autores"},   {"english", "Author", "Authors"},
      {"german", "Autor", "Autoren"},    {"french", "Auteur", "Auteurs"},
      {"italian", "Autore", "Autori"},   {"portuguese", "Autor", "Autores"},
      {"catalan", "Autor", "Autors"},
  };
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE(c.language);
    // The language may follow the cover: it counts for the whole document.
    const std::string doc = compile(std::string("!--\ncover: report {\nauthor: A\n}\n--!\n") +
                                    "!--\ncover: report {\nauthor: A & B\n}\nlanguage: " +
                                    c.language + "\n--!\n");
    const std::string option = std::string(c.language) == "spanish" ? ",es-tabla" : "";
    EXPECT_EQ(std::string("\\documentclass{article}\n\n\\usepackage[") + c.language + option +
                  "]{babel}\n\n",
              head(doc));
    EXPECT_NE(std::string::npos, doc.find(std::string("\\large ") + c.one + " \\par")) << doc;
    EXPECT_NE(std::string::npos, doc.find(std::string("\\large ") + c.several + " \\par")) << doc;
  }
  // With letters beyond ASCII the fonts come first.
  EXPECT_EQ(
      "\\documentclass{article}\n\n\\usepackage[T1]{fontenc}\n\\usepackage{lmodern}\n"
      "\\usepackage[german]{babel}\n\n",
      head(compile("!--\nlanguage: german\n--!\nÜber\n")));
  // Without the parameter, or with a name babel does not have here: unchanged.
  testing::internal::CaptureStdout();
  const std::string unknown = compile("!--\nlanguage: klingon\ncover: report {\nauthor: A\n}\n--!\n");
  EXPECT_EQ("The language parameter will take the default value\n",
            testing::internal::GetCapturedStdout());
  EXPECT_EQ("\\documentclass{article}\n\n", head(unknown));
  EXPECT_NE(std::string::npos, unknown.find("\\large Autor \\par"));
}

TEST(Chapters, HeadingsMoveOneLevelUp) {
  const Case cases[] = {
      {"!--\nchapters: yes\n--!\n# A\n## B\n### C\n#### D\n##### E\n",
       "\n\t\\chapter*{A}\n\n\t\\section*{B}\n\n\t\\subsection*{C}\n\n\t\\subsubsection*{D}\n"
       "\n\t\\paragraph{E}\n"},
      {"!--\nnumbered: yes\nchapters: yes\n--!\n# A\n## B\n",
       "\n\t\\chapter{A}\n\n\t\\section{B}\n"},
      // From the parameter on, in source order.
      {"# A\n!--\nchapters: yes\n--!\n# B\n", "\n\t\\section*{A}\n\n\t\\chapter*{B}\n"},
      {"!--\nchapters: no\n--!\n# A\n", "\n\t\\section*{A}\n"},
      // A reference to a chapter says so, in the document's language.
      {"!--\nchapters: yes\nnumbered: yes\nlanguage: spanish\n--!\n# A {#sec:a}\n## B {#sec:b}\n"
       "See @sec:a, @sec:b.\n",
       "\n\t\\chapter{A}\\label{sec:a}\n\n\t\\section{B}\\label{sec:b}\n"
       "\tSee \\chaptername~\\ref{sec:a}, Secci\xc3\xb3n~\\ref{sec:b}.\n"},
  };
  expectBodies(std::begin(cases), std::end(cases));
}

}  // namespace
