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
      // "=" belongs to image names: the figure and its label stand.
      {"![Run {#fig:r}, w=1cm](run=3.png)\n",
       "\n\t\\begin{figure}[!h]\n\t\t\\centering\n"
       "\t\t\\includegraphics[width=1cm]{../images/run=3.png}\n"
       "\t\t\\caption{Run}\n\t\t\\label{fig:r}\n\t\\end{figure}\n"},
      {"![{G {#fig:g}, t}: Left, width=3cm](a=1.png, b=2.png)\n",
       "\n\t\\begin{figure}[t]\n\t\t\\centering\n"
       "\t\t\\subfigure[ Left]{\n\t\t\t\\includegraphics[width=3cm]{../images/a=1.png}\n\t\t}\n"
       "\t\t\\caption{G}\n\t\t\\label{fig:g}\n\t\\end{figure}\n"},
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

// A single figure's placement, image options and caption, as
// "placement | options | caption".
std::string figureParts(const std::string& src) {
  const std::string b = body(compile(src));
  const auto between = [&b](const std::string& open, const std::string& close) {
    const size_t from = b.find(open);
    if (from == std::string::npos) return std::string("?");
    const size_t start = from + open.size();
    return b.substr(start, b.find(close, start) - start);
  };
  return between("{figure}[", "]\n") + " | " + between("\\includegraphics[", "]{") + " | " +
         between("\\caption{", "}\n\t");
}

TEST(Figure, CaptionEntries) {
  struct Case {
    std::string src, want;
  };
  const std::string kBox = "width=4cm, height=4cm, keepaspectratio";
  const Case cases[] = {
      // Commas belong to the caption until an option or a placement.
      {"![Latency CDF, flat and hash](p.png)", "!h | " + kBox + " | Latency CDF, flat and hash"},
      {"![Latency, flat, and hash, width=6cm, h](p.png)", "h | width=6cm | Latency, flat, and hash"},
      {"![Bolt, nut, washer, htbo](p.png)", "htb! | " + kBox + " | Bolt, nut, washer"},
      {"![Top view, bt!](p.png)", "bt! | " + kBox + " | Top view"},
      // Words of placement letters but for a last "o" are caption text.
      {"![Drawn by hand, too](p.png)", "!h | " + kBox + " | Drawn by hand, too"},
      {"![The set-up, photo](p.png)", "!h | " + kBox + " | The set-up, photo"},
      // Citations, math, code, links and references as in running text.
      {"![Layout adapted from [@a], width=4cm](p.png)", "!h | width=4cm | Layout adapted from \\cite{a}"},
      {"![See [@a; @b] and [12], t](p.png)", "t | " + kBox + " | See \\cite{a,b} and \\cite{12}"},
      {"![Roughness $R_{a}$, measured, H](p.png)", "H | " + kBox + " | Roughness $R_{a}$, measured"},
      {"![Run `x, y=1` at 5 %, t](p.png)", "t | " + kBox + " | Run \\texttt{x, y=1} at 5 \\%"},
      {"![From [the site](https://x.org), h](p.png)",
       "h | " + kBox + " | From \\href{https://x.org}{the site}"},
      {"![Set-up of @fig:a, left](p.png)", "!h | " + kBox + " | Set-up of Figure~\\ref{fig:a}, left"},
      // Emphasis markers and footnotes print as typed, as they always have.
      {"![Plot *raw* of a_b](p.png)", "!h | " + kBox + " | Plot *raw* of a\\_b"},
      {"![Plot [^n] of $x$](p.png)\n[^n]: N.", "!h | " + kBox + " | Plot [\\^{}n] of $x$"},
      // Trailing blanks make no hard break.
      {"![Ends in $x$  , h](p.png)", "h | " + kBox + " | Ends in $x$  "},
      // A share of the line; other values as written.
      {"![S, width=50%, height=12.5%](p.png)", "!h | width=0.5\\linewidth, height=0.125\\linewidth | S"},
      {"![S, w=100%, angle=90](p.png)", "!h | width=1\\linewidth, angle=90 | S"},
      {"![S, w=150%](p.png)", "!h | width=1.5\\linewidth | S"},
      {"![S, w=0.5%](p.png)", "!h | width=0.005\\linewidth | S"},
      {"![S, scale=50%](p.png)", "!h | scale=50\\% | S"},
      // Options without a size keep the box.
      {"![S, angle=90](p.png)", "!h | " + kBox + ", angle=90 | S"},
      {"![S, keepaspectratio, t](p.png)", "t | width=4cm, height=4cm, keepaspectratio | S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    EXPECT_EQ(c.want, figureParts(c.src + "\n"));
  }
  resetGlobalState();
}

TEST(Figure, CaptionsOfGroupsAndTables) {
  EXPECT_EQ(
      "\n\t\\begin{figure}[t]\n\t\t\\centering\n"
      "\t\t\\subfigure[ Left \\cite{a}, raw]{\n\t\t\t\\includegraphics[width=3cm]{../images/a.png}\n\t\t}\n"
      "\t\t\\subfigure[ Right $x$]{\n\t\t\t\\includegraphics[width=0.5\\linewidth]{../images/b.png}\n"
      "\t\t}\n\t\t\\caption{Pair, \\cite{a}}\n\t\\end{figure}\n",
      body(compile("![{Pair, [@a], t}: Left [@a], raw, w=3cm; Right $x$, w=50%](a.png, b.png)\n")));
  // Without a last entry of placement letters the commas are the caption's.
  EXPECT_NE(std::string::npos,
            body(compile("![{Left, right, top}: A; B](a.png, b.png)\n"))
                .find("[ht!]\n\t\t\\centering\n\t\t\\subfigure[ A]"));
  EXPECT_NE(std::string::npos, body(compile("![{Left, right, top}: A; B](a.png, b.png)\n"))
                                   .find("\\caption{Left, right, top}"));
  // Cells holding a span, a citation or a link are running text; the others
  // print as typed.
  EXPECT_EQ(
      "\n\t\\begin{table}[h!]\n\t\t\\centering\n\t\t\\begin{tabular}{ll} \n\t\t\t\\toprule\n"
      "\t\t\t\\textbf{A} & \\textbf{$B$} \\\\ \\midrule\n"
      "\t\t\t $R_a$ &\\cite{12} a\\_b *c* \\\\ \n"
      "\t\t\ta*b&\\texttt{x} \\\\ \n"
      "\t\t\t\\bottomrule\n\t\t\\end{tabular}\n\t\t\\caption{Ra $R_a$, \\cite{k}}\n\t\\end{table}\n",
      body(compile("![Ra $R_a$, [@k];style1]{\nA|$B$\n-|-\n $R_a$ |[12] a_b *c*\na*b|`x`\n}\n")));
  resetGlobalState();
}

TEST(Figure, PackagesOnce) {
  const std::string doc = compile(
      "![A](a.png)\n![{G}: L; R](a.png, b.png)\n![B, h](b.png)\n![{H}: L](c.png)\n");
  EXPECT_EQ("\\documentclass{article}\n\n\\usepackage{graphicx}\n\\usepackage{subfigure}\n\n",
            head(doc));
  resetGlobalState();
}

}  // namespace
