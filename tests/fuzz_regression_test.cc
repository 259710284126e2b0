// Every input in tests/fuzz_regressions/ once crashed, leaked, hung or broke a
// promise of the pipeline; each must now run clean, as the fuzzer checks it.
// And the reset between two in-process runs, which the fuzzer relies on,
// must leave nothing of the first run behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pipeline.h"
#include "scratch_folder.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> regressionInputs() {
  std::vector<fs::path> files;
  for (const fs::directory_entry& e : fs::directory_iterator(FOLIO_FUZZ_REGRESSIONS))
    if (e.is_regular_file() && e.path().filename() != "README.md") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

class FuzzRegression : public ::testing::TestWithParam<fs::path> {};

TEST_P(FuzzRegression, RunsClean) {
  testing_util::ScratchFolder scratch;
  ASSERT_TRUE(fs::exists(GetParam()));
  EXPECT_EQ("", fuzzing::runPipeline(readFile(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzRegression, ::testing::ValuesIn(regressionInputs()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                           std::string name = info.param.stem().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzRegression);

// The checks the fuzzer adds to the sanitizers hold for every seed and golden
// document, and catch the faults that LaTeX would stop on.
TEST(Invariants, HoldForTheSeeds) {
  testing_util::ScratchFolder scratch;
  for (const char* folder : {FOLIO_GOLDEN, FOLIO_FUZZ_CORPUS}) {
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
      if (e.path().extension() != ".md") continue;
      SCOPED_TRACE(e.path().string());
      EXPECT_EQ("", fuzzing::runPipeline(readFile(e.path())));
    }
  }
  EXPECT_EQ("", fuzzing::runPipeline(fuzzing::kEveryFeature));
}

TEST(Invariants, CatchMisreadLatex) {
  const std::string doc = "\\documentclass{article}\n\\begin{document}\n";
  const auto misread = [&doc](const std::string& body) {
    return fuzzing::misreadLatex(doc + body + "\\end{document}");
  };
  EXPECT_EQ("", misread("\t\\begin{itemize}\n\t\t\\item{}[a] \\{ \\textit{b}\n\t\t\\item[{x]}] y\n"
                        "\t\\end{itemize}\n\t\\author{A\\and B\\and}\n"));
  const char* faults[] = {
      "\t\t\\itemApples\n",
      "\t\\author{Ana\\andLuis}\n",
      "\t\t\\item [draft] text\n",
      "\t\t\\item\n\t\t[x] more\n",
      "\t\t\\item[Term [a]b] text\n",
      "\t\t\\item snake\\textit{case\n\t\t\\item next\n",
      "\t\t\\item a}\n",
      "\ttext \\textbf{open\n",
  };
  for (const char* body : faults) {
    SCOPED_TRACE(body);
    EXPECT_NE("", misread(body));
  }
  EXPECT_EQ("",
            fuzzing::unsoundBibValue("@MISC {\n\tk,\n\tTITLE = \"a \\textbraceleft{} {\"}\",\n}\n"));
  EXPECT_NE("", fuzzing::unsoundBibValue("@MISC {\n\tk,\n\tTITLE = \"Sets {x\",\n}\n"));
  EXPECT_NE("", fuzzing::unsoundBibValue("@MISC {\n\tk,\n\tTITLE = \"Sets \\{x\",\n}\n"));
  EXPECT_NE("", fuzzing::unsoundBibValue("@MISC {\n\tk,\n\tTITLE = \"a\"b\",\n}\n"));
}

// Each golden document, compiled right after one that sets every flag and
// fills every registry, must come out as the binary writes it in a fresh
// process.
TEST(ResetGlobalState, LeavesNothingOfTheRunBefore) {
  testing_util::ScratchFolder scratch;
  // The expected errors carry the colour codes, as the golden test forces them.
  testing_util::ScopedEnv color("FORCE_COLOR", "1");
  for (const fs::directory_entry& e : fs::directory_iterator(FOLIO_GOLDEN)) {
    const fs::path md = e.path();
    if (md.extension() != ".md") continue;
    SCOPED_TRACE(md.filename().string());
    ASSERT_FALSE(fuzzing::compileOnce(fuzzing::kEveryFeature).failed);
    const fuzzing::Outcome got = fuzzing::compileOnce(readFile(md));
    fs::path expected = md;
    if (fs::exists(expected.replace_extension(".err"))) {
      EXPECT_TRUE(got.failed);
      EXPECT_EQ(readFile(expected), got.text + "\n");
      continue;
    }
    EXPECT_FALSE(got.failed) << got.text;
    EXPECT_EQ(readFile(expected.replace_extension(".tex")), got.text);
    if (fs::exists(expected.replace_extension(".bib"))) {
      EXPECT_EQ(readFile(expected), readFile("latex/bib/bibliography.bib"));
    }
  }
}

}  // namespace
