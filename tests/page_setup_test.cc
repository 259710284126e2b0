// The page set-up parameters (paper, font size, margins, line spacing, two
// sides) and the page break before a numbering switch.
#include <gtest/gtest.h>

#include <string>

#include "test_util.h"

namespace {

using testing_util::body;
using testing_util::compile;
using testing_util::head;

// Each case compares the whole preamble, so a package or option that should not be there fails as
// well as a missing one. Class options come out in a fixed order whatever the order typed:
// "twoside: yes" before "fontsize: 11pt" still gives [11pt,twoside].
TEST(PageSetup, ParameterLinesAndTheirPreamble) {
  struct Case {
    // One or more parameter lines without the last line feed, which the loop adds before the
    // closing --! mark.
    const char* params;
    const char* head;
  };
  // Margins replace geometry's pass option rather than joining it. A comma is a decimal sign in
  // "2,5 cm", which becomes 2.5cm, but parts the sides in "top=3cm, left=3cm".
  const Case cases[] = {
      // The PDF's pages take the paper's size, the class's layout kept.
      {"paper: a4", "\\documentclass[a4paper]{article}\n\n\\usepackage[pass]{geometry}\n\n"},
      {"paper: letter\nfontsize: 12pt",
       "\\documentclass[letterpaper,12pt]{article}\n\n\\usepackage[pass]{geometry}\n\n"},
      {"class: report\ntwoside: yes\nfontsize: 11pt",
       "\\documentclass[11pt,twoside]{report}\n\n"},
      {"margins: 2.5cm", "\\documentclass{article}\n\n\\usepackage[margin=2.5cm]{geometry}\n\n"},
      {"margins: 2,5 cm", "\\documentclass{article}\n\n\\usepackage[margin=2.5cm]{geometry}\n\n"},
      {"paper: a4\nmargins: top=3cm, left=3cm, bottom=2cm, right=2cm",
       "\\documentclass[a4paper]{article}\n\n"
       "\\usepackage[top=3cm,left=3cm,bottom=2cm,right=2cm]{geometry}\n\n"},
      {"linespacing: onehalf",
       "\\documentclass{article}\n\n\\usepackage{setspace}\n\n\\onehalfspacing\n\n"},
      {"linespacing: double",
       "\\documentclass{article}\n\n\\usepackage{setspace}\n\n\\doublespacing\n\n"},
      {"linespacing: 1.5",
       "\\documentclass{article}\n\n\\usepackage{setspace}\n\n\\setstretch{1.5}\n\n"},
      // Single spacing is LaTeX's own: nothing to load.
      {"linespacing: single", "\\documentclass{article}\n\n"},
      {"twoside: no", "\\documentclass{article}\n\n"},
      // The last valid value counts.
      {"paper: a5\npaper: b5", "\\documentclass[b5paper]{article}\n\n\\usepackage[pass]{geometry}\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(c.head, head(compile(std::string("!--\n") + c.params + "\n--!\nText\n")));
  }
}

// An invalid value does not stop the compilation. One bad side drops the whole margins value:
// "top=3cm, middle=1cm" leaves no geometry line, not even for the valid top.
TEST(PageSetup, InvalidValuesWarnAndChangeNothing) {
  struct Case {
    const char* param;
    // The parameter as the warning spells it.
    const char* name;
  };
  const Case cases[] = {
      {"paper: a3", "paper"},           {"paper: A4", "paper"},
      {"fontsize: 14pt", "fontsize"},   {"margins: 2.5", "margins"},
      {"margins: top=3cm, middle=1cm", "margins"}, {"margins: top=3", "margins"},
      {"linespacing: wide", "linespacing"}, {"linespacing: 0", "linespacing"},
      {"twoside: maybe", "twoside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    // Capture has to start before compile, which prints the warning, and lasts until
    // GetCapturedStdout below. Comparing all of the output also proves that the warning comes once
    // and alone.
    testing::internal::CaptureStdout();
    const std::string doc = compile(std::string("!--\n") + c.param + "\n--!\nText\n");
    EXPECT_EQ(std::string("The ") + c.name + " parameter will take the default value\n",
              testing_util::withoutColor(testing::internal::GetCapturedStdout()));
    // The bare class line is the preamble of a document with no parameters set.
    EXPECT_EQ("\\documentclass{article}\n\n", head(doc));
  }
}

TEST(PageSetup, AKeywordIsTextOutsideTheBlockAndInValues) {
  EXPECT_EQ("\tpaper: a4 is text\n", body(compile("paper: a4 is text\n")));
  // The title command is looked for in the whole document, as only its presence matters here.
  EXPECT_NE(std::string::npos,
            compile("!--\ncover: default {\ntitle: margins and paper\n}\n--!\n")
                .find("\\title{margins and paper}"));
}

TEST(PageNumbering, ASwitchStartsANewPage) {
  // The \setcounter line comes from "set: 1"; the second check below has no set and expects none.
  EXPECT_EQ("\tText\n\t\\clearpage\n\t\\pagenumbering{arabic}\n\t\\setcounter{page}{1}\n",
            body(compile("Text\n!--\npagenumbering: arabic {\nset: 1\n}\n--!\n")));
  // Two-sided, the new numbering starts on a right-hand page, whichever
  // parameter comes first.
  EXPECT_EQ("\tText\n\t\\cleardoublepage\n\t\\pagenumbering{roman}\n",
            body(compile("Text\n!--\npagenumbering: roman\n--!\n!--\ntwoside: yes\n--!\n")));
}

}  // namespace
