// Source lines of nodes, the output line map, the checks before typesetting,
// and the reading of LaTeX and biber logs.
#include "pdf.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <functional>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "test_util.h"

namespace {

using testing_util::parse;

// "Kind:line" of every element, with the parameters of blocks and covers in
// parentheses.
template <typename Nodes>
std::string lines(const Nodes& nodes) {
  std::string out;
  for (const Ast::Node* e : nodes) {
    if (!out.empty()) out += " ";
    out += Ast::dump(*e).substr(0, Ast::dump(*e).find('[')) + ":" + std::to_string(e->line);
    if (!Ast::children(*e).empty()) out += "(" + lines(Ast::children(*e)) + ")";
  }
  return out;
}

TEST(NodeLines, FirstLineOfEachElement) {
  struct Case {
    const char* src;
    const char* want;
  };
  const Case cases[] = {
      {"# Title\nText\n\n---\n", "Heading1:1 Text:2 NewPage:4"},
      // A heading marker at the end of a line takes the next line as its text.
      {"# \nTitle\nText\n", "Heading1:1 Text:3"},
      {"Intro\n![Cap]{\na|b\n-|-\n1|2\n}\nAfter\n", "Text:1 Table:2 Text:7"},
      {"![Cap,\nh](a.png)\n![{Two}: A; B](\na.png, b.png)\nEnd\n",
       "Figure:1 FigureGroup:3 Text:5"},
      {"[unordered-list]{\none\ntwo\n}\nText\n", "List:1 Text:5"},
      {"```bib\n[k]: book {\ntitle: T\n}\nbib```\n# After\n", "Bibliography:1 Heading1:6"},
      // The numbering style is reduced only once the next keyword has been read.
      {"!--\nclass: book\npagenumbering: roman\ntoc: yes\n--!\n",
       "ParameterBlock:2(DocumentClass:2 PageNumbering:3 TableOfContents:4)"},
      {"!--\npagenumbering: arabic {\nset: 3\n}\nnumbered: yes\n--!\n",
       "ParameterBlock:2(PageNumberingFrom:2 Numbered:5)"},
      {"Text\n!--\ncover: report {\ntitle: T\nlogo: x.png\n}\n--!\n",
       "Text:1 ParameterBlock:3(ReportCover:3(CoverField:title:4 CoverField:logo:5))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    EXPECT_EQ(c.want, lines(parse(c.src)->elements));
  }
}

// Where each element and parameter starts on its line: a token's column,
// 1-based in bytes, reaches the node.
TEST(NodeLines, ColumnOfEachElement) {
  struct Case {
    const char* src;
    const char* want;
  };
  const Case cases[] = {
      {"# Title\n  indented text\n\tTAB\n", "Heading:1:1 Text:2:3 Text:3:2"},
      {"!--\n  numbered: yes\ncover: report {\n   title: T\n}\n--!\n",
       "ParameterBlock:2:3 Numbered:2:3 ReportCover:3:1 CoverField:4:4"},
      {"\xc3\xa9t\xc3\xa9\n  ![Cap](a.png)\n", "Text:1:1 Figure:2:3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    std::string got;
    const std::function<void(const Ast::Node&)> walk = [&](const Ast::Node& n) {
      if (n.kind != Ast::Kind::Document) {
        if (!got.empty()) got += " ";
        got += std::string(Ast::kindName(n.kind)) + ":" + std::to_string(n.line) + ":" +
               std::to_string(n.column);
      }
      for (const Ast::Node* child : Ast::children(n)) walk(*child);
    };
    walk(*parse(c.src));
    EXPECT_EQ(c.want, got);
  }
}

// The source line of each output line, from line 1 on.
std::vector<long> sourceLines(const std::string& src) {
  const Render::Output rendered = testing_util::render(*parse(src), true);
  const std::string doc = rendered.text();
  std::vector<long> out;
  long n = 1;
  for (char c : doc) n += c == '\n';
  for (long i = 1; i <= n; ++i) out.push_back(rendered.sourceLine(i));
  return out;
}

TEST(LineMap, OutputLinesToSourceLines) {
  // \documentclass{book}, empty, \begin{document}, \tableofcontents, empty,
  // \section*{Intro}, Text one., \newpage, \end{document}. The empty line in
  // front of the heading stays with the text before it.
  EXPECT_EQ((std::vector<long>{2, 2, 0, 3, 3, 5, 6, 7, 0}),
            sourceLines("!--\nclass: book\ntoc: yes\n--!\n# Intro\nText one.\n---\n"));
  // Default class, a package line: neither was written by an element.
  EXPECT_EQ((std::vector<long>{0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 0}),
            sourceLines("# A\n!--\ntoc: custom {\nspacing: double\n}\n--!\n"));
}

TEST(LineMap, CoverParametersByTheirOwnLines) {
  // \begin{titlepage}, \centering; title and \vfill; the logo; \end{titlepage}.
  EXPECT_EQ((std::vector<long>{0, 0, 0, 0, 0, 2, 2, 3, 3, 4, 2, 0}),
            sourceLines("!--\ncover: report {\ntitle: T\nlogo: x.png\n}\n--!\n"));
  // \title, \author, then \maketitle, which only the cover wrote.
  EXPECT_EQ((std::vector<long>{0, 0, 0, 3, 4, 2, 0}),
            sourceLines("!--\ncover: default {\ntitle: T\nauthor: A\n}\n--!\n"));
}

TEST(LineMap, LastClassParameterNamesTheClassLine) {
  EXPECT_EQ(3, sourceLines("!--\nclass: book\nclass: article\n--!\nx\n")[0]);
}

// ---------------------------------------------------------------------------

class CheckDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "folio_pdf_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl.data()));
    dir_ = tmpl;
    project_ = {dir_ + "/src/doc.md", dir_ + "/tex", dir_ + "/images", "doc.tex", dir_,
                dir_ + "/build"};
    for (const char* sub : {"/tex", "/images", "/src", "/src/images", "/src/data"})
      mkdir((dir_ + sub).c_str(), 0700);
    // What the source's folder holds: looked for after the project's folders.
    touch(dir_ + "/src/beside.png");
    touch(dir_ + "/src/images/under.jpg");
    touch(dir_ + "/src/data/runs.csv");
    touch(project_.images_dir + "/a.png");
    touch(project_.images_dir + "/b.pdf");
    touch(project_.tex_dir + "/data.csv");
    mkdir((project_.images_dir + "/dir.png").c_str(), 0700);
    // A link that a received folder could hold, to a file of the reader's.
    std::filesystem::create_symlink("/etc/hostname", dir_ + "/src/host.png");
  }

  void TearDown() override { std::filesystem::remove_all(dir_); }

  static void touch(const std::string& path) { std::ofstream(path) << "x"; }

  // "line: message" per problem, "; " between them.
  std::string problems(const std::string& src) {
    std::string out;
    for (const Pdf::Problem& p : Pdf::checkDocument(*parse(src), testing_util::registry(), project_)) {
      if (!out.empty()) out += "; ";
      out += std::to_string(p.line) + ": " + (p.warning ? "warning: " : "") + p.message;
    }
    // Paths below the scratch folder read as "/...".
    for (size_t at = out.find(dir_); at != std::string::npos; at = out.find(dir_))
      out.replace(at, dir_.size(), "");
    return out;
  }

  std::string dir_;
  Pdf::Project project_;
};

TEST_F(CheckDocument, ImagesAndCsvFiles) {
  struct Case {
    const char* src;
    const char* want;
  };
  const Case cases[] = {
      {"![Cap](a.png)\n", ""},
      {"Text\n![Cap](\n  a .png)\n", ""},
      {"![Cap](b)\n", ""},  // graphicx finds b.pdf
      {"x\n![Cap](c.png)\n",
       "2: image not found: /images/c.png, /src/c.png or /src/images/c.png"},
      {"![Cap](dir.png)\n",
       "1: image not found: /images/dir.png, /src/dir.png or /src/images/dir.png"},
      {"![{Both}: L; R](a.png, nope.png)\n",
       "1: image not found: /images/nope.png, /src/nope.png or /src/images/nope.png"},
      // Beside the source, and in its images/ folder, with or without extension.
      {"![{Both}: L; R](beside.png, under)\n![Cap](images/under.jpg)\n", ""},
      // A name that climbs out of the folder is looked for in the project only.
      {"![Cap](../src/images/under.jpg)\n", ""},
      {"![Cap](../src/nope.png)\n", "1: image not found: /images/../src/nope.png"},
      // A name without a sub-figure is not written.
      {"![{One}: L](a.png, nope.png)\n", ""},
      {"!--\ncover: default {\ntitle: T\nlogo: gone.png\n}\n--!\n",
       "4: image not found: /images/gone.png, /src/gone.png or /src/images/gone.png"},
      {"![Cap;;csv]{\n data.csv \n}\n", ""},
      {"# T\n![Cap;style1-red;csv]{\nmissing.csv\n}\n",
       "2: CSV file not found: /tex/missing.csv, /src/missing.csv or /src/images/missing.csv"},
      {"![Cap;;csv]{\ndata/runs.csv\n}\n", ""},
      {"![Cap csv]{\na|b\n-|-\n}\n", ""},  // the caption field does not count
      // Nothing outside the project is read: not by name, nor through a link.
      {"![Cap](../../private.png)\n",
       "1: image outside the project: ../../private.png (only files in the source's folder and "
       "in / are read)"},
      {"!--\ncover: report {\nlogo: ../../../logo.png\n}\n--!\n",
       "3: image outside the project: ../../../logo.png (only files in the source's folder and "
       "in / are read)"},
      {"![Cap;;csv]{\n/etc/hostname\n}\n",
       "1: CSV file outside the project: /etc/hostname (only files in the source's folder and in "
       "/ are read)"},
      {"![Cap](host.png)\n", "1: image /src/host.png is a link to a file outside the project"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    EXPECT_EQ(c.want, problems(c.src));
  }
}

TEST_F(CheckDocument, Citations) {
  const std::string bib = "```bib\n[ 1 ]: book {\ntitle: T\n}\n[b2]: book {\ntitle: U\n}\nbib```\n";
  struct Case {
    std::string src;
    const char* want;
  };
  const Case cases[] = {
      {"See [1], [@b2].\n" + bib, ""},
      {"See [1] and [2], [@b2], [].\n" + bib, "1: unknown citation [2]: no bibliography entry has this key"},
      {"## On [3], [1]\nand [@b2]\n" + bib, "1: unknown citation [3]: no bibliography entry has this key"},
      {"!--\ncover: report {\ntitle: After [4] and [1] [@b2]\n}\n--!\n" + bib,
       "3: unknown citation [4]: no bibliography entry has this key"},
      // By name, alone and several at once.
      {"See [@b2] and [@1; @nope].\n" + bib,
       "1: unknown citation [nope]: no bibliography entry has this key"},
      // An entry that nothing cites is a warning on its own line.
      {"See [@b2].\n" + bib,
       "3: warning: bibliography entry [1] is never cited, so the reference list leaves it out"},
      {"Nothing cited.\n" + bib,
       "3: warning: bibliography entry [1] is never cited, so the reference list leaves it out; "
       "6: warning: bibliography entry [b2] is never cited, so the reference list leaves it out"},
      {"See [1].\n", "1: unknown citation [1]: the document has no bibliography"},
      // The database holds the last block's entries only.
      {"See [1], [9].\n" + bib + "```bib\n[9]: book {\ntitle: V\n}\nbib```\n",
       "1: unknown citation [1]: no bibliography entry has this key"},
      // List bodies have no citations.
      {"[unordered-list]{\n- see [5]\n}\n", ""},
      // Entries in BibTeX's form have their keys and lines too; every form
      // of citation counts.
      {"See [see @1, p. 2; @b2] and @zot.\n" + bib + "```bib\n[1]: misc {\n}\n\n@book{zot,\n title = {Z}}\n@misc{b2}\nbib```\n",
       ""},
      {"Only [-@zot].\n```bib\n@string{s = {x}}\n@book{zot, title = {Z}}\n@misc{left}\nbib```\n",
       "5: warning: bibliography entry [left] is never cited, so the reference list leaves it out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    EXPECT_EQ(c.want, problems(c.src));
  }
}

// The .bib files of a bibliography parameter, beside the source: their keys
// can be cited, a missing one stops the run, and their entries that nothing
// cites are no loss.
TEST_F(CheckDocument, DatabaseFiles) {
  std::ofstream(dir_ + "/src/refs.bib")
      << "% Encoding: UTF-8\n@Book{rossi2018,\n  author = {Rossi, Maria},\n  note = {a@b.it, @misc{fake}},\n}\n"
         "@Comment{jabref-meta: databaseType:biblatex;}\n@article{unused, title = {U}}\n";
  mkdir((dir_ + "/src/lit").c_str(), 0700);
  std::ofstream(dir_ + "/src/lit/more.bib") << "@misc(weber, title = {W})\n";
  struct Case {
    std::string src;
    const char* want;
  };
  const Case cases[] = {
      {"!--\nbibliography: refs.bib\n--!\nSee [@rossi2018].\n", ""},
      {"!--\nbibliography: refs.bib, lit/more.bib\n--!\n@rossi2018 and [@weber, p. 1].\n", ""},
      // A name without its extension, as \bibliography takes it.
      {"!--\nbibliography: refs, lit/more\n--!\n@rossi2018 and [@weber].\n", ""},
      {"!--\nbibliography: refs.bib\n--!\nSee [@fake] and [@jabref-meta].\n",
       "4: unknown citation [fake]: no bibliography entry has this key; "
       "4: unknown citation [jabref-meta]: no bibliography entry has this key"},
      {"!--\nbibliography: refs.bib,gone.bib\n--!\nSee [@rossi2018].\n",
       "2: bibliography file not found: /src/gone.bib"},
      // With a block too: both hold keys.
      {"!--\nbibliography: refs.bib\n--!\n[@rossi2018; @k]\n```bib\n@misc{k}\nbib```\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    EXPECT_EQ(c.want, problems(c.src));
  }
  // biber reads nothing outside the project: said before LaTeX runs.
  EXPECT_EQ("2: bibliography file outside the project: ../../x.bib (only files in the source's "
            "folder and in / are read)",
            problems("!--\nbibliography: refs.bib, ../../x.bib\n--!\nSee [@rossi2018].\n"));
  // --watch follows those it may read.
  const std::vector<std::string> files = Pdf::namedFiles(
      *parse("!--\nbibliography: refs.bib, /abs/x.bib, lit/more.bib\n--!\n"), project_);
  EXPECT_EQ((std::vector<std::string>{dir_ + "/src/refs.bib", dir_ + "/src/lit/more.bib"}), files);
}

// ---------------------------------------------------------------------------

// Excerpts of real logs of pdflatex.
const char kMissingClassLog[] =
    "(./doc.tex\n"
    "LaTeX2e <2022-11-01> patch level 1\n"
    "\n"
    "! LaTeX Error: File `nosuchclass.cls' not found.\n"
    "\n"
    "Type X to quit or <RETURN> to proceed,\n"
    "or enter new name. (Default extension: cls)\n"
    "\n"
    "Enter file name: \n"
    "! Emergency stop.\n"
    "<read *> \n"
    "         \n"
    "l.2 ^^M\n"
    "        \n"
    "Here is how much of TeX's memory you used:\n"
    "\n"
    "!  ==> Fatal error occurred, no output PDF file produced!\n";

const char kWrappedLog[] =
    "! Package pdftex.def Error: File `../images/x.png' not found: using draft setti\n"
    "ng.\n"
    "\n"
    "See the pdftex.def package documentation for explanation.\n"
    "Type  H <return>  for immediate help.\n"
    " ...                                              \n"
    "                                                  \n"
    "l.10 ...ncludegraphics[width=foo]{../images/x.png}\n"
    "                                                   \n";

const char kTwoErrorsLog[] =
    "! Undefined control sequence.\n"
    "l.6 \thi \\foo\n"
    "             there \n"
    "! Missing number, treated as zero.\n"
    "<to be read again> \n"
    "                   f\n"
    "! Another one.\n"
    "l.9 x\n";

std::string describe(const std::vector<Pdf::LatexError>& errors) {
  std::string out;
  for (const Pdf::LatexError& e : errors)
    out += e.message + " @" + std::to_string(e.tex_line) + " [" + e.context + "]\n";
  return out;
}

// What a watched build reports: every image and CSV file named, found or not.
TEST_F(CheckDocument, CharactersLatexCannotSet) {
  struct Case {
    const char* src;
    const char* want;
  };
  const Case cases[] = {
      // What T1, TS1 and folio's own map set passes.
      {"Straße, ½, €, NO₂, s⁻¹, ✓, ℓ, 12′, ‰ e $m·a$ e Ω\n", ""},
      // Every letter of Latin-1 and Latin Extended-A, those drawn by folio too.
      {"Ħ ħ ĸ Ŀ ŀ ŉ ʼ Ŧ ŧ ſ Ŋ ĳ ÿ\n", ""},
      // Every other one, each on its line (a table's on its first), all in one run.
      {"# Отчёт\n\nUm Ж\ne outro Ж, ★ 😀.\n\n| a | b |\n|---|---|\n| ☃ | x |\n",
       "1: characters that LaTeX's fonts cannot set: \"О\" (U+041E), \"т\" (U+0442), \"ч\" (U+0447), "
       "\"ё\" (U+0451); 3: a character that LaTeX's fonts cannot set: \"Ж\" (U+0416); "
       "4: characters that LaTeX's fonts cannot set: \"Ж\" (U+0416), \"★\" (U+2605), \"😀\" (U+1F600); "
       "6: a character that LaTeX's fonts cannot set: \"☃\" (U+2603)"},
      {"```bib\n[k]: book {\ntitle: Ψ e ☃\n}\nbib```\n[@k]\n",
       "3: a character that LaTeX's fonts cannot set: \"☃\" (U+2603)"},
      // A code block's on its own line, not also on the fence's, where the
      // block's spelled characters stand.
      {"```python\nx = 'ð'\n# ☃ – ™\n```\n",
       "3: a character that LaTeX's fonts cannot set: \"☃\" (U+2603)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    EXPECT_EQ(c.want, problems(c.src));
  }
}

TEST(NamedFiles, ImagesAndCsvFiles) {
  const Pdf::Project project{"s/doc.md", "t", "i", "doc.tex", ".", "build"};
  const char* src =
      "!--\ncover: report {\nlogo: logo.png\n}\n--!\n![Plot](plot)\n"
      "![{Two}: a; b](l.png, r.png, unused.png)\n![Runs;style1;csv]{\ndata/runs.csv\n}\n"
      "![Pipe]{\na|b\n}\n![Up](../up.png)\n";
  // Found nowhere: every place looked in, so that the file appearing in any
  // of them starts a build.
  const std::vector<std::string> want = {
      "i/logo.png",      "s/logo.png", "s/images/logo.png",
      "i/plot",          "s/plot",     "s/images/plot",
      "i/l.png",         "s/l.png",    "s/images/l.png",
      "i/r.png",         "s/r.png",    "s/images/r.png",
      "t/data/runs.csv", "s/data/runs.csv", "s/images/data/runs.csv",
      "i/../up.png"};
  EXPECT_EQ(want, Pdf::namedFiles(*parse(src), project));
}

TEST_F(CheckDocument, NamedFilesFoundBesideTheSource) {
  const auto named = [this](const char* src) {
    std::string out;
    for (std::string f : Pdf::namedFiles(*parse(src), project_))
      out += (out.empty() ? "" : " ") + f.replace(0, dir_.size(), "");
    return out;
  };
  // The project's copy is the build's own: a change to it would only echo
  // the copy of the file beside the source.
  EXPECT_EQ("/src/beside.png /src/images/beside.png", named("![B](beside.png)\n"));
  EXPECT_EQ("/src/under /src/images/under", named("![U](under)\n"));
  EXPECT_EQ("/src/data/runs.csv /src/images/data/runs.csv",
            named("![R;;csv]{\ndata/runs.csv\n}\n"));
  // A project copy newer than the file beside the source is the user's own.
  touch(dir_ + "/images/beside.png");
  namespace fs = std::filesystem;
  fs::last_write_time(dir_ + "/images/beside.png",
                      fs::last_write_time(dir_ + "/src/beside.png") + std::chrono::seconds(5));
  EXPECT_EQ("/images/beside.png /src/beside.png /src/images/beside.png",
            named("![B](beside.png)\n"));
}

TEST(LatexLog, Errors) {
  EXPECT_EQ("LaTeX Error: File `nosuchclass.cls' not found. @2 [^^M]\n",
            describe(Pdf::latexErrors(kMissingClassLog)));
  EXPECT_EQ(
      "Package pdftex.def Error: File `../images/x.png' not found: using draft setting. @10 "
      "[...ncludegraphics[width=foo]{../images/x.png}]\n",
      describe(Pdf::latexErrors(kWrappedLog)));
  // An error without "l.NNN" before the next error has no line.
  EXPECT_EQ(
      "Undefined control sequence. @6 [\thi \\foo]\n"
      "Missing number, treated as zero. @0 []\n"
      "Another one. @9 [x]\n",
      describe(Pdf::latexErrors(kTwoErrorsLog)));
  EXPECT_EQ("Emergency stop. @0 []\n",
            describe(Pdf::latexErrors("! Emergency stop.\n*** (job aborted)\n")));
  EXPECT_EQ("", describe(Pdf::latexErrors("This is pdfTeX\nOutput written on doc.pdf\n")));
}

TEST(LatexLog, ContextMatchesTheTexLine) {
  struct Case {
    const char* line;
    const char* context;
    bool want;
  };
  const Case cases[] = {
      {"\thi \\foo there", "\thi \\foo", true},
      {"\t\t\\includegraphics[width=foo]{../images/x.png}",
       "...ncludegraphics[width=foo]{../images/x.png}", true},
      {"", "^^M", true},
      {"\\documentclass{x}", "^^M", true},
      {"\\def\\x{1}", "\\def\\y", false},  // a line of some package file
      {"short", "...not in it", false},
      {"\x01 x", "^^A x", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.context);
    EXPECT_EQ(c.want, Pdf::contextMatches(c.line, c.context));
  }
}

// Excerpts of pdflatex logs whose cause folio can name: the message, the
// hint, and the .tex line reported on ("=" when it is the log's "l.NNN").
TEST(LatexLog, ExplainsKnownCauses) {
  const std::vector<std::string> article = {"\\documentclass{article}", "",
                                            "\\begin{document}", "\t\\chapter*{One}",
                                            "\tWe have $\\frac{1}{x$ here", "\tand more.",
                                            "\\end{document}"};
  struct Case {
    const char* name;
    const char* log;
    std::vector<std::string> tex;
    const char* message;
    const char* hint;
    const char* line;
  };
  const Case cases[] = {
      {"chapter in article",
       "! Undefined control sequence.\nl.4 \t\\chapter\n             *{One} \n", article,
       "Undefined control sequence \\chapter",
       "the article class has no chapters: use class: report or class: book", "=4"},
      // The command is the last control word shown, not the first.
      {"command after others", "! Undefined control sequence.\nl.6 \\textbf{a} \\foo\n", article,
       "Undefined control sequence \\foo", "", "=6"},
      {"command then symbols", "! Undefined control sequence.\nl.6 $\\badcommand\n                $ here.\n",
       article, "Undefined control sequence \\badcommand", "", "=6"},
      {"control symbol only", "! Undefined control sequence.\nl.6 \\@\n", article,
       "Undefined control sequence.", "", "=6"},
      // No \documentclass to name: no hint.
      {"chapter without a class", "! Undefined control sequence.\nl.4 \\chapter\n", {},
       "Undefined control sequence \\chapter", "", "=4"},
      {"math not closed",
       "Runaway argument?\n{x$ here and more. \\par Next para. \\end {document} \n"
       "! File ended while scanning use of \\frac .\n<inserted text> \n                \\par \n"
       "<*> doc.tex\n",
       article, "File ended while scanning use of \\frac.",
       "a $ is missing: the math around \\frac is not closed on its line", "5"},
      // Without the runaway text there is neither a line nor a cause.
      {"file ended, no runaway", "! File ended while scanning use of \\textbf .\n<*> doc.tex\n",
       article, "File ended while scanning use of \\textbf.", "", "=0"},
      {"runaway without math",
       "Runaway argument?\n{unclosed \\par \\end {document} \n"
       "! File ended while scanning use of \\textbf .\n",
       {"\\textbf{unclosed", "\\end{document}"}, "File ended while scanning use of \\textbf.", "",
       "1"},
      {"character the fonts lack",
       "! LaTeX Error: Unicode character \xe2\x98\x83 (U+2603)\n"
       "               not set up for use with LaTeX.\n\nl.5 Un mu\xc3\xb1" "eco \xe2\x98\x83\n",
       article, "LaTeX Error: Unicode character \xe2\x98\x83 (U+2603)",
       "the fonts lack \xe2\x98\x83 (U+2603); write it another way or use a font that has it",
       "=5"},
      {"other errors unchanged", "! Missing number, treated as zero.\nl.3 x\n", article,
       "Missing number, treated as zero.", "", "=3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Pdf::LatexError> errors = Pdf::latexErrors(c.log);
    ASSERT_EQ(1u, errors.size());
    const Pdf::Explanation x = Pdf::explain(errors[0], c.tex);
    EXPECT_EQ(c.message, x.message);
    EXPECT_EQ(c.hint, x.hint);
    EXPECT_EQ(c.line, (x.from_context ? "=" : "") + std::to_string(x.tex_line));
  }
}

// Each error with the database biber was reading: the block's or a file of
// the bibliography parameter.
TEST(BiberLog, Errors) {
  const char blg[] =
      "[0] Config.pm:306> INFO - This is Biber 2.18\n"
      "[129] bibtex.pm:1518> INFO - Found BibTeX data source '../bib/bibliography.bib'\n"
      "[184] Utils.pm:399> ERROR - BibTeX subsystem: /tmp/biber_tmp_Cu3W/f4d0.utf8, line 12, "
      "syntax error: at end of input\n"
      "[184] Biber.pm:130> WARN - possible runaway string\n"
      "[176] bibtex.pm:1518> INFO - Found BibTeX data source '../../refs.bib'\n"
      "[190] Utils.pm:399> ERROR - BibTeX subsystem: /tmp/biber_tmp_Cu3W/77ab.utf8, line 2, "
      "syntax error: found \"{j}\", expected \"=\"\n"
      "[191] Biber.pm:135> INFO - ERRORS: 2\n";
  const std::vector<Pdf::BiberError> errors = Pdf::biberErrors(blg);
  ASSERT_EQ(2u, errors.size());
  EXPECT_EQ("BibTeX subsystem: /tmp/biber_tmp_Cu3W/f4d0.utf8, line 12, syntax error: at end of input",
            errors[0].message);
  EXPECT_EQ("../bib/bibliography.bib", errors[0].database);
  EXPECT_EQ("../../refs.bib", errors[1].database);
}

// Only a plain file name reaches kpsewhich.
TEST(StyleLookup, NamesThatCannotBeAStyleFileAreNotLookedUp) {
  for (const char* name : {"", "-version", "../x", "a/b", ".hidden", "a b", "x;rm"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Pdf::styleInstalled(name));
  }
}

}  // namespace
