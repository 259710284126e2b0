/*
 * Checks how a .tex source is cut at the start of its document body, and what is decided about a
 * format for the part before it. The first test works on strings alone. The second writes small
 * .tex files and asks for a choice on each, then changes doc.fmt.bad and the environment around
 * doc.tex, so its later steps depend on the files left by the earlier ones.
 */
#include "pdf_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "scratch_folder.h"

namespace {

TEST(PdfFormat, PreambleEndsBeforeTheLineOfBeginDocument) {
  struct Case {
    const char* tex;
    const char* preamble;
  } cases[] = {
      {"\\documentclass{article}\n\\usepackage{x}\n\\begin{document}\nText\n\\end{document}\n",
       "\\documentclass{article}\n\\usepackage{x}\n"},
      // Only a line of its own counts: a comment or a macro that names it does not.
      {"\\documentclass{article}\n% \\begin{document}\n\\def\\a{\\begin{document}}\n\\begin{document}\n",
       "\\documentclass{article}\n% \\begin{document}\n\\def\\a{\\begin{document}}\n"},
      {"\\documentclass{article}\n", ""},
      {"\\begin{document}\n", ""},
  };
  // An empty result covers two cases: no such line at all, and one with nothing before it.
  for (const Case& c : cases) EXPECT_EQ(PdfFormat::preamble(c.tex), c.preamble) << c.tex;
}

// What the preamble's format is not used for, before any format is made.
TEST(PdfFormat, ChoiceWithoutAFormat) {
  testing_util::ScratchFolder scratch;
  const auto write = [](const char* name, const char* text) { std::ofstream(name) << text; };
  write("doc.tex", "\\documentclass{article}\n\\begin{document}\nx\n\\end{document}\n");
  write("my doc.tex", "\\documentclass{article}\n\\begin{document}\nx\n\\end{document}\n");
  write("stop.tex", "\\documentclass{article}\n\\endofdump\n\\begin{document}\nx\n\\end{document}\n");
  // Without a \begin{document} line the preamble comes out empty, which gives the same reason as
  // the \endofdump in stop.tex.
  write("none.tex", "\\documentclass{article}\nx\n");
  struct Case {
    const char* name;
    bool make;
    const char* reason;
  } cases[] = {
      {"doc.tex", true, "not made yet"},
      {"my doc.tex", false, "the file name needs quoting"},
      {"stop.tex", false, "the preamble cannot be dumped"},
      {"none.tex", false, "the preamble cannot be dumped"},
      {"missing.tex", false, "the .tex cannot be read"},
  };
  for (const Case& c : cases) {
    const PdfFormat::Choice choice = PdfFormat::choose(".", c.name);
    EXPECT_FALSE(choice.use) << c.name;
    EXPECT_EQ(choice.make, c.make) << c.name;
    EXPECT_EQ(choice.reason, c.reason) << c.name;
  }
  // A preamble whose format failed gets none until it changes.
  write("doc.fmt.bad", "\\documentclass{article}\n");
  // The record matches the text of doc.tex before \begin{document}, newline included; the report
  // class written next differs from it, so making is allowed again.
  EXPECT_EQ(PdfFormat::choose(".", "doc.tex").reason, "it failed for this preamble");
  EXPECT_FALSE(PdfFormat::choose(".", "doc.tex").make);
  write("doc.fmt.bad", "\\documentclass{report}\n");
  EXPECT_TRUE(PdfFormat::choose(".", "doc.tex").make);
  setenv("FOLIO_FORMAT", "off", 1);
  const PdfFormat::Choice off = PdfFormat::choose(".", "doc.tex");
  // Unset before the checks, so that the setting does not reach later tests in this process.
  unsetenv("FOLIO_FORMAT");
  EXPECT_FALSE(off.use || off.make);
  EXPECT_EQ(PdfFormat::describe(off), " without the preamble's format (FOLIO_FORMAT=off)");
}

}  // namespace
