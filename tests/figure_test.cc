#include <gtest/gtest.h>

#include "gen_latex.h"
#include "test_util.h"

namespace {

using testing_util::body;
using testing_util::compile;
using testing_util::head;

TEST(Figure, PlacementLetters) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"htbo", "htb!"},
      {"here", "h"},
      {"top", "t!p"},
      {" HT, 2x ", ""},
      {"", ""},
      {std::string("h\0t", 3), "h"},  // stops at a NUL
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.want, Code::Logic::options(c.in));
  }
}

TEST(Figure, ImageOptions) {
  struct Case {
    std::vector<std::string> params;
    bool last_is_placement;
    std::string want;
  };
  const Case cases[] = {
      {{"C"}, true, ""},
      {{"C", " width=5cm"}, true, ""},  // the only entry is the placement
      {{"C", " width=5cm", " angle=90", " h"}, true, "width=5cm, angle=90"},
      {{"C", "w=3cm", "h"}, true, "width=3cm"},
      {{"C", "wid=3cm", "s=0.5", "h"}, true, "width=3cm, scale=0.5"},
      {{"C", "width=3cm height=2cm", "h"}, true, "width=3cm, height=2cm"},
      {{"C", "width=3cm height=2cm", "angle=9", "h"}, true, "width=3cm, height=2cm, angle=9"},
      // A value is a value whatever its first letter.
      {{"C", "width=auto", "h"}, true, "width=auto"},
      {{"C", "\n scale = 0.5 \n", "h"}, true, "scale=0.5"},
      // Neither key nor value of a key: copied as an option of its own.
      {{"C", "keepaspectratio", "width=3cm", "h"}, true, "keepaspectratio, width=3cm"},
      {{"C", "x=5", "h"}, true, "x, 5"},
      {{"C", "width", "h"}, true, "width="},
      {{"C", "  ", "h"}, true, ""},
      // A sub-figure has no placement: every entry after the caption counts.
      {{"Sub", "width=3cm", "h=2cm"}, false, "width=3cm, height=2cm"},
      {{"Sub"}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.params));
    EXPECT_EQ(c.want, Code::Logic::includeGraphicsParams(c.params, c.last_is_placement));
  }
}

TEST(Figure, DocumentText) {
  struct Case {
    std::string src, want;
  };
  const std::string kLeft =
      "\t\t\\subfigure[ Left]{\n\t\t\t\\includegraphics[width=3cm]{../images/a.png}\n\t\t}\n";
  const std::string kGroupOfLeft =
      "\n\t\\begin{figure}[t]\n\t\t\\centering\n" + kLeft + "\t\t\\caption{G}\n\t\\end{figure}\n";
  const Case cases[] = {
      {"![Results, width=5cm, angle=90, h](plot.png)\n",
       "\n\t\\begin{figure}[h]\n\t\t\\centering\n"
       "\t\t\\includegraphics[width=5cm, angle=90]{../images/plot.png}\n"
       "\t\t\\caption{Results}\n\t\\end{figure}\n"},
      {"![Only a caption](x.png)\n",
       "\n\t\\begin{figure}[!h]\n\t\t\\centering\n"
       "\t\t\\includegraphics[width=4cm, height=4cm, keepaspectratio]{../images/x.png}\n"
       "\t\t\\caption{Only a caption}\n\t\\end{figure}\n"},
      // One entry after the caption that holds "=" is an option, not the placement.
      {"![C, width=5cm](x.png)\n",
       "\n\t\\begin{figure}[!h]\n\t\t\\centering\n"
       "\t\t\\includegraphics[width=5cm]{../images/x.png}\n"
       "\t\t\\caption{C}\n\t\\end{figure}\n"},
      {"![C, w=1cm, 42](my\nimage.png)\n",
       "\n\t\\begin{figure}[]\n\t\t\\centering\n"
       "\t\t\\includegraphics[width=1cm]{../images/myimage.png}\n"
       "\t\t\\caption{C}\n\t\\end{figure}\n"},
      {"![{Two views, t}: Left, width=3cm; Right, width=3cm](a.png, b.png)\n",
       "\n\t\\begin{figure}[t]\n\t\t\\centering\n" + kLeft +
           "\t\t\\subfigure[ Right]{\n\t\t\t\\includegraphics[width=3cm]{../images/b.png}\n\t\t}\n"
           "\t\t\\caption{Two views}\n\t\\end{figure}\n"},
      // No placement; a sub-caption alone gets the default size; every
      // entry of a sub-figure is an option.
      {"![{Pair}: A; B, w=1cm, h=2cm](a.png, b.png)\n",
       "\n\t\\begin{figure}[ht!]\n\t\t\\centering\n"
       "\t\t\\subfigure[ A]{\n"
       "\t\t\t\\includegraphics[width=4cm, height=4cm, keepaspectratio]{../images/a.png}\n\t\t}\n"
       "\t\t\\subfigure[ B]{\n"
       "\t\t\t\\includegraphics[width=1cm, height=2cm]{../images/b.png}\n\t\t}\n"
       "\t\t\\caption{Pair}\n\t\\end{figure}\n"},
      // Surplus names are ignored; sub-figures without a name are left out.
      {"![{G, t}: Left, width=3cm](a.png, b.png, c.png)\n", kGroupOfLeft},
      {"![{G, t}: Left, width=3cm; Mid, w=1cm; Right](a.png)\n", kGroupOfLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    EXPECT_EQ(c.want, body(compile(c.src)));
  }
  std::string image = " a b.png\n";
  Code::singleFigureEnvironment(Code::figureEntries({"C"}, true), "C", image);
  EXPECT_EQ("ab.png", image);
}

TEST(Figure, PackagesOnce) {
  const std::string doc = compile(
      "![A](a.png)\n![{G}: L; R](a.png, b.png)\n![B, h](b.png)\n![{H}: L](c.png)\n");
  EXPECT_EQ("\\documentclass{article}\n\n\\usepackage{graphicx}\n\\usepackage{subfigure}\n\n",
            head(doc));
  resetGlobalState();
}

}  // namespace
