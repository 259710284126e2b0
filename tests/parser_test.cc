#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "test_util.h"

using testing_util::parse;
using testing_util::parseError;

namespace {

// A thrown error comes back as the result, so a row may expect a tree or a message. The text is
// returned as thrown; a caller that wants it free of colour codes passes it through withoutColor.
std::string dumpOf(const std::string& src) {
  try {
    return Ast::dump(*parse(src));
  } catch (const std::string& e) {
    return e;
  }
}

TEST(Parser, TreeShapes) {
  struct Case {
    const char* src;
    const char* tree;
  };
  const Case cases[] = {
      {"# A\n## B\n### C\n#### D\n##### E\n",
       "Document[Heading1, Heading2, Heading3, Heading4, Heading5]"},
      {"text\n---\n", "Document[Text, NewPage]"},
      {"###### six\n", "Document[Text]"},
      {"#Title\n", "Document[Text]"},
      {"!--\nclass: article\n--!\n", "Document[ParameterBlock[DocumentClass]]"},
      {"!--\ncover: default {\ntitle: T\nauthor: A\ndate: today\n}\n--!\n",
       "Document[ParameterBlock[DefaultCover[CoverField:title, CoverField:author, "
       "CoverField:date]]]"},
      {"!--\ncover: report {\ninstitution: I\nsubject: S\nplace: P\nlogo: img/l.png\n}\n--!\n",
       "Document[ParameterBlock[ReportCover[CoverField:institution, "
       "CoverField:subject, CoverField:place, CoverField:logo]]]"},
      {"!--\ntoc: custom {\nspacing: double\ndepth: 2\n}\nlof: yes\nlot: yes\n--!\n",
       "Document[ParameterBlock[CustomContents[ContentsSpacing, ContentsDepth], ListOfFigures, ListOfTables]]"},
      {"!--\nnumbered: yes\npagenumbering: roman\npagenumbering: Alph {\nset: 3\n}\n"
       "bibstyle: ieee\ntoc: yes\n--!\n",
       "Document[ParameterBlock[Numbered, PageNumbering, PageNumberingFrom, BibStyle, TableOfContents]]"},
      {"!--\nabstract: A text.\nappendix: yes\n--!\n# R {.abstract}\n",
       "Document[ParameterBlock[Abstract, Appendix], Heading1]"},
      {"![Cap, width=3cm, h](a.png)\n", "Document[Figure]"},
      {"![{Two, t}: L, width=3cm; R](a.png, b.png)\n", "Document[FigureGroup]"},
      {"![{Two}: L; R](a.png, b.png)\n", "Document[FigureGroup]"},
      {"![Ages]{\nName|Age\n:--|--:\nAnn|31\n}\n", "Document[Table]"},
      {"[ordered-list]{\n1. see [2]\n}\n", "Document[List]"},
      {"```bib\n[k]: book {\ntitle: T\n}\nbib```\n", "Document[Bibliography]"},
      {"!--\ntoc: x\n--!\ntitle: x\nset of rules\n",
       "Document[ParameterBlock[TableOfContents], Text]"},
      {"![Fig_1](a.png)\n", "Document[Figure]"},
      {"  \t \nx\n", "Document[Text]"},
      // Text after text, the last line with and without its line feed: lines
      // that follow one another are one node, but for a last line that the
      // end of the input cuts.
      {"a\nb", "Document[Text, Text]"},
      {"a\nb\nc\n", "Document[Text]"},
      {"a\nb\xff", "Line 2: invalid character\n   2 | b?\n     |  ^ byte 0xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    EXPECT_EQ(c.tree, dumpOf(c.src));
  }
}

// Figures, tables and lists are told from their whole shape ahead: each
// near miss stays text, or fails on its line, as it always did.
TEST(Parser, BlockShapesAndNearMisses) {
  struct Case {
    const char* src;
    const char* tree;  // or the first line of the error
  };
  const Case cases[] = {
      {"![cap](a.png\n", "Document[Text]"},
      {"![cap](a.png) and (b)\n", "Document[Figure, Text]"},
      {"![cap]()\n", "Document[Text]"},
      {"![cap](x)\n", "Document[Figure]"},
      {"![cap](a.png\nmore text)\n", "Document[Figure]"},
      {"![cap] \n\n {\nA|B\n--|--\n1|2\n}\n", "Document[Table]"},
      {"![cap]{ \n \n}\n", "Line 3: syntax error, unexpected }, expecting tableLabel"},
      {"![cap]{  A|B\n}\n", "Document[Table]"},
      {"![cap]{\nA|B\n", "Document[Text]"},
      {"![]{\nA|B\n}\n", "Document[Text, Text]"},
      {"![cap\n]{x}\n", "Document[Table]"},
      {"![cap]x{a}\n", "Document[Text]"},
      {"!\n", "Document[Text]"},
      {"![\n", "Document[Text]"},
      {"[ordered-list]{\n1. a\n}\n", "Document[List]"},
      {"[ordered-list]\n\n{\n1. a\n}\n", "Document[List]"},
      // Without its brace the entry is a list typed as in Markdown.
      {"[ordered-list]{\n1. a\n", "Document[Text, MarkdownList]"},
      {"[]{x}\n", "Document[Text]"},
      {"[x]{}\n", "Document[Text]"},
      {"[a^b]{x}\n", "Document[Text]"},
      {"[^note] no\n", "Line 1: footnote [^note] has no definition (a line \"[^note]: text\")"},
      {"[x] y\n", "Document[Text]"},
      {"[ordered-list]{1. \xc3\xa9t\xc3\xa9}\n", "Document[List]"},
      {"[ordered-list]{1. \xff}\n", "Line 1: invalid character"},
      {"![c\xc3\xa9](\xc3\xa9.png)\n", "Document[Figure]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    const std::string got = testing_util::withoutColor(dumpOf(c.src));
    EXPECT_EQ(c.tree, got.substr(0, got.find('\n')));
  }
}

// The tree and the document, or the whole error, for src; with the line map
// of --pdf or without it.
std::string documentOf(const std::string& src, bool map_lines) {
  // The tree is the first line of the result and the document follows, which lets a caller cut the
  // tree off at the first line feed. An error starts with a line "error" instead, so a failed run
  // cannot pass for a document. map_lines reaches only the rendering.
  try {
    const Ast::Document* root = parse(src);
    return Ast::dump(*root) + "\n" + testing_util::render(*root, map_lines).text();
  } catch (const std::string& e) {
    return "error\n" + testing_util::withoutColor(e);
  }
}

// Joined lines are converted one by one, and texts left in place are written
// where they belong: with the line map of --pdf or without it, the same tree,
// the same document and the same errors on the same lines.
TEST(Parser, PlainAndPdfRunsWriteTheSameDocument) {
  const std::string paragraph(200 * 40, 'x');  // lines across the joined size
  std::string long_lines;
  // The tail grows from 0 to 89 bytes and then starts again, so the 400 lines differ in length and
  // their ends fall at shifting offsets in the source.
  for (int i = 0; i < 400; ++i) long_lines += "line " + std::to_string(i) + " *b* " + paragraph.substr(0, i % 90) + "\n";
  // Sources that fail belong here as well: the message and its line number must also agree between
  // the two runs.
  const std::string cases[] = {
      "a\nb\nc\n",
      "a\nb",
      "a  \nb *c\nd* e  \n\nf\n",
      "# Head\nline one\nline two\n\n## Next\nmore\n",
      "[^n]: the note\nafter the note\nand on, with[^n]\n",
      "text\n!--\ntitle: x\n--!\nafter\nthe block\n",
      "one\n  two\n\tthree\nfour\n---\nfive\nsix\n",
      "a \"q\"\nb [1] $x$ and $5\nc @sec:s\n# S {#sec:s}\n",
      "a\nb [^none]\nc\n",
      "a\nb \xff\nc\n",
      "a\nb\nc\xe9",
      "a\nb\n![cap](x.png)\nc\nd\n",
      long_lines,
      long_lines + "x\xff\n",
      "a\nb\n" + paragraph + paragraph + "\nc *d*\ne\n",  // a long line is left alone
      // A reference found only when the list is written.
      "a\nb\n[unordered-list]{\n- see @sec:s\n}\nc\n# S {#sec:s}\nd\ne\n",
      "a\n[unordered-list]{\n- see @sec:none\n}\n",
      // Characters beyond ASCII in running text only: the fonts for them.
      "Gr\xc3\xbc\xc3\x9f\x65\nund \xce\xb1\n\n\xe2\x89\xa4 x\n",
  };
  for (const std::string& src : cases) {
    // The cut keeps the trace readable for the sources that are thousands of bytes long.
    SCOPED_TRACE(src.substr(0, 80));
    EXPECT_EQ(documentOf(src, false), documentOf(src, true));
  }
  // Keeps the part before the first line feed, which is the dump of the tree when the source is
  // valid.
  const auto tree = [](const std::string& src) {
    const std::string doc = documentOf(src, false);
    return doc.substr(0, doc.find('\n'));
  };
  // The loop above only shows that two runs agree, and they could agree on a wrong tree. These two
  // lines fix the tree itself: neighbouring lines join into one Text, and an empty line parts them
  // with a ParagraphBreak.
  EXPECT_EQ("Document[Text]", tree("a\nb\nc\n"));
  EXPECT_EQ("Document[Heading1, Text, ParagraphBreak, Text]", tree("# H\na\nb\n\nc\nd\n"));
}

// Runs check on the source of every golden document, its name traced and the
// warnings of parameter values kept off the test's output.
template <typename Check>
void forEachGolden(Check check) {
  // Counts the sources checked, because a folder without .md files would otherwise let the test
  // pass having compared nothing.
  size_t seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(FOLIO_GOLDEN)) {
    if (entry.path().extension() != ".md") continue;
    SCOPED_TRACE(entry.path().filename().string());
    // Binary mode hands the bytes over unchanged, line endings included.
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // GoogleTest allows one stdout capture at a time, so check must not start its own, and the
    // capture has to end before the next file begins.
    testing::internal::CaptureStdout();
    check(src);
    // Ends the capture; the text it returns is dropped on purpose.
    testing::internal::GetCapturedStdout();
    ++seen;
  }
  EXPECT_GT(seen, 0u);
}

// A source that the scanner cannot hold whole keeps its texts as copies: the
// same tree, document and errors as when its texts are viewed in the buffer.
TEST(Parser, TextsKeptAsCopiesWriteTheSameDocument) {
  // Builds the lexer by hand in order to choose hold_whole. The stream and the lexer live until
  // the dump and the rendering are done, as texts in the tree may be views into the scanner's
  // buffer; what is returned is a string of its own.
  const auto documentFrom = [](const std::string& src, bool hold_whole) {
    // Both resets come before the lexer is made, so that the second run of a source starts from
    // the same state as the first.
    resetGlobalState();
    testing_util::registry().reset();
    std::istringstream in(src);
    Lexer lexer(in, testing_util::registry(), hold_whole);
    try {
      // The parser fills root through a reference; it is read only after parse() has returned
      // without throwing.
      Ast::Document* root = nullptr;
      Grammar::Parser parser(lexer, root);
      parser.parse();
      const Render::Output out = testing_util::render(*root);
      // Footnote problems found while rendering arrive in the output rather than as an exception.
      // They are given the same "error" form as a thrown message, so both kinds compare alike.
      if (!out.footnotes.empty()) return "error\n" + out.footnotes.message;
      return Ast::dump(*root) + "\n" + out.text();
    } catch (const std::string& e) {
      return "error\n" + testing_util::withoutColor(e);
    }
  };
  forEachGolden([&](const std::string& src) {
    EXPECT_EQ(documentFrom(src, true), documentFrom(src, false));
  });
  // Joined lines, a paragraph held back behind a break, a table and a list body.
  for (const std::string src :
       {"a\nb\nc\n\nd\ne\n", "# H\nx *y*\n![C]{\nA|B\n-|-\n1|2\n}\n[unordered-list]{\n- a\n}\nz\n",
        "a\nb [^n]\n\n[^n]: note\n"}) {
    SCOPED_TRACE(src);
    EXPECT_EQ(documentFrom(src, true), documentFrom(src, false));
  }
}

// Every golden document: one tree and one document in every mode.
TEST(Parser, GoldenDocumentsHaveOneTreeInEveryMode) {
  forEachGolden([](const std::string& src) {
    // The two modes are compared with each other only; no stored expected output is read here.
    EXPECT_EQ(documentOf(src, false), documentOf(src, true));
  });
}

// A body written out of memory after every element (and, when the folder
// cannot take the file, kept in memory) makes the same document and line map,
// references and footnotes resolved piece by piece included.
TEST(Render, SpilledBodyWritesTheSameDocument) {
  const std::string folder = testing::TempDir();
  const auto check = [&](const std::string& src) {
    Ast::Document* root = nullptr;
    try {
      root = testing_util::parse(src);
    } catch (const std::string&) {
      return;  // a document with an error is not written
    }
    Render::Options whole;
    whole.map_lines = true;
    const Render::Output want = Render::render(*root, testing_util::registry(), whole);
    for (const std::string& where : {folder, folder + "/no-such-folder"}) {
      SCOPED_TRACE(where);
      Render::Options spilled = whole;
      spilled.spill_at = 1;
      spilled.spill_folder = where;
      const Render::Output got = Render::render(*root, testing_util::registry(), spilled);
      EXPECT_EQ(want.text(), got.text());
      std::ostringstream written;
      got.write(written);
      EXPECT_EQ(want.text(), written.str());
      ASSERT_EQ(want.line_map.size(), got.line_map.size());
      for (size_t i = 0; i < want.line_map.size(); ++i) {
        EXPECT_EQ(want.line_map[i].first_line, got.line_map[i].first_line) << i;
        EXPECT_EQ(want.line_map[i].source_line, got.line_map[i].source_line) << i;
      }
    }
  };
  forEachGolden(check);
  // Marks resolved after the pieces that hold them were written: a reference
  // before its unnumbered heading, a footnote with letters beyond ASCII
  // whose fonts only its resolved text shows.
  check("!--\nlanguage: german\n--!\nSee @sec:b and x[^n].\n\ntext\n\n## B {#sec:b}\n"
        "more\n\n[^n]: Fußnote Ωμέγα\n");
}

TEST(Parser, ValuesReachTheNodes) {
  // One space belongs to the heading marker and the second stays in the text, hence " Spaced"
  // below. The label leaves the text together with the space in front of it.
  Ast::Document* root = parse("#  Spaced {#sec:s}\n![My caption {#fig:f}, width=0.5](img.png)\n");
  // ASSERT stops the test here, since the indexing below would run past the end of a shorter list.
  ASSERT_EQ(2u, root->elements.size());
  // static_cast does not check the node's kind, so the casts in this test rely on the order of
  // elements in the source.
  const auto* heading = static_cast<const Ast::Heading*>(root->elements[0]);
  EXPECT_EQ(1, heading->level);
  EXPECT_EQ(" Spaced", heading->text);
  EXPECT_EQ("sec:s", heading->label);
  auto* fig = static_cast<Ast::Figure*>(root->elements[1]);
  // Entries are split at the comma and not trimmed: " width=0.5" keeps its leading space, while
  // the label is gone from the caption.
  EXPECT_EQ((std::vector<std::string>{"My caption", " width=0.5"}), fig->entries);
  EXPECT_EQ("img.png", fig->image);
  EXPECT_EQ("fig:f", fig->label);

  root = parse("!--\npagenumbering: Roman {\nset: 5\n}\ncover: report {\nlogo:   img/logo.png\n}\n--!\n");
  auto* params = static_cast<Ast::ParameterBlock*>(root->elements[0]);
  auto* pn = static_cast<Ast::PageNumberingFrom*>(params->params[0]);
  EXPECT_EQ("Roman", pn->style);
  EXPECT_EQ("5", pn->page);
  // One Cover type serves more than one kind of cover, so kind has to be checked to tell which was
  // written.
  auto* cover = static_cast<Ast::Cover*>(params->params[1]);
  EXPECT_EQ(Ast::Kind::ReportCover, cover->kind);
  EXPECT_EQ(Ast::CoverField::Name::Logo, cover->fields[0]->name);
  // The three spaces after "logo:" are dropped, unlike the space after a comma in a figure's
  // entries.
  EXPECT_EQ("img/logo.png", cover->fields[0]->value);

  root = parse("![{Two views, t}: Left, width=3cm; Right](a.png, b.png)\n");
  auto* group = static_cast<Ast::FigureGroup*>(root->elements[0]);
  EXPECT_EQ("Two views", group->caption);
  EXPECT_EQ(" t", group->placement);
  ASSERT_EQ(2u, group->subfigures.size());
  // Image names also keep the space after the comma, so code that uses them as paths has to allow
  // for it.
  EXPECT_EQ((std::vector<std::string>{"a.png", " b.png"}), group->images);

  root = parse("![Cap {#tbl:t};style1]{\na|b\n}\n[unordered-list; star]{\n- x\n}\n```bib\n[k]: book {\n}\nbib```\n");
  auto* table = static_cast<Ast::Table*>(root->elements[0]);
  // The label is taken out of the middle of the header, and what stood on both sides closes up:
  // "Cap {#tbl:t};style1" becomes "Cap;style1".
  EXPECT_EQ("Cap;style1", table->header);
  EXPECT_EQ("tbl:t", table->label);
  // The body is what stands between the braces, with the line feeds after "{" and before "}" kept.
  EXPECT_EQ("\na|b\n", table->body);
  auto* list = static_cast<Ast::List*>(root->elements[1]);
  EXPECT_EQ("unordered-list; star", list->header);
  auto* bib = static_cast<Ast::Bibliography*>(root->elements[2]);
  // The content runs up to the closing backticks, so it ends with the "bib" of the closing mark.
  // Code that reads the entries meets that word last.
  EXPECT_EQ("\n[k]: book {\n}\nbib", bib->content);
}

// Ast::children walks nodes of different types in one way: the block holds CustomContents, which
// holds ContentsDepth, and a NewPage gives an empty list.
TEST(Parser, KindsAndChildren) {
  Ast::Document* root = parse("!--\ntoc: custom {\ndepth: 2\n}\n--!\n---\n");
  EXPECT_EQ(Ast::Kind::Document, root->kind);
  const Ast::Node* params = root->elements[0];
  EXPECT_EQ(Ast::Kind::ParameterBlock, params->kind);
  ASSERT_EQ(1u, Ast::children(*params).size());
  const Ast::Node* custom = Ast::children(*params)[0];
  EXPECT_EQ(Ast::Kind::CustomContents, custom->kind);
  ASSERT_EQ(1u, Ast::children(*custom).size());
  EXPECT_EQ(Ast::Kind::ContentsDepth, Ast::children(*custom)[0]->kind);
  EXPECT_TRUE(Ast::children(*root->elements[1]).empty());
  // kindName returns a C string; EXPECT_EQ would compare the pointers, not the letters.
  EXPECT_STREQ("NewPage", Ast::kindName(root->elements[1]->kind));
}

TEST(Parser, SyntaxErrors) {
  struct Case {
    const char* src;
    const char* error;
  };
  const Case cases[] = {
      {"", "Line 1: syntax error, unexpected EoF"},
      {"# ", "Line 1: syntax error, unexpected EoF, expecting text"},
      {"text\n# \n", "Line 3: syntax error, unexpected EoF, expecting text"},
      {"!--\n--!\n", "Line 2: syntax error, unexpected --!"},
      {"!--\nfoo: x\n--!\n", "Line 2: syntax error, unexpected text"},
      {"!--\nclass: x\n", "Line 3: syntax error, unexpected EoF"},
      {"!--\ncover: default {\ntitle: x\n--!\n", "Line 4: syntax error, unexpected --!"},
      {"!--\ncover: fancy {\n}\n--!\n",
       "Line 2: syntax error, unexpected text, expecting default or report"},
      {"!--\ncover: default\nfoo\n--!\n", "Line 3: syntax error, unexpected text, expecting {"},
      {"!--\npagenumbering: Arabic\n--!\n",
       "Line 2: syntax error, unexpected text, expecting gobble or arabic or alph or roman"},
      {"!--\npagenumbering: arabic {\nfoo: 3}\n--!\n",
       "Line 3: syntax error, unexpected text, expecting set"},
      {"!--\npagenumbering: arabic {\nset: 3\n--!\n",
       "Line 4: syntax error, unexpected --!, expecting }"},
      // The brace on the value line belongs to the value.
      {"!--\npagenumbering: arabic {\nset: 5}\n--!\n",
       "Line 4: syntax error, unexpected --!, expecting }"},
      {"!--\ntoc: custom {\n}\n--!\n", "Line 3: syntax error, unexpected }, expecting depth or spacing"},
      {"!--\ntoc: custom {\ndepth: 2\n--!\n",
       "Line 4: syntax error, unexpected --!, expecting } or depth or spacing"},
      {"!--\ncover: default {\nlogo:", "Line 3: syntax error, unexpected EoF, expecting imageText"},
      {"![A](x!.png)\n", "Line 1: syntax error, unexpected figureLabel, expecting )"},
      {"![a, b; c](x)\n", "Line 1: syntax error, unexpected ;, expecting ] or \",\""},
      {"![ ]{\na|b\n}\n", "Line 1: syntax error, unexpected ], expecting tableLabel"},
      {"[ ]{\na\n}\n", "Line 1: syntax error, unexpected ], expecting listParams"},
      {"```bib\na`b``c\n", "Line 3: syntax error, unexpected EoF, expecting bib```"},
      {"```bib```\n", "Line 1: syntax error, unexpected bib```, expecting bibContent"},
      {"!--\ntitle: x\n--!\n", "Line 2: syntax error, unexpected title"},
      {"!--\nlanguage:\nclass: x\n--!\n", "Line 3: syntax error, unexpected class, expecting text"},
      {"ok\n\x01x\n", "Line 2: invalid character"},
      {"!--\n\x01class: x\n--!\n", "Line 2: syntax error, unexpected Error"},
      {"a\rb\r\n", "Line 1: invalid character"},
      {"caf\xe9\n", "Line 1: invalid character"},
      {"ok\n\xa1Hola!\n", "Line 2: invalid character"},
      {"ok\nab\xc2\n", "Line 2: invalid character"},
      {"!--\nclass: caf\xe9\n--!\n", "Line 2: invalid character"},
      {"ok\n# \xc9xito\n", "Line 2: invalid character"},
      {"\xed\xa0\x80\n", "Line 1: invalid character"},  // a UTF-16 surrogate
      {"one\ntwo\x7f\n", "Line 2: invalid character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    EXPECT_EQ(c.error, parseError(c.src));
  }
}

TEST(Parser, NulIsAnInvalidCharacterEverywhere) {
  // The explicit lengths carry the NUL into the string, as a plain literal would end there. They
  // count the NUL as one byte: "ab\0cd\n" is 6. Change the number together with the text. The rows
  // put the NUL in running text, a heading, a bibliography and a logo value.
  const std::string cases[] = {
      std::string("ab\0cd\n", 6),
      std::string("x\n# \0y\n", 7),
      std::string("```bib\n\0\nbib```\n", 16),
      std::string("!--\ncover: default {\nlogo: \0a\n}\n--!\n", 36),
  };
  for (const std::string& src : cases) {
    SCOPED_TRACE(src);
    EXPECT_NE(std::string::npos, parseError(src).find("invalid character"));
  }
}

TEST(Parser, ValidDocuments) {
  // Near misses of the errors above. Values may begin with a keyword, as "Roman history" and
  // "setiembre" do, and the two bytes C2 A1 are a valid character although A1 alone is refused.
  // The bibliography may end without a line feed.
  const char* cases[] = {
      "!--\nclass: article\n--!\n",
      "\xc2\xa1Hola! \xc2\xbfQue?\n",
      "[ordered-list]{1. see [2]}\n",
      "!--\nclass: report\n--!\n",
      "!--\ncover: default {\ntitle: Roman history\nauthor: Roman Polanski\ndate: setiembre\n}\n--!\n",
      "```bib\n[k]: book {\ntitle: T\n}\nbib```",
  };
  for (const char* src : cases) {
    SCOPED_TRACE(src);
    EXPECT_EQ("", parseError(src));
  }
}

}  // namespace
