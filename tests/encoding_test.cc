// The text real writers type: letters beyond ASCII, Windows line ends, TABs
// and the punctuation of captions, cells and references.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "test_util.h"

namespace {

using testing_util::body;
using testing_util::compile;
using testing_util::head;

// Binary mode hands back the bytes as stored, so a carriage return in the bibliography can be
// searched for and withCrLf starts from the exact golden text. A file that cannot be opened gives
// an empty string, not an error; in the bibliography tests the searches that expect text then
// fail.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Puts a CR before every LF without looking at what precedes it, so the input must hold LF ends
// only: "a\n" becomes "a\r\n", but "a\r\n" would become "a\r\r\n". Each line grows by exactly one
// byte, which the seam test below counts on.
std::string withCrLf(const std::string& lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// An empty body is a marker, not an expected result: it sends the row to the CSV checks, which
// look for two fragments of the document instead of comparing the whole body.
struct Case {
  const char* what;
  std::string src;
  std::string body;  // exact text between \begin{document} and \end{document}
};

// Each row with a body is compiled twice. The LF copy must match the exact text, blanks and TABs
// included; the CR LF copy must then give the same whole document, so its preamble is compared as
// well.
TEST(Encoding, EveryConstructTakesTheTextAsTyped) {
  const Case cases[] = {
      {"text line", "Introducción: 25 °C, 10 kΩ — «bien»\n",
       "\tIntroducción: 25 °C, 10 kΩ — «bien»\n"},
      {"heading keeps its first letter", "# Éxito\n## Übersicht\n",
       "\n\t\\section*{Éxito}\n\n\t\\subsection*{Übersicht}\n"},
      {"inverted marks", "\xc2\xa1Hola! \xc2\xbfQu\xc3\xa9?\n", "\t\xc2\xa1Hola! \xc2\xbfQu\xc3\xa9?\n"},
      {"TAB indents a text line", "\tSangría\n", "\tSangría\n"},
      {"TAB inside running text is a blank", "a\tb\t\n", "\ta b \n"},
      {"vertical bar", "a | b\n", "\ta \\textbar{} b\n"},
      {"default cover fields",
       "!--\ncover: default {\n\ttitle: Análisis\n\tauthor: José Núñez & Élodie\n\tdate: "
       "3 de marzo\n}\n--!\n",
       "\t\\title{Análisis}\n\t\\author{José Núñez \\and Élodie}\n\t\\date{3 de marzo}\n"
       "\t\\maketitle\n"},
      {"report cover fields",
       "!--\ncover: report {\n  institution: École Polytechnique\n  subject: Thermodynamique\n"
       "  place: Zürich\n}\n--!\n",
       "\t\\begin{titlepage}\n\t\t\\centering\n\t\t{\\scshape\\LARGE École Polytechnique \\par}\n"
       "\t\t\\vfill\n\t\t\\LARGE Thermodynamique \\par\n\t\t\\vfill\n\t\t\\large Zürich \\par\n"
       "\t\t\\vfill\n\t\\end{titlepage}\n"},
      {"figure caption, option and image name",
       "![Curva (medida) – año 2024: 50% #1, width=6cm, h](eff-curva_ñ.png)\n",
       "\n\t\\begin{figure}[h]\n\t\t\\centering\n"
       "\t\t\\includegraphics[width=6cm]{../images/eff-curva_ñ.png}\n"
       "\t\t\\caption{Curva (medida) – año 2024: 50\\% \\#1}\n\t\\end{figure}\n"},
      {"sub-captions",
       "![{Vue d'ensemble (2)}: Côté gauche; Côté droit (b)](a-1.png, b-2.png)\n",
       "\n\t\\begin{figure}[ht!]\n\t\t\\centering\n"
       "\t\t\\subfigure[ Côté gauche]{\n\t\t\t\\includegraphics[width=4cm, height=4cm, keepaspectratio]"
       "{../images/a-1.png}\n\t\t}\n"
       "\t\t\\subfigure[ Côté droit (b)]{\n\t\t\t\\includegraphics[width=4cm, height=4cm, keepaspectratio]"
       "{../images/b-2.png}\n\t\t}\n"
       "\t\t\\caption{Vue d'ensemble (2)}\n\t\\end{figure}\n"},
      {"table caption and cells",
       "![Ensayo (n=5), 50% & O'Neil's | \"data\"]{\nMuestra|Temp. (°C)\n:--|--:\nA-1 (ok)|25,3\n"
       "#2 {x|a_b ^ ~ \\ <y>\n}\n",
       "\n\t\\begin{table}[h!]\n\t\t\\centering\n\t\t\\begin{tabular}{|l|r|} \\hline\n"
       "\t\t\t\\textbf{Muestra} & \\textbf{Temp. (°C)} \\\\ \\hline\n"
       "\t\t\tA-1 (ok)&25,3 \\\\ \\hline\n"
       "\t\t\t\\#2 \\{x&a\\_b \\^{} \\~{} \\textbackslash{} \\textless{}y\\textgreater{} \\\\ "
       "\\hline\n\t\t\\end{tabular}\n"
       "\t\t\\caption{Ensayo (n=5), 50\\% \\& O'Neil's \\textbar{} ``data''}\n\t\\end{table}\n"},
      {"number column keeps its numbers", "![Werte]{\nx\n<->\n-1.5e3\n}\n",
       "\n\t\\begin{table}[h!]\n\t\t\\centering\n\t\t\\begin{tabular}{|r@{}l|} \\hline\n"
       "\t\t\t\\multicolumn{2}{|c|}{\\textbf{x}} \\\\ \\hline\n\t\t\t-1&.5e3 \\\\ \\hline\n"
       "\t\t\\end{tabular}\n"
       "\t\t\\caption{Werte}\n\t\\end{table}\n"},
      {"CSV file name", "![Données;style1;csv]{\ndata/mesures-été.csv\n}\n", ""},
      {"list entry and header", "[unordered-list]{\n- Müller\n- Ça va\n}\n",
       "\t\\begin{itemize}\n\t\t\\item Müller\n\t\t\\item Ça va\n\t\\end{itemize}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string doc = compile(c.src);
    // The CSV row leaves the loop here, before the CR LF comparison. Any new row with an empty
    // body would be checked for these same two strings, so give it a body of its own.
    if (c.body.empty()) {
      EXPECT_NE(std::string::npos, doc.find("]{\\detokenize{data/mesures-été.csv}}\n")) << doc;
      EXPECT_NE(std::string::npos, doc.find("\\caption{Données}")) << doc;
      continue;
    }
    EXPECT_EQ(c.body, body(doc));
    // A file saved on Windows reads as its LF copy.
    EXPECT_EQ(doc, compile(withCrLf(c.src)));
  }
}

// compile reports a rejected source by throwing a std::string, so ADD_FAILURE is reached only when
// a name was accepted. Each name holds at least one character that TeX would act on: a percent
// sign, a backslash with braces, a hash or a tilde.
TEST(Encoding, CsvFileNamesHoldNoLatexCommands) {
  for (const char* name : {"data/50%.csv", "a\\input{x}.csv", "d#1.csv", "x~y.csv"}) {
    SCOPED_TRACE(name);
    try {
      compile(std::string("ok\n![T;;csv]{\n") + name + "\n}\n");
      ADD_FAILURE() << "accepted";
    } catch (const std::string& e) {
      EXPECT_NE(std::string::npos, e.find("Line 2")) << e;
      EXPECT_NE(std::string::npos, e.find("a CSV file name cannot hold")) << e;
    }
  }
}

// The entry goes to a file and not into the string compile returns, so the file is read back after
// compile. Its path is relative, so scratch is created first and lives until the end of the test.
TEST(Encoding, BibliographyValuesKeepTheirCharacters) {
  testing_util::ScratchFolder scratch;
  compile(withCrLf("```bib\n[k]: book {\n\tauthor: Cathy O'Neil & José Núñez\n"
                   "\ttitle: Armas (2.ª edición); 50% C++ `ok'\n}\nbib```\n"));
  const std::string bib = readFile("latex/bib/bibliography.bib");
  EXPECT_NE(std::string::npos, bib.find("O'Neil")) << bib;
  EXPECT_NE(std::string::npos, bib.find("José Núñez")) << bib;
  // The searched text stops right after "50": how the percent sign and the "C++" behind it are
  // written is left unchecked here.
  EXPECT_NE(std::string::npos, bib.find("Armas (2.ª edición); 50")) << bib;
  EXPECT_NE(std::string::npos, bib.find("`ok'")) << bib;
  // The source has CR LF ends throughout, so a CR kept at the end of any value would show up here.
  EXPECT_EQ(std::string::npos, bib.find('\r')) << bib;
}

// The title opens two braces and closes one. A reader that counted braces would stand at depth 2
// after "{x", take the brace behind 2016 as the end of "{x" and swallow entry b into entry a. The
// expected result is that this brace ends entry a although it shares a line with a value, and that
// the year is stored without it or the blank before it.
TEST(Encoding, BracesInAValueDoNotCloseTheEntry) {
  testing_util::ScratchFolder scratch;
  compile("```bib\n[a]: book {\ntitle: On {big data} and {x\nyear: 2016 }\n[b]: book {\n"
          "title: Second\n}\nbib```\n");
  const std::string bib = readFile("latex/bib/bibliography.bib");
  EXPECT_NE(std::string::npos, bib.find("\tb,\n\tTITLE = \"Second\",")) << bib;
  EXPECT_NE(std::string::npos, bib.find("YEAR = \"2016\"")) << bib;
}

TEST(Encoding, CodeBlocksSpellWhatListingsCannotRead) {
  // The extra characters are expected in the order in which the source first uses them. The first
  // searched string runs on to the closing bracket, so it also shows that the star adds no entry
  // after the last one.
  const std::string doc = compile("```\n# Coffin–Manson: Δε ≤ 2 ★\n```\n```\nplain é\n```\n");
  // The first block gets its own literate list with the extra characters, once
  // each; the star, which no font has, is left to --pdf's checks.
  EXPECT_NE(std::string::npos,
            doc.find(" {–}{{\\textendash{}}}1 {Δ}{{\\ensuremath{\\Delta}}}1 "
                     "{ε}{{\\ensuremath{\\varepsilon}}}1 {≤}{{\\ensuremath{\\leq}}}1]\n"))
      << doc;
  // A block with only the common letters keeps the plain environment.
  EXPECT_NE(std::string::npos, doc.find("\t\\begin{lstlisting}\nplain é\n")) << doc;
}

// parseMessage returns the error together with the quoted source line and a caret, and all of it
// is compared exactly. The caret stands under the first column even when the offending character
// comes later in the line.
TEST(Encoding, BibliographyNamesBibtexCannotReadAreErrors) {
  struct Case {
    const char* src;
    const char* message;
  };
  const Case cases[] = {
      {"```bib\n[ok]: book {\ntitle: T\n}\n[bad key]: book {\ntitle: U\n}\nbib```\n",
       "Line 5: a bibliography key cannot hold blanks or \" # % ' ( ) , = { } ~ \\: \"bad key\"\n"
       "   5 | [bad key]: book {\n     | ^"},
      {"x\r\n```bib\r\n[k]: book {\r\nfirst name: Ana\r\n}\r\nbib```\r\n",
       "Line 4: a bibliography field name cannot hold blanks or \" # % ' ( ) , = { } ~ \\: "
       "\"first name\"\n   4 | first name: Ana\n     | ^"},
      {"```bib\n[k]: bo\"ok {\ntitle: T\n}\nbib```\n",
       "Line 2: a bibliography entry type cannot hold blanks or \" # % ' ( ) , = { } ~ \\: "
       "\"bo\"ok\"\n   2 | [k]: bo\"ok {\n     | ^"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    EXPECT_EQ(c.message, testing_util::parseMessage(c.src));
  }
}

TEST(Encoding, FontsOnlyForCharactersBeyondAscii) {
  // ASCII and the inverted marks print in LaTeX's default fonts: no change.
  for (const char* src : {"Plain text | bar\n", "\xc2\xa1Hola!\n"}) {
    SCOPED_TRACE(src);
    EXPECT_EQ("\\documentclass{article}\n\n", head(compile(src)));
  }
  EXPECT_EQ("\\documentclass{article}\n\n\\usepackage[T1]{fontenc}\n\\usepackage{lmodern}\n\n",
            head(compile("Straße\n")));
  // Greek letters bring the whole alphabet (LaTeX upper-cases running heads);
  // symbols come one by one, each once.
  const std::string greek = head(compile("10 kΩ, 5 μA ≤ 6 μA, 2 kΩ\n"));
  // Capital mu (039C) and small omega (03C9) are not in the source; they appear only because one
  // Greek letter brings the alphabet. Omega is typed twice, yet must be declared once.
  for (const char* line : {"\\DeclareUnicodeCharacter{03A9}{\\ensuremath{\\Omega}}\n",
                           "\\DeclareUnicodeCharacter{039C}{M}\n",
                           "\\DeclareUnicodeCharacter{03C9}{\\ensuremath{\\omega}}\n",
                           "\\DeclareUnicodeCharacter{2264}{\\ensuremath{\\leq}}\n"}) {
    const size_t at = greek.find(line);
    EXPECT_NE(std::string::npos, at) << line;
    // Looks for a second copy behind the first. When the line is missing altogether, npos + 1
    // wraps to 0 and the search finds nothing again, so only the check above fails.
    EXPECT_EQ(std::string::npos, greek.find(line, at + 1)) << line;
  }
  // Unlike a Greek letter, the sign 2264 must not bring its relative 2265, which the source does
  // not use.
  EXPECT_EQ(std::string::npos, greek.find("{2265}"));
  // rfind with position 0 can match only at the start, so this asks whether the head begins with
  // the font lines; the declarations have to come after them.
  EXPECT_EQ(0u, greek.rfind("\\documentclass{article}\n\n\\usepackage[T1]{fontenc}\n\\usepackage{lmodern}\n", 0));
  // A bibliography entry is printed in the document's fonts too.
  testing_util::ScratchFolder scratch;
  // The title inside the entry holds the only letter beyond ASCII, so the font package can have
  // been loaded only on its account.
  EXPECT_NE(std::string::npos,
            head(compile("```bib\n[k]: book {\ntitle: Ökonomie\n}\nbib```\n")).find("fontenc"));
}

// The letters T1 lacks are drawn from letters it holds, with the helpers
// their lines use and no other; a letter brings its case partner, as LaTeX
// upper-cases running heads (ŉ to ʼN).
TEST(Encoding, LettersTheFontsLackAreDrawn) {
  // The expected heads are put together from these pieces in a fixed order: fonts, common helpers,
  // the helper a row needs, \makeatother, then the declarations. The common helpers open with
  // \makeatletter, and the row's helper must stay before \makeatother because it uses names with
  // "@" in them.
  const std::string fonts = "\\documentclass{article}\n\n\\usepackage[T1]{fontenc}\n\\usepackage{lmodern}\n";
  // \folioletter takes the code point in hex, the drawing for text and an optional math form. With
  // an empty third argument \ifx compares \relax with \relax, so math gets the text drawing inside
  // \text; with \hbar the two differ and \hbar is used.
  const std::string helpers =
      "\\usepackage{accsupp}\n\\makeatletter\n"
      "\\newcommand*\\folio@box[2]{\\mbox{\\BeginAccSupp{method=hex,unicode,ActualText=#1}#2\\EndAccSupp{}}}\n"
      "\\newcommand*\\folioletter[3]{{\\TextOrMath{\\folio@box{#1}{#2}}"
      "{\\ifx\\relax#3\\relax\\text{\\folio@box{#1}{#2}}\\else#3\\fi}}}\n";
  // The arguments are the letter, the start and end of the bar in hundredths of its width, and the
  // bar's height in hundredths of the letter's height. For {h}{-4}{60}{78} the bar starts 4% left
  // of the letter, is 64% of its width long and lies at 78% of its height, .1ex thick. The
  // \fontdimen term shifts it along the slant of an italic font.
  const std::string barred =
      "\\newcommand*\\foliobarred[4]{\\sbox\\z@{#1}\\dimen@\\dimexpr\\ht\\z@*#4/100\\relax"
      "\\rlap{\\kern\\dimexpr\\wd\\z@*#2/100+\\fontdimen\\@ne\\font*\\dimen@/65536\\relax"
      "\\vrule\\@height\\dimexpr\\dimen@+.1ex\\relax\\@depth-\\dimen@"
      "\\@width\\dimexpr\\wd\\z@*(#3-#2)/100\\relax}\\box\\z@}\n";
  // Both branches close the group, but the fallback does so before it prints the "s", so that
  // letter is set in the surrounding encoding and not in TS1.
  const std::string longs =
      "\\newcommand*\\foliolongs{\\begingroup\\fontencoding{TS1}\\selectfont"
      "\\iffontchar\\font115 \\char115 \\endgroup\\else\\endgroup s\\fi}\n";
  struct Letters {
    const char* src;
    std::string head;
  };
  // Letters absent from the source show the case partners: 0126 comes with 0127, and 02BC with
  // 0149. The second row ends in an empty line, so nothing may follow its declarations; the other
  // two stop where the Greek ones go on.
  const Letters cases[] = {
      // Inside math ħ is Planck's constant.
      {"Il-ħobż, $E = ħω$\n",
       fonts + helpers + barred + "\\makeatother\n" +
           "\\DeclareUnicodeCharacter{0126}{\\folioletter{0126}{\\foliobarred{H}{0}{100}{74}}{}}\n"
           "\\DeclareUnicodeCharacter{0127}{\\folioletter{0127}{\\foliobarred{h}{-4}{60}{78}}{\\hbar}}\n"},
      {"Waſſer und ŉ boek\n",
       fonts + helpers + longs + "\\makeatother\n" +
           "\\DeclareUnicodeCharacter{0149}{\\folioletter{0149}{\\textquoteright n}{}}\n"
           "\\DeclareUnicodeCharacter{017F}{\\folioletter{017F}{\\foliolongs}{}}\n"
           "\\DeclareUnicodeCharacter{02BC}{\\folioletter{02BC}{\\textquoteright}{}}\n\n"},
      // Beside a Greek letter, in a heading: each map keeps its lines.
      {"# ĸ Ω\n",
       fonts + helpers + "\\newcommand*\\foliosmall[1]{{\\fontsize{\\dimexpr\\f@size pt*66/100}{\\z@}\\selectfont#1}}\n" +
           "\\makeatother\n\\DeclareUnicodeCharacter{0138}{\\folioletter{0138}{\\foliosmall{K}}{}}\n"
           "\\DeclareUnicodeCharacter{0391}{A}\n"},
  };
  for (const Letters& c : cases) {
    SCOPED_TRACE(c.src);
    const std::string h = head(compile(c.src));
    // Only as much of the head as the row spells out is compared. A shorter head is returned whole
    // by substr and so fails.
    EXPECT_EQ(c.head, h.substr(0, c.head.size()));
  }
  // Letters T1 holds draw nothing.
  EXPECT_EQ(fonts + "\n", head(compile("Łódź, Ŋ, Ĳ, Ő\n")));
}

// Compares the strings compile returns, not the files it may write. Documents whose name starts
// with "error" are skipped: a rejected source makes compile throw, which would end the test and
// leave the remaining documents unchecked.
TEST(Encoding, WindowsCopiesOfTheGoldenDocumentsGiveTheSameOutput) {
  testing_util::ScratchFolder scratch;
  for (const auto& e : std::filesystem::directory_iterator(FOLIO_GOLDEN)) {
    if (e.path().extension() != ".md" || e.path().stem().string().rfind("error", 0) == 0) continue;
    SCOPED_TRACE(e.path().filename().string());
    const std::string lf = readFile(e.path());
    EXPECT_EQ(compile(lf), compile(withCrLf(lf)));
  }
}

// The source is read a megabyte at a time: every CR LF that meets the seam of
// two pieces is read as one, and a lone CR there stays an error on its line.
// The byte-order mark a Windows editor writes at the start is dropped: the
// same document as without it, and errors on the same line and column.
TEST(Encoding, ByteOrderMarkIsDropped) {
  const std::string bom = "\xef\xbb\xbf";
  testing_util::ScratchFolder scratch;
  for (const auto& e : std::filesystem::directory_iterator(FOLIO_GOLDEN)) {
    if (e.path().extension() != ".md" || e.path().stem().string().rfind("error", 0) == 0) continue;
    SCOPED_TRACE(e.path().filename().string());
    const std::string lf = readFile(e.path());
    EXPECT_EQ(compile(lf), compile(bom + lf));
    EXPECT_EQ(compile(lf), compile(bom + withCrLf(lf)));
  }
  EXPECT_EQ(compile("# Titre\n"), compile(bom + "# Titre\n"));
  EXPECT_EQ(testing_util::parseError("a\n\xff\n"), testing_util::parseError(bom + "a\n\xff\n"));
  EXPECT_EQ(testing_util::parseMessage("x \xff\n"), testing_util::parseMessage(bom + "x \xff\n"));
  // Only at the very start: elsewhere it is a character of the text.
  EXPECT_NE(std::string::npos, compile("a\n" + bom + "b\n").find(bom + "b"));
  // A source of nothing but the mark must behave like an empty one, whatever that gives.
  EXPECT_EQ(testing_util::parseError(""), testing_util::parseError(bom));
}

TEST(Encoding, CrLfAtTheSeamOfTwoReads) {
  const std::string line = "Una l\xc3\xadnea con *algo* y [1] m\xc3\xa1s.\n";
  std::string lf;
  while (lf.size() < (size_t{1} << 20) + 4096) lf += line;
  // The line is 34 bytes long, 35 with its CR. The 35 shifts from 0 to 34 therefore put each byte
  // of the CR LF line once at the start of the second megabyte, including the case where the CR
  // ends one piece and the LF starts the next.
  for (size_t shift = 0; shift <= line.size(); ++shift) {
    SCOPED_TRACE(shift);
    const std::string doc = std::string(shift, 'x') + lf;
    EXPECT_EQ(compile(doc), compile(withCrLf(doc)));
  }
  std::string lone = withCrLf(lf);
  const size_t seam = size_t{1} << 20;
  // The last byte of the first megabyte becomes a CR and the first byte of the second a "y", so
  // the reader cannot tell that the CR is alone until it has the next piece.
  lone[seam - 1] = '\r';
  lone[seam] = 'y';
  const long line_no = std::count(lone.begin(), lone.begin() + static_cast<long>(seam), '\n') + 1;
  EXPECT_EQ("Line " + std::to_string(line_no) + ": invalid character", testing_util::parseError(lone));
}

}  // namespace

// Stands outside the unnamed namespace, but compile and head are still found: the
// using-declarations there stay visible in the rest of the file.
TEST(Encoding, CharactersOfScienceInTextAndMath) {
  struct Science {
    const char* src;
    std::vector<const char*> lines;  // in the head, each once
    std::vector<const char*> absent;
  };
  // \TextOrMath takes the text form first and the math form second. The row without math lists
  // that very name as absent, so no declaration of this kind may appear at all; the row after it
  // leaves out 2030 because its source has no such sign.
  const Science cases[] = {
      // Sub- and superscripts print in running text and math alike.
      {"O NO₂ a 3 s⁻¹\n",
       {"\\DeclareUnicodeCharacter{2082}{\\TextOrMath{\\textsubscript{2}}{{}_{2}}}\n",
        "\\DeclareUnicodeCharacter{207B}{\\TextOrMath{\\textsuperscript{\\ensuremath{-}}}{{}^{-}}}\n"},
       {"pifont"}},
      {"12′ 30″ e ℓ\n",
       {"\\DeclareUnicodeCharacter{2032}{\\ensuremath{{}^{\\prime}}}\n",
        "\\DeclareUnicodeCharacter{2033}{\\ensuremath{{}^{\\prime\\prime}}}\n",
        "\\DeclareUnicodeCharacter{2113}{\\ensuremath{\\ell}}\n"},
       {}},
      // Ticks and crosses are pifont's, loaded only for them.
      {"✓ feito, ✗ não\n",
       {"\\usepackage{pifont}\n", "\\DeclareUnicodeCharacter{2713}{\\TextOrMath{\\ding{51}}{\\mbox{\\ding{51}}}}\n",
        "\\DeclareUnicodeCharacter{2717}{\\TextOrMath{\\ding{55}}{\\mbox{\\ding{55}}}}\n"},
       {}},
      // Text symbols keep their text form outside math: nothing declared...
      {"5 · 3 ± 1 ‰\n", {}, {"{00B7}", "{00B1}", "{2030}", "TextOrMath"}},
      // ... and get their math form inside it, inline or displayed.
      {"$F = m·a$ e $x ± y$\n",
       {"\\DeclareUnicodeCharacter{00B7}{\\TextOrMath{\\textperiodcentered}{\\cdot}}\n",
        "\\DeclareUnicodeCharacter{00B1}{\\TextOrMath{\\textpm}{\\pm}}\n"},
       {"{2030}"}},
      {"$$\nx² · 10 ‰\n$$\n",
       {"\\DeclareUnicodeCharacter{00B2}{\\TextOrMath{\\texttwosuperior}{{}^{2}}}\n",
        "\\DeclareUnicodeCharacter{00B7}{\\TextOrMath{\\textperiodcentered}{\\cdot}}\n",
        "\\DeclareUnicodeCharacter{2030}{\\TextOrMath{\\textperthousand}{\\mbox{\\textperthousand}}}\n"},
       {}},
  };
  for (const Science& c : cases) {
    SCOPED_TRACE(c.src);
    const std::string h = head(compile(c.src));
    for (const char* line : c.lines) {
      const size_t at = h.find(line);
      EXPECT_NE(std::string::npos, at) << line;
      EXPECT_EQ(std::string::npos, h.find(line, at + 1)) << line;
    }
    // These are plain substrings, so a short one such as "pifont" rules out every line of the head
    // that contains it.
    for (const char* text : c.absent) EXPECT_EQ(std::string::npos, h.find(text)) << text;
  }
}
