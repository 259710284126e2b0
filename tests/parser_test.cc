#include <gtest/gtest.h>

#include <sstream>

#include "test_util.h"

using testing_util::parse;
using testing_util::parseError;

namespace {

std::string dumpOf(const std::string& src) {
  try {
    return Ast::dump(parse(src));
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
       "BlockElement[Section, SubSection, SubSubSection, Paragraph, SubParagraph]"},
      {"text\n---\n", "BlockElement[PlainText, NewPage]"},
      {"###### six\n", "BlockElement[PlainText]"},
      {"#Title\n", "BlockElement[PlainText]"},
      {"!--\nclass: article\n--!\n", "BlockElement[ParamsLevel1[LatexClass]]"},
      {"!--\ncover: default {\ntitle: T\nauthor: A\ndate: today\n}\n--!\n",
       "BlockElement[ParamsLevel1[DefaultCoverPage(ParamsLevel2[TitleParamL2, AuthorParamL2, "
       "DateParamL2])]]"},
      {"!--\ncover: report {\ninstitution: I\nsubject: S\nplace: P\nlogo: img/l.png\n}\n--!\n",
       "BlockElement[ParamsLevel1[ReportCoverPage(ParamsLevel2[InstitutionParamL2, "
       "SubjectParamL2, PlaceParamL2, LogoParamL2])]]"},
      {"!--\ntoc: custom {\nspacing: double\ndepth: 2\n}\nlof: yes\nlot: yes\n--!\n",
       "BlockElement[ParamsLevel1[ComplexToc(TocParams[SpacingParam, DepthParam]), LoF, LoT]]"},
      {"!--\nnumbered: yes\npagenumbering: roman\npagenumbering: Alph {\nset: 3\n}\n"
       "bibstyle: ieee\ntoc: yes\n--!\n",
       "BlockElement[ParamsLevel1[Numbered, PageNumbering, PageNumberingAsSet, BibStyle, ToC]]"},
      {"![Cap, width=3cm, h](a.png)\n", "BlockElement[Figure]"},
      {"![{Two, t}: L, width=3cm; R](a.png, b.png)\n", "BlockElement[MultipleFigures]"},
      {"![{Two}: L; R](a.png, b.png)\n", "BlockElement[MultipleFigures]"},
      {"![Ages]{\nName|Age\n:--|--:\nAnn|31\n}\n", "BlockElement[Table]"},
      {"[ordered-list]{\n1. see [2]\n}\n", "BlockElement[List]"},
      {"```bib\n[k]: book {\ntitle: T\n}\nbib```\n", "BlockElement[Bibliography]"},
      {"!--\ntoc: x\n--!\ntitle: x\nset of rules\n",
       "BlockElement[ParamsLevel1[ToC], PlainText, PlainText]"},
      {"![Fig_1](a.png)\n", "BlockElement[Figure]"},
      {"  \t \nx\n", "BlockElement[PlainText]"},
      // Text after text, the last line with and without its line feed.
      {"a\nb", "BlockElement[PlainText, PlainText]"},
      {"a\nb\nc\n", "BlockElement[PlainText, PlainText, PlainText]"},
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
      {"![cap](a.png\n", "BlockElement[PlainText]"},
      {"![cap](a.png) and (b)\n", "BlockElement[Figure, PlainText]"},
      {"![cap]()\n", "BlockElement[PlainText]"},
      {"![cap](x)\n", "BlockElement[Figure]"},
      {"![cap](a.png\nmore text)\n", "BlockElement[Figure]"},
      {"![cap] \n\n {\nA|B\n--|--\n1|2\n}\n", "BlockElement[Table]"},
      {"![cap]{ \n \n}\n", "Line 3: syntax error, unexpected }, expecting tableLabel"},
      {"![cap]{  A|B\n}\n", "BlockElement[Table]"},
      {"![cap]{\nA|B\n", "BlockElement[PlainText, PlainText]"},
      {"![]{\nA|B\n}\n", "BlockElement[PlainText, PlainText, PlainText]"},
      {"![cap\n]{x}\n", "BlockElement[Table]"},
      {"![cap]x{a}\n", "BlockElement[PlainText]"},
      {"!\n", "BlockElement[PlainText]"},
      {"![\n", "BlockElement[PlainText]"},
      {"[ordered-list]{\n1. a\n}\n", "BlockElement[List]"},
      {"[ordered-list]\n\n{\n1. a\n}\n", "BlockElement[List]"},
      {"[ordered-list]{\n1. a\n", "BlockElement[PlainText, PlainText]"},
      {"[]{x}\n", "BlockElement[PlainText]"},
      {"[x]{}\n", "BlockElement[PlainText]"},
      {"[a^b]{x}\n", "BlockElement[PlainText]"},
      {"[^note] no\n", "Line 1: footnote [^note] has no definition (a line \"[^note]: text\")"},
      {"[x] y\n", "BlockElement[PlainText]"},
      {"[ordered-list]{1. \xc3\xa9t\xc3\xa9}\n", "BlockElement[List]"},
      {"[ordered-list]{1. \xff}\n", "Line 1: invalid character"},
      {"![c\xc3\xa9](\xc3\xa9.png)\n", "BlockElement[Figure]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    const std::string got = testing_util::withoutColor(dumpOf(c.src));
    EXPECT_EQ(c.tree, got.substr(0, got.find('\n')));
  }
}

// The document, or the whole error, for src with lines of running text
// joined into one token and left in place in the tree, as without --pdf, or
// neither, with the line map of --pdf.
std::string documentOf(const std::string& src, bool join) {
  try {
    resetGlobalState();
    std::istringstream in(src);
    Lexer lexer(in);
    lexer.joinLines(join);
    Ast::BlockElement* root = nullptr;
    Expr::Parser parser(lexer, root);
    parser.parse();
    root->map_lines = !join;
    const std::string head = root->genBody();
    root->joinBody();
    return Ast::dump(root) + "\n" + head + root->code;
  } catch (const std::string& e) {
    return "error\n" + testing_util::withoutColor(e);
  }
}

// Joined lines are converted one by one as before, and texts left in place
// are written where they belong: the same document and the same errors on
// the same lines, with fewer nodes.
TEST(Parser, JoinedTextLinesWriteTheSameDocument) {
  const std::string paragraph(200 * 40, 'x');  // lines across the joined size
  std::string long_lines;
  for (int i = 0; i < 400; ++i) long_lines += "line " + std::to_string(i) + " *b* " + paragraph.substr(0, i % 90) + "\n";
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
    SCOPED_TRACE(src.substr(0, 80));
    // The tree, on the first line, differs.
    const auto body = [&src](bool join) {
      const std::string doc = documentOf(src, join);
      return doc.substr(doc.find('\n'));
    };
    EXPECT_EQ(body(false), body(true));
  }
  const auto tree = [](const std::string& src) {
    const std::string doc = documentOf(src, true);
    return doc.substr(0, doc.find('\n'));
  };
  EXPECT_EQ("BlockElement[PlainText]", tree("a\nb\nc\n"));
  EXPECT_EQ("BlockElement[Section, PlainText, ParagraphBreak, PlainText]", tree("# H\na\nb\n\nc\nd\n"));
}

