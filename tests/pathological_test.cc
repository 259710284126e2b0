// Hostile shapes that must finish and keep their text: deep indentation, very
// long lines, long runs of openers, a large bibliography. The test's time
// limit turns a hang or a quadratic path into a failure.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "test_util.h"

namespace {

using testing_util::body;
using testing_util::compile;

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string repeat(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(Pathological, NestedListOfThousandsOfLevels) {
  // Every line four spaces deeper than the one before: the lines beyond the
  // six levels a nested list has are entries of the deepest. Each line has
  // a label ("1") before its marker, as an entry at level 0 needs one.
  const size_t depth = 2000;
  std::string src = "[nested-list]{\n";
  for (size_t i = 0; i < depth; ++i) src += std::string(4 * i, ' ') + "1- deep\n";
  src += "}\n";
  const std::string deep = compile(src);
  EXPECT_EQ(depth, count(deep, "\\item deep"));
  EXPECT_EQ(1u, count(deep, "\\begin{itemize}\n\t\t\t\t\t\t\t\\item deep"));

  // Up and down the six levels again and again: every line is an entry.
  const size_t rounds = 2000;
  std::string saw = "[nested-list]{\n";
  for (size_t r = 0; r < rounds; ++r)
    for (size_t level = 0; level < 6; ++level) saw += std::string(4 * level, ' ') + "1- saw\n";
  saw += "}\n";
  const std::string doc = compile(saw);
  EXPECT_EQ(6 * rounds, count(doc, "\\item saw"));
}

TEST(Pathological, VeryLongLine) {
  const std::string words = repeat("word ", 200000);
  EXPECT_EQ("\t" + words + "\n", body(compile(words + "\n")));
}

TEST(Pathological, LongRunsOfOpeners) {
  // Each run is one line of text, or for some an invalid document; none may
  // hang the scanner's look-ahead or the inline conversion.
  const size_t n = 20000;
  const std::string runs[] = {
      repeat("![", n),         repeat("[", n),           repeat("**", n),
      repeat("*", n),          repeat("~~", n),          repeat("_", n),
      repeat("[1]", n),        repeat("<>", n),          repeat("![a](", n),
      repeat("![a]{", n),      repeat("[a]{", n),        repeat("!--\n", n),
      repeat("![a](b)", n),    repeat("[a]{\n- x\n}", n) + "\n",
      repeat("```bib\n", n),   repeat("# ", n),
      repeat("$a ", n),        repeat("`", n) + "a",     repeat("````````a", n),
      repeat("`a ``", n),      repeat("[a](https://x", n), repeat("<https://x", n),
      repeat("https://", n),   repeat("@fig:", n),       repeat("[^", n),
      repeat("$$\nx\n", n),    repeat("```\n", n),
  };
  for (const std::string& run : runs) {
    SCOPED_TRACE(run.substr(0, 12));
    try {
      compile(run + "\n");
    } catch (const std::string& error) {
      EXPECT_EQ(0u, testing_util::withoutColor(error).find("Line ")) << error;
    }
  }
}

TEST(Pathological, BlocksOfManyMembers) {
  const size_t n = 20000;
  std::string rows = "![Big]{\na|b\n-|-\n";
  for (size_t i = 0; i < n; ++i) rows += "r|" + std::to_string(i) + "\n";
  EXPECT_EQ(n, count(compile(rows + "}\n"), "\t\t\tr&"));

  std::string items = "[ordered-list]{\n";
  for (size_t i = 0; i < n; ++i) items += std::to_string(i + 1) + ". entry\n";
  EXPECT_EQ(n, count(compile(items + "}\n"), "\\item entry"));

  std::string group = "![{Many}: a", paths = "](p.png";
  for (size_t i = 1; i < n; ++i) {
    group += "; a";
    paths += ", p.png";
  }
  EXPECT_EQ(n, count(compile(group + paths + ")\n"), "{../images/p.png}"));
}

TEST(Pathological, BibliographyOfManyEntries) {
  testing_util::ScratchFolder scratch;
  const size_t entries = 5000;
  std::string src = "Text [1]\n```bib\n";
  for (size_t i = 0; i < entries; ++i)
    src += "[key" + std::to_string(i) + "]: book {\nauthor: A. Writer\ntitle: Volume " +
           std::to_string(i) + "\nyear: 1999\n}\n";
  src += "bib```\n";
  compile(src);
  std::ifstream in("latex/bib/bibliography.bib", std::ios::binary);
  ASSERT_TRUE(in);
  const std::string bib{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(entries, count(bib, "@BOOK {"));
  EXPECT_EQ(1u, count(bib, "Volume 4999"));
}

// Entries in BibTeX's form without a comma: each is read to its own brace.
TEST(Pathological, BibtexEntriesWithoutFields) {
  testing_util::ScratchFolder scratch;
  const size_t entries = 200000;
  std::string src = "Text [@k0]\n```bib\n";
  for (size_t i = 0; i < entries; ++i) src += "@misc{k" + std::to_string(i) + "}\n";
  src += "bib```\n";
  compile(src);
  std::ifstream in("latex/bib/bibliography.bib", std::ios::binary);
  ASSERT_TRUE(in);
  const std::string bib{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(entries, count(bib, "@misc{"));
  std::vector<std::string> keys = Bibliography::databaseKeys(bib);
  ASSERT_EQ(entries, keys.size());
  EXPECT_EQ("k199999", keys.back());
}

}  // namespace
