/*
 * Pins exact output strings for the text helpers, the package and preamble registries, one console
 * warning and the frame of a compiled document. The helper and class-line tests walk tables of
 * cases, with SCOPED_TRACE naming the input that failed. Tests that fill a registry, directly or
 * by compiling a bibliography style, finish with resetGlobalState() so that later tests start
 * afresh.
 */
#include "gen_latex.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace {

using testing_util::compile;
using testing_util::head;

TEST(Logic, Trim) {
  struct Case {
    std::string in, want;
  };
  // Blanks go only from the two ends, so the one inside "a b" stays. Vertical tab and form feed
  // count as blanks, the byte 0xa0 does not.
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"\n\n\n", ""},
      {"\t\n\r a b \r\n\t", "a b"},
      {"\v\fx\v\f", "x"},
      {"\xa0x\xa0", "\xa0x\xa0"},
      {"x", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const std::string arg = c.in;
    EXPECT_EQ(c.want, Code::Logic::trim(arg));
    EXPECT_EQ(c.in, arg);
  }
}

TEST(Logic, NoSpacesStrChangesItsArgument) {
  std::string s = " my image.png\n";
  // Inner blanks go too, and the result is also written back to the argument, hence the named
  // variable.
  EXPECT_EQ("myimage.png", Code::Logic::noSpacesStr(s));
  EXPECT_EQ("myimage.png", s);
  std::string blank = " \t\n";
  EXPECT_EQ("", Code::Logic::noSpacesStr(blank));
  EXPECT_EQ("", blank);
}

TEST(Logic, GetParams) {
  using Fields = std::array<std::string, 3>;
  struct Case {
    std::string in;
    Fields want;
  };
  // Missing fields come back empty, and blanks around a field are kept: " A ; B " gives " A ", " B
  // " and "".
  const Case cases[] = {
      {"", {"", "", ""}},
      {"Caption", {"Caption", "", ""}},
      {"Caption;style1-blue;csv", {"Caption", "style1-blue", "csv"}},
      {";;", {"", "", ""}},
      {" A ; B ", {" A ", " B ", ""}},
      // Surplus fields stay in the last one.
      {"a;b;c;d", {"a", "b", "c;d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.want, Code::Logic::getParams(c.in));
  }
}

TEST(Registries, PackagesInOrderOfFirstRequest) {
  Package package;
  EXPECT_EQ("", package.packsCode());
  package.add(ENUMITEM);
  package.add(BOOKTABS);
  package.add(ENUMITEM);
  package.add(GRAPHICX);
  // The repeated ENUMITEM keeps its first place. An extra newline closes the block, while an empty
  // registry gives no text at all.
  EXPECT_EQ("\\usepackage{enumitem}\n\\usepackage{booktabs}\n\\usepackage{graphicx}\n\n",
            package.packsCode());
  resetGlobalState();
}

TEST(Registries, PreambleFirstStoreWinsAndDuplicatesAreIgnored) {
  Preamble preamble;
  preamble.store(BIBLATEX, "first\n\n");
  preamble.store(BIBLATEX, "second\n\n");
  preamble.add(BIBLATEX);
  preamble.store(SISETUP, "si\n\n");
  preamble.add(SISETUP);
  preamble.add(BIBLATEX);
  EXPECT_EQ("first\n\nsi\n\n", preamble.getCode());
  resetGlobalState();
}

TEST(Colors, WarningGoesToStdout) {
  {
    // The variable forces colour although the captured stdout is no terminal. The inner block ends
    // this override before the second half sets its own.
    testing_util::ScopedEnv force("FORCE_COLOR", "1");
    testing::internal::CaptureStdout();
    Diagnostics::defaultValueWarning(3, "depth");
    EXPECT_EQ("The \x1b[1;33mdepth\x1b[0m parameter will take the default value\n",
              testing::internal::GetCapturedStdout());
  }
  // The capture is a file: no colour codes there.
  testing_util::ScopedEnv force("FORCE_COLOR", nullptr);
  testing::internal::CaptureStdout();
  Diagnostics::defaultValueWarning(3, "depth");
  EXPECT_EQ("The depth parameter will take the default value\n",
            testing::internal::GetCapturedStdout());
}

TEST(Frame, ClassLine) {
  struct Case {
    const char* src;
    const char* head;
  };
  const Case cases[] = {
      {"x\n", "\\documentclass{article}\n\n"},
      // A value is text, also when its first word is a keyword of the block.
      {"!--\nclass: report\n--!\n", "\\documentclass{report}\n\n"},
      {"!--\nclass: book\n--!\n", "\\documentclass{book}\n\n"},
      {"x\n!--\nclass:  memoir\n--!\n", "\\documentclass{memoir}\n\n"},
      // The last of several class parameters decides.
      {"!--\nclass: book\n--!\n!--\nclass: scrartcl\n--!\n", "\\documentclass{scrartcl}\n\n"},
      {"!--\nclass: book\nclass: a\nclass: b\n--!\n", "\\documentclass{b}\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    try {
      EXPECT_EQ(c.head, head(compile(c.src)));
    } catch (const std::string&) {
      // A thrown message passes only for a case whose expected head is empty; for the others it
      // fails the test.
      EXPECT_STREQ("", c.head);
    }
  }
}

TEST(Frame, DocumentEnds) {
  EXPECT_EQ("\\documentclass{article}\n\n\\begin{document}\n\t\\newpage\n\\end{document}",
            compile("---\n"));
  // Capturing keeps whatever compile prints out of the test log; the text is dropped.
  testing::internal::CaptureStdout();
  const std::string doc = compile("!--\nbibstyle: ieee\n--!\n");
  testing::internal::GetCapturedStdout();
  // A style alone, without any citation, brings in biblatex and prints the bibliography after the
  // page break.
  EXPECT_EQ(
      "\\documentclass{article}\n\n"
      "\\usepackage[backend=biber,style=ieee]{biblatex}\n\\addbibresource{../bib/bibliography.bib}\n\n"
      "\\begin{document}\n\t\\newpage\n\t\\printbibliography\n\\end{document}",
      doc);
  resetGlobalState();
}

}  // namespace