TEST(Parser, ValuesReachTheNodes) {
  Ast::BlockElement* root = parse("#  Spaced\n![My caption, width=0.5](img.png)\n");
  ASSERT_EQ(2u, root->elements.size());
  EXPECT_EQ(" Spaced", static_cast<Ast::Section*>(root->elements[0])->text);
  auto* fig = static_cast<Ast::Figure*>(root->elements[1]);
  EXPECT_EQ((std::vector<std::string>{"My caption", " width=0.5"}), fig->params->params);
  EXPECT_EQ("img.png", fig->path);

  root = parse("!--\npagenumbering: Roman {\nset: 5\n}\ncover: report {\nlogo:   img/logo.png\n}\n--!\n");
  auto* params = static_cast<Ast::ParamsLevel1*>(root->elements[0]);
  auto* pn = static_cast<Ast::PageNumberingAsSet*>(params->params[0]);
  EXPECT_EQ("Roman", pn->style);
  EXPECT_EQ("5", pn->page);
  auto* cover = static_cast<Ast::ReportCoverPage*>(params->params[1]);
  EXPECT_EQ("report", cover->type);
  EXPECT_EQ("img/logo.png", static_cast<Ast::LogoParamL2*>(cover->params->params[0])->value);

  root = parse("![{Two views, t}: Left, width=3cm; Right](a.png, b.png)\n");
  auto* group = static_cast<Ast::MultipleFigures*>(root->elements[0]);
  EXPECT_EQ("Two views", group->caption);
  EXPECT_EQ(" t", group->placement);
  ASSERT_EQ(2u, group->params->params.size());
  EXPECT_EQ((std::vector<std::string>{"a.png", " b.png"}), group->labels->labels);

  root = parse("![Cap;style1]{\na|b\n}\n[unordered-list; star]{\n- x\n}\n```bib\n[k]: book {\n}\nbib```\n");
  auto* table = static_cast<Ast::Table*>(root->elements[0]);
  EXPECT_EQ("Cap;style1", table->params);
  EXPECT_EQ("\na|b\n", table->content);
  auto* list = static_cast<Ast::List*>(root->elements[1]);
  EXPECT_EQ("unordered-list; star", list->params);
  auto* bib = static_cast<Ast::Bibliography*>(root->elements[2]);
  EXPECT_EQ("\n[k]: book {\n}\nbib", bib->content);
}

TEST(Parser, KindsAndIsA) {
  Ast::BlockElement* root = parse("!--\ntoc: custom {\ndepth: 2\n}\n--!\n---\n");
  EXPECT_EQ(Ast::BlockElement_kind, root->kind);
  Ast::Element* params = root->elements[0];
  EXPECT_EQ(Ast::ParamsLevel1_kind, params->kind);
  EXPECT_TRUE(params->isA(Ast::ParamsLevel1_kind));
  EXPECT_TRUE(params->isA(Ast::Element_kind));
  EXPECT_TRUE(params->isA(Ast::AstNode_kind));
  EXPECT_FALSE(params->isA(Ast::DepthParam_kind));
  EXPECT_EQ(Ast::NewPage_kind, root->elements[1]->kind);
  EXPECT_STREQ("NewPage", root->elements[1]->getKindName());
  EXPECT_EQ(13, Ast::Section_kind);
  EXPECT_EQ(41, Ast::NewPage_kind);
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
      {"![{a, b, c}: x](y)\n", "Line 1: syntax error, unexpected \",\", expecting }"},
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
