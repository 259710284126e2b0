#include "gen_bib.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ast.h"
#include "gen_latex.h"
#include "test_util.h"

namespace {

using testing_util::compile;
using testing_util::head;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs each test in a scratch folder that holds "latex/", as the driver leaves it.
class Bib : public ::testing::Test {
 protected:
  void SetUp() override {
    resetGlobalState();
    char tmpl[] = "/tmp/folio_bib_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    scratch_ = tmpl;
    old_ = std::filesystem::current_path();
    std::filesystem::create_directories(scratch_ + "/work/latex");
    std::filesystem::current_path(scratch_ + "/work");
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(scratch_);
    resetGlobalState();
  }
  std::string bibFor(const std::string& block) {
    std::string err;
    EXPECT_TRUE(Bibliography::writeDatabaseFile(block, "latex/bib/bibliography.bib", err)) << err;
    return readFile("latex/bib/bibliography.bib");
  }

  std::string scratch_;
  std::filesystem::path old_;
};

const char kExample[] =
    "\n[derudedi]: article {\n"
    "  author: Vizure Derudedi\n"
    "  title: On the Electrodynamics of Moving Bodies\n"
    "  year: 1905\n"
    "}\nbib";
const char kExampleBib[] =
    "@ARTICLE {\n"
    "\tderudedi,\n"
    "\tAUTHOR = \"Vizure Derudedi\",\n"
    "\tTITLE = \"On the Electrodynamics of Moving Bodies\",\n"
    "\tYEAR = \"1905\",\n"
    "}\n\n";

TEST_F(Bib, DatabaseFile) {
  EXPECT_EQ(kExampleBib, bibFor(kExample));
  struct stat st;
  ASSERT_EQ(0, stat("latex/bib", &st));
  EXPECT_EQ(0700u, st.st_mode & 0777);
  EXPECT_FALSE(std::filesystem::exists("latex/bib/bibliography.bib.tmp." + std::to_string(getpid())));
}

TEST_F(Bib, Notation) {
  struct Case {
    std::string block, want;
  };
  const Case cases[] = {
      {"[ k1 ] : book {\n title: T\n}", "@BOOK {\n\tk1,\n\tTITLE = \"T\",\n}\n\n"},
      {"[k1]:book{\ntitle:T\n}", "@BOOK {\n\tk1,\n\tTITLE = \"T\",\n}\n\n"},
      // Type and names in ASCII upper case; key and values as written.
      {"[MyKey]: Article {\n  Journal: Annalen der Physik\n}",
       "@ARTICLE {\n\tMyKey,\n\tJOURNAL = \"Annalen der Physik\",\n}\n\n"},
      {"[k]: b\xe9ok {\n n\xe9: v\n}", "@B\xe9OK {\n\tk,\n\tN\xe9 = \"v\",\n}\n\n"},
      {"[k]: misc {\n note: see: chapter 2\n::url: http://x.org\n}",
       "@MISC {\n\tk,\n\tNOTE = \"see: chapter 2\",\n\tURL = \"http://x.org\",\n}\n\n"},
      {"[a]: book {\n x: 1\n}\n[b]: misc {\n y: 2\n x: 3\n}\n",
       "@BOOK {\n\ta,\n\tX = \"1\",\n}\n\n@MISC {\n\tb,\n\tY = \"2\",\n\tX = \"3\",\n}\n\n"},
      // Keys before one ":" are joined; blank lines around entries are no text.
      {"\n  \n[a][b]: book {\n}\n\n", "@BOOK {\n\tab,\n}\n\n"},
      // A field on the line of the closing brace is kept.
      {"[k]: article {\n  author: A\n  year: 1905 }",
       "@ARTICLE {\n\tk,\n\tAUTHOR = \"A\",\n\tYEAR = \"1905\",\n}\n\n"},
      {"[k]: misc { note: one line }", "@MISC {\n\tk,\n\tNOTE = \"one line\",\n}\n\n"},
      {"[k]: misc {\n  note: x\n  }", "@MISC {\n\tk,\n\tNOTE = \"x\",\n}\n\n"},
      // Empty values, and lines that hold no field.
      {"[k]: misc {\n a:\n b:   \n\n    \n::\n}", "@MISC {\n\tk,\n\tA = \"\",\n\tB = \"\",\n}\n\n"},
      {"[k]: misc {\n title: On the Electrodynamics\n   of Moving Bodies\n}",
       "@MISC {\n\tk,\n\tTITLE = \"On the Electrodynamics of Moving Bodies\",\n}\n\n"},
      {"[k]: misc {\n note:\n   later\n}", "@MISC {\n\tk,\n\tNOTE = \"later\",\n}\n\n"},
      {"", ""},
      {"\nbib", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    EXPECT_EQ(c.want, bibFor(c.block));
  }
}

// Entries in BibTeX's own form, as reference managers export them, go into
// the database as written, beside folio entries.
TEST_F(Bib, BibtexEntries) {
  struct Case {
    std::string block, want;
  };
  const Case cases[] = {
      {"@book{k, title = {The {UK}}, year = 2020}", "@book{k, title = {The {UK}}, year = 2020}\n\n"},
      // Zotero's shape: one field a line, quotes and braces, a number.
      {"@article{rossi2018,\n\ttitle = {Città \"e\" campagna},\n\tauthor = \"Rossi, Maria\",\n"
       "\tyear = {2018},\n\tpages = {1--9}\n}\n",
       "@article{rossi2018,\n\ttitle = {Città \"e\" campagna},\n\tauthor = \"Rossi, Maria\",\n"
       "\tyear = {2018},\n\tpages = {1--9}\n}\n\n"},
      {"  @Misc ( k2 , note = {a)b} )", "@Misc ( k2 , note = {a)b} )\n\n"},
      {"@string{acm = {ACM Press}}\n@comment{exported}\n@preamble{\"\\relax\"}",
       "@string{acm = {ACM Press}}\n\n@comment{exported}\n\n@preamble{\"\\relax\"}\n\n"},
      // Mixed with folio entries, in block order.
      {"[a]: book {\n title: T\n}\n@misc{b, note = {n}}\n[c]: misc {\n}",
       "@BOOK {\n\ta,\n\tTITLE = \"T\",\n}\n\n@misc{b, note = {n}}\n\n@MISC {\n\tc,\n}\n\n"},
      // A fence opened as ```bibtex.
      {"tex\n@misc{k}\nbib", "@misc{k}\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    size_t at = 0;
    EXPECT_EQ("", Bibliography::fault(c.block, at));
    EXPECT_EQ(c.want, bibFor(c.block));
  }
}

// Nothing of a block is dropped: a line that is no part of an entry, or no
// field of a folio entry, stops the document on its own line.
TEST(BibBlock, LinesThatAreNoEntryAreErrors) {
  struct Case {
    const char *block, *error;  // the block's lines; error "" when it is sound
  };
  const Case cases[] = {
      {"[k]: misc {\n note: n\n}\n@misc{b, title = {T}}\n\n", ""},
      {"[k]: misc {\n note: n\n}\n@x\n",
       "Line 5: a BibTeX entry is written \"@type{key, name = {value}, ...}\""},
      {"stray words\n[k]: misc {\n}\n",
       "Line 2: not part of an entry: a bibliography block holds entries only, \"[key]: type {\" "
       "with \"name: value\" lines or \"@type{key, ...}\""},
      {"[k]: book {\n title = T\n}\n",
       "Line 3: not a field: a field of this entry is written \"name: value\""},
      {"[k]: book {\n lost\n title: T\n}\n",
       "Line 3: not a field: a field of this entry is written \"name: value\""},
      {"[k]: book {\n title: T\n", "Line 2: the entry has no closing \"}\""},
      {"[k]: book {\n}\n[b: misc {\n}\n", "Line 4: the \"[\" of a key is never closed on its line"},
      {"[k]: book\n", "Line 2: an entry starts with \"[key]: type {\" on one line"},
      {": misc {\n}\n", "Line 2: not part of an entry: a bibliography block holds entries only, "
                        "\"[key]: type {\" with \"name: value\" lines or \"@type{key, ...}\""},
      {"[]: misc {\n}\n", "Line 2: a bibliography entry needs a key: \"[key]: type {\""},
      {"[k]: misc {\n} and more\n", "Line 3: text after the entry's closing \"}\""},
      {"@book{k, title = {T}\n\n[a]: misc {\n}\n",
       "Line 2: the braces of this BibTeX entry do not balance: it never closes"},
      {"@book{, title = {T}}\n", "Line 2: a BibTeX entry needs a key: \"@type{key, ...}\""},
      {"@book{my key, title = {T}}\n",
       "Line 2: a bibliography key cannot hold blanks or \" # % ' ( ) , = { } ~ \\: \"my key\""},
      {"@book{k, title = {T}} x\n", "Line 2: text after the entry's closing brace"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    EXPECT_EQ(c.error, testing_util::parseError("```bib\n" + std::string(c.block) + "bib```\n"));
  }
}

// Values as the scanner may deliver them, and how each is written so that the
// database parses and biber prints it as typed.
TEST(BibValue, PrintsAsTyped) {
  struct Case {
    const char *name, *value, *want;
  };
  const Case cases[] = {
      {"title", "O'Neil: C++ at 50%?", "O'Neil: C++ at 50\\%?"},
      {"publisher", "Smith & Jones", "Smith \\& Jones"},
      {"note", "#1 $5 a_b x^2 ~home", "\\#1 \\$5 a\\_b x\\^{}2 \\~{}home"},
      {"note", "see http://a.org/x_y", "see http://a.org/x\\_y"},
      // Braces that pair up are BibTeX's groups; one without its partner is a
      // glyph, so that it cannot break the file.
      {"title", "Sets {x and y", "Sets \\textbraceleft{}x and y"},
      {"title", "a{b}c {d", "a{b}c \\textbraceleft{}d"},
      {"title", "{a {b}", "\\textbraceleft{}a {b}"},
      {"title", "The {UK} in 2020", "The {UK} in 2020"},
      {"author", "{Deutsches Institut f\xc3\xbcr Normung}",
       "{Deutsches Institut f\xc3\xbcr Normung}"},
      // "and" inside a group joins no names.
      {"author", "{Barnes and Noble} and Ann Lee", "{Barnes and Noble} and Ann Lee"},
      // Biber turns these command words back into the glyph that OT1 fonts misdraw.
      {"title", "a<b>c|d", "a\\ensuremath{<}b\\ensuremath{>}c\\ensuremath{|}d"},
      {"title", "C:\\dir", "C:\\textbackslash{}dir"},
      {"title", "\"Quoted\" (\"x\")", "``Quoted'' (``x'')"},
      {"title", "!`Hola! ?`Que?", "!{}`Hola! ?{}`Que?"},
      {"year", "1905", "1905"},
      {"title", "", ""},
      // Addresses are verbatim; only what would end or unbalance the value changes.
      {"url", "http://a.org/x_y~z%20#f", "http://a.org/x_y~z%20#f"},
      {"Url", "http://a.org/{x}\"", "http://a.org/%7Bx%7D%22"},
      {"doi", "10.1000/a_b<c>", "10.1000/a_b<c>"},
      // A name with an escaped character is one braced name.
      {"author", "Smith & Jones and Ann Lee", "{Smith \\& Jones} and Ann Lee"},
      {"editor", "Ann Lee AND  B_C", "Ann Lee AND  {B\\_C}"},
      {"author", "Sandy Anderson and Andrew Band", "Sandy Anderson and Andrew Band"},
      {"author", "O'Neil, Ann", "O'Neil, Ann"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.value);
    std::ostringstream database;
    Bibliography::writeDatabase("[k]: misc {\n  " + std::string(c.name) + ": " + c.value + "\n}\nbib",
                                database);
    std::string field = c.name;
    for (char& ch : field) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ("@MISC {\n\tk,\n\t" + field + " = \"" + c.want + "\",\n}\n\n", database.str());
  }
}

// Values continued on further lines are joined before they are written, so a
// name list, a quote or a verbatim value reads the same as on one line.
TEST_F(Bib, ValuesOverSeveralLines) {
  const char block[] =
      "[a][b ]: misc {\n"
      "  author: Smith &\n"
      "     Jones and Ann\n"
      "   Lee\n"
      "  editor: \"Ann\" and  {B} AND \"x\"\n"
      "  title: it's \"q\" and '\"'\"'x\"\n"
      "  note: \"(a)\" [\"b\"] ?`c !`d `e\n"
      "  url: http://a.org/{x}\n"
      "     \"y\"\n"
      "  Title: a \"b\"\n"
      "     c\n"
      "}\n"
      "[c]: m {\n"
      "  note:\n"
      "  x y\n"
      "}\n"
      "bib";
  const char want[] =
      "@MISC {\n"
      "\tab,\n"
      "\tAUTHOR = \"{Smith \\& Jones} and Ann Lee\",\n"
      "\tEDITOR = \"``Ann'' and  {B} AND ``x''\",\n"
      "\tTITLE = \"it's ``q'' and '{}'''{}'''x''\",\n"
      "\tNOTE = \"``(a)'' [``b''] ?{}`c !{}`d `e\",\n"
      "\tURL = \"http://a.org/%7Bx%7D %22y%22\",\n"
      "\tTITLE = \"a ``b'' c\",\n"
      "}\n\n"
      "@M {\n"
      "\tc,\n"
      "\tNOTE = \"x y\",\n"
      "}\n\n";
  EXPECT_EQ(want, bibFor(block));

  // The checks of a document read the same keys, in the read for faults.
  std::vector<Bibliography::Key> keys;
  size_t at = 0;
  EXPECT_EQ("", Bibliography::fault(block, at, &keys));
  ASSERT_EQ(2u, keys.size());
  EXPECT_EQ("ab", keys[0].name);
  EXPECT_EQ("c", keys[1].name);
}

// The database goes to the file in pieces: entries that end across them, and
// one entry that alone is larger than a piece, arrive whole and in order.
TEST_F(Bib, DatabaseLargerThanItsBuffer) {
  std::string block, want;
  for (int i = 0; i < 60000; ++i) {
    const std::string n = std::to_string(i);
    block += "[k" + n + "]: misc {\n  title: T" + n + " & co\n  author: A" + n + " and B_" + n +
             "\n}\n";
    want += "@MISC {\n\tk" + n + ",\n\tTITLE = \"T" + n + " \\& co\",\n\tAUTHOR = \"A" + n +
            " and {B\\_" + n + "}\",\n}\n\n";
    if (i == 30000) {
      block += "[big]: misc {\n  note: ";
      want += "@MISC {\n\tbig,\n\tNOTE = \"";
      for (int j = 0; j < 200000; ++j) {
        block += "{<";
        want += "\\textbraceleft{}\\ensuremath{<}";
      }
      block += "\n}\n";
      want += "\",\n}\n\n";
    }
  }
  const std::string bib = bibFor(block);
  ASSERT_EQ(want.size(), bib.size());
  EXPECT_TRUE(want == bib);
}

// The first name in block order that BibTeX cannot read, and where the block
// holds it first.
TEST(BibNames, FirstFaultAndItsOffset) {
  struct Case {
    const char* block;
    const char *what, *name;  // what == nullptr: no fault
    size_t at;
  };
  const Case cases[] = {
      {"[ok]: book {\n title: T\n}\n", nullptr, nullptr, 0},
      {"[my key]: book {\n}", "key", "my key", 1},
      {"[k]: my type {\n title: T\n}", nullptr, nullptr, 0},
      {"[k]: bo(ok {\n}", "entry type", "bo(ok", 5},
      {"[k]: book {\n  first name: A\n}", "field name", "first name", 14},
      {"[k]: book {\n  x=y: A\n}", "field name", "x=y", 14},
      // Block order: an earlier entry's field before a later key; in one
      // entry the key before its fields.
      {"[a]: book {\n x,y: 1\n}\n[b c]: book {\n}", "field name", "x,y", 13},
      {"[b c]: book {\n x,y: 1\n}", "key", "b c", 1},
      // Lines that are no field hold no name.
      {"[k]: book {\n title: T\n   more words here\n}", nullptr, nullptr, 0},
      {"[k]: book {\n::a b: 1\n}", "field name", "a b", 14},
      {"[k]: book { a b: 1 }", "field name", "a b", 12},
      // The offset is that of the name itself, even where the same text
      // stands earlier in a value; the message shows the first line of the name.
      {"[k]: book {\n title: a b\n a b: 1\n}", "field name", "a b", 25},
      {"[a ][b]: book {\n}", "key", "a b", 0},
      {"[k]: book {\n x y: 1\n}", "field name", "x y", 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    size_t at = 0;
    const std::string message = Bibliography::fault(c.block, at);
    if (!c.what) {
      EXPECT_EQ("", message);
      continue;
    }
    EXPECT_EQ(std::string("a bibliography ") + c.what +
                  " cannot hold blanks or \" # % ' ( ) , = { } ~ \\: \"" + c.name + "\"",
              message);
    EXPECT_EQ(c.at, at);
  }
}

TEST_F(Bib, EachBlockRewritesTheFile) {
  bibFor(kExample);
  EXPECT_EQ("@MISC {\n\tb,\n}\n\n", bibFor("[b]: misc {\n}"));
}

TEST_F(Bib, DevModeWritesOneLevelUp) {
  std::filesystem::create_directories("sub");
  std::filesystem::current_path("sub");
  std::string err;
  EXPECT_TRUE(Bibliography::writeDatabaseFile(kExample, "../latex/bib/bibliography.bib", err));
  EXPECT_EQ(kExampleBib, readFile("../latex/bib/bibliography.bib"));
  EXPECT_FALSE(std::filesystem::exists("latex"));
}

TEST_F(Bib, UnwritableDatabase) {
  // The folder cannot be created: a file stands in its place.
  std::ofstream("latex/bib") << "x";
  std::string err;
  EXPECT_FALSE(Bibliography::writeDatabaseFile(kExample, "latex/bib/bibliography.bib", err));
  EXPECT_EQ("Not a directory", err);

  // The file cannot be written: an earlier database stays as it was.
  std::filesystem::remove("latex/bib");
  bibFor("[old]: misc {\n}");
  std::filesystem::create_directory("latex/bib/bibliography.bib.tmp." + std::to_string(getpid()));
  err.clear();
  EXPECT_FALSE(Bibliography::writeDatabaseFile(kExample, "latex/bib/bibliography.bib", err));
  EXPECT_EQ("Is a directory", err);
  EXPECT_EQ("@MISC {\n\told,\n}\n\n", readFile("latex/bib/bibliography.bib"));
}

TEST_F(Bib, LongBlockCompletes) {
  std::string block;
  for (int i = 0; i < 20000; ++i) block += "[k" + std::to_string(i) + "]: misc {\n note: n\n}\n";
  const std::string bib = bibFor(block);
  const std::string last = "@MISC {\n\tk19999,\n\tNOTE = \"n\",\n}\n\n";
  EXPECT_EQ(last, bib.substr(bib.size() - last.size()));
}

// ---------------------------------------------------------------------------
// The block and the citation style in a document

const char kPlain[] =
    "\\usepackage[backend=biber]{biblatex}\n\\addbibresource{../bib/bibliography.bib}\n\n";

std::string styled(const std::string& style) {
  return "\\usepackage[backend=biber,style=" + style +
         "]{biblatex}\n\\addbibresource{../bib/bibliography.bib}\n\n";
}

const char kBlock[] = "```bib\n[k]: misc {\n note: n\n}\nbib```\n";
const char kListing[] = "\t\\newpage\n\t\\printbibliography\n\\end{document}";

std::string styleParam(const std::string& name) { return "!--\nbibstyle: " + name + "\n--!\n"; }

TEST_F(Bib, BlockInTheDocument) {
  const std::string doc = compile("# Refs\n" + std::string(kBlock));
  EXPECT_EQ("\\documentclass{article}\n\n" + std::string(kPlain), head(doc));
  EXPECT_EQ("\\begin{document}\n\n\t\\section*{Refs}\n" + std::string(kListing),
            doc.substr(head(doc).size()));
  EXPECT_TRUE(std::filesystem::exists("latex/bib/bibliography.bib"));
}

TEST_F(Bib, OrderOfStyleAndBlock) {
  struct Case {
    std::string doc, preamble;
    bool writes_file;
  };
  const Case cases[] = {
      {styleParam("ieee") + kBlock, styled("ieee"), true},
      {kBlock + styleParam("ieee"), kPlain, true},
      {styleParam("apa") + styleParam("ieee"), styled("apa"), false},
      {styleParam("nature"), styled("nature"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc);
    std::filesystem::remove_all("latex/bib");
    const std::string doc = compile(c.doc);
    EXPECT_EQ("\\documentclass{article}\n\n" + c.preamble, head(doc));
    EXPECT_EQ(kListing, doc.substr(doc.size() - std::string(kListing).size()));
    EXPECT_EQ(c.writes_file, std::filesystem::exists("latex/bib/bibliography.bib"));
  }
}

TEST_F(Bib, StyleNames) {
  struct Case {
    const char *written, *used;
  };
  const Case cases[] = {
      {"numeric", "numeric"},
      {"alphabetic", "alphabetic"},
      {"authoryear", "authoryear"},
      {"authortitle", "authortitle"},
      {"verbose", "verbose"},
      {"reading", "reading"},
      {"draft", "draft"},
      {"authoryear-icomp", "authoryear-icomp"},
      {"apa", "apa"},
      {"bwl-FU", "bwl-FU"},
      {"chem-acs", "chem-acs"},
      {"chem-angew", "chem-angew"},
      {"chem-biochem", "chem-biochem"},
      {"chem-rsc", "chem-rsc"},
      {"ieee", "ieee"},
      {"musuos", "musuos"},
      {"nature", "nature"},
      {"nejm", "nejm"},
      {"phys", "phys"},
      {"science", "science"},
      {"geschichtsfrkl", "geschichtsfrkl"},
      {"oscola", "oscola"},
      {"b-alphabetic", "alphabetic"},
      {"b-authoryear", "authoryear"},
      {"b-authortitle", "authortitle"},
      {"b-authoryear-icomp", "authoryear-icomp"},
      {" \tieee  ", "ieee"},
      {"IEEE", "numeric"},
      {"harvard", "numeric"},
      {"b-numeric", "numeric"},
      {"bwl-fu", "numeric"},
      {"ieee\\newline\n  ", "numeric"},
      {"", "numeric"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    resetGlobalState();
    // Built by hand: a value the scanner would never hand over, too.
    auto* doc = new Ast::Document();
    auto* block = new Ast::ParameterBlock();
    block->params.push_back(new Ast::Setting(Ast::Kind::BibStyle, c.written));
    doc->elements.push_back(block);
    const std::string latex = testing_util::render(*doc).text();
    std::string want = styled(c.used);
    // A style without \autocite of its own cites with \cite.
    if (std::string(c.used) == "geschichtsfrkl")
      want.insert(want.size() - 1,
                  "\\providecommand*{\\autocite}{\\cite}\n\\providecommand*{\\autocites}{\\cites}\n");
    EXPECT_EQ("\\documentclass{article}\n\n" + want, head(latex));
    EXPECT_NE(std::string::npos, latex.find("\\printbibliography\n\\end{document}"));
  }
  // A name neither folio nor the machine knows is told, like other values
  // that fall back.
  testing::internal::CaptureStdout();
  compile(styleParam("harvard-no-such-style"));
  EXPECT_EQ("The bibstyle parameter will take the default value\n",
            testing_util::withoutColor(testing::internal::GetCapturedStdout()));
  // Names that begin with a keyword of the parameter block have a "b-" form.
  EXPECT_EQ(styled("authoryear"), head(compile(styleParam("b-authoryear"))).substr(25));
}

// The files of the parameter, from the .tex file's folder; a name without
// an extension is its .bib file.
TEST_F(Bib, DatabaseFilesOfTheParameter) {
  EXPECT_EQ("\\documentclass{article}\n\n\\usepackage[backend=biber]{biblatex}\n"
            "\\addbibresource{../../refs.bib}\n\\addbibresource{../../../lit.d/more.bib}\n"
            "\\addbibresource{/abs/x.bib}\n\n",
            head(compile("!--\nbibliography: refs, ../lit.d/more,, /abs/x.bib\n--!\n")));
  // What LaTeX reads as a command cannot stand in a name.
  for (const char* name : {"refs}.bib", "50%.bib", "a\\b.bib"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ("Line 2: a bibliography file name cannot hold \\ { } # % $ & ^ ~",
              testing_util::parseError(std::string("!--\nbibliography: ") + name + "\n--!\n"));
  }
}

// A style folio does not list is the machine's when the driver's lookup finds
// it; the renderer asks once per name.
TEST_F(Bib, StylesInstalledOnTheMachine) {
  std::vector<std::string> asked;
  const auto renderWith = [&asked](const std::string& src) {
    Ast::Document* root = testing_util::parse(src);
    Render::Options options;
    options.style_installed = [&asked](const std::string& style) {
      asked.push_back(style);
      return style == "abnt" || style == "chicago-authordate-trad";
    };
    return Render::render(*root, testing_util::registry(), options);
  };
  const Render::Output abnt = renderWith(styleParam("abnt") + kBlock);
  EXPECT_EQ("\\documentclass{article}\n\n\\usepackage[backend=biber,style=abnt]{biblatex}\n"
            "\\addbibresource{../bib/bibliography.bib}\n"
            "\\providecommand*{\\autocite}{\\cite}\n\\providecommand*{\\autocites}{\\cites}\n\n",
            head(abnt.text()));
  EXPECT_TRUE(abnt.warnings.empty());
  EXPECT_EQ(std::vector<std::string>{"abnt"}, asked);
  // biblatex-chicago's styles are loaded through their package.
  asked.clear();
  const Render::Output chicago = renderWith(styleParam("chicago-authordate-trad") + kBlock);
  EXPECT_EQ("\\documentclass{article}\n\n\\usepackage[authordate-trad,backend=biber]{biblatex-chicago}\n"
            "\\addbibresource{../bib/bibliography.bib}\n"
            "\\providecommand*{\\autocite}{\\cite}\n\\providecommand*{\\autocites}{\\cites}\n\n",
            head(chicago.text()));
  EXPECT_EQ(std::vector<std::string>{"chicago-authordate-trad"}, asked);
  // Styles folio lists are never looked up; an unknown one warns.
  asked.clear();
  const Render::Output other = renderWith(styleParam("harvard") + kBlock + styleParam("ieee"));
  EXPECT_EQ("\\documentclass{article}\n\n" + styled("numeric"), head(other.text()));
  EXPECT_EQ(std::vector<std::string>{"harvard"}, asked);
  testing::internal::CaptureStdout();
  other.tellWarnings();
  EXPECT_EQ("The bibstyle parameter will take the default value\n",
            testing_util::withoutColor(testing::internal::GetCapturedStdout()));
}

}  // namespace
