// What the checks of a typesetting run let pdflatex and biber touch.
#include "confine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const Confine::Roots kRoots{{"/home/ana/tesis", "/usr/share/texlive", "/dev/null"},
                            {"/home/ana/tesis/latex"}};

TEST(Confine, RecorderFile) {
  struct Case {
    const char* fls;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      // What a normal pass records.
      {"PWD /home/ana/tesis/latex/tex\n"
       "INPUT /usr/share/texlive/texmf-dist/tex/latex/base/article.cls\n"
       "INPUT doc.tex\nINPUT ../images/plot.png\nINPUT data/runs.csv\n"
       "OUTPUT ../build/doc.log\nOUTPUT ../build/doc.pdf\n",
       {}},
      {"PWD /home/ana/tesis/latex/tex\nINPUT /etc/passwd\nINPUT /etc/passwd\n", {"/etc/passwd"}},
      // Climbing out by name, and a folder whose name only starts like a root's.
      {"PWD /home/ana/tesis/latex/tex\nINPUT ../../../.ssh/id_rsa\nINPUT /usr/share/texlive2/x\n",
       {"/home/ana/.ssh/id_rsa", "/usr/share/texlive2/x"}},
      // Read in the source's folder, but written only into the project folder.
      {"PWD /home/ana/tesis/latex/tex\nOUTPUT ../../notes.txt\nOUTPUT /tmp/x\n",
       {"/home/ana/tesis/notes.txt", "/tmp/x"}},
      {"PWD /home/ana/tesis/latex/tex\r\nINPUT /dev/null\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fls);
    EXPECT_EQ(c.want, Confine::outsideFls(c.fls, kRoots));
  }
}

TEST(Confine, BiberDataSources) {
  const std::string cwd = "/home/ana/tesis/latex/tex";
  const auto source = [](const std::string& attributes, const std::string& name) {
    return "<bcf:datasource " + attributes + ">" + name + "</bcf:datasource>\n";
  };
  const std::string plain = R"(type="file" datatype="bibtex")";
  struct Case {
    std::string bcf;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {source(plain, "../bib/bibliography.bib"), {}},
      {source(plain, "/home/ana/.secret.bib"), {"/home/ana/.secret.bib"}},
      // Character references do not hide the path from the check.
      {source(plain, "&#x2F;etc&#47;passwd"), {"/etc/passwd"}},
      {source(R"(type="file" datatype="bibtex" location="remote")", "http://example.org/x.bib"),
       {"http://example.org/x.bib"}},
      {source(R"(type="file" datatype="bibtex" glob="true")", "../../*.bib"), {"../../*.bib"}},
      {source(plain, "../bib/a.bib") + source(plain, "../../../x.bib"), {"/home/ana/x.bib"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bcf);
    EXPECT_EQ(c.want, Confine::outsideBcf(c.bcf, cwd, kRoots));
  }
}

TEST(Confine, RootsSurviveTheEnvironment) {
  const Confine::Roots back = Confine::decode(Confine::encode(kRoots));
  EXPECT_EQ(kRoots.read, back.read);
  EXPECT_EQ(kRoots.write, back.write);
}

}  // namespace
