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
