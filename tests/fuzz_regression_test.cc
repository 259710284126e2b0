// Every input in tests/fuzz_regressions/ once crashed, leaked, hung or broke a
// promise of the pipeline; each must now run clean, as the fuzzer checks it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pipeline.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> regressionInputs() {
  std::vector<fs::path> files;
  for (const fs::directory_entry& e : fs::directory_iterator(FOLIO_FUZZ_REGRESSIONS))
    if (e.is_regular_file() && e.path().filename() != "README.md") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

class FuzzRegression : public ::testing::TestWithParam<fs::path> {
 protected:
  // The bibliography writes latex/bib/ below the working folder.
  static void SetUpTestSuite() {
    home_ = fs::current_path();
    scratch_ = fs::temp_directory_path() / ("folio_regress." + std::to_string(getpid()));
    fs::create_directories(scratch_ / "latex");
    fs::current_path(scratch_);
  }
  static void TearDownTestSuite() {
    fs::current_path(home_);
    fs::remove_all(scratch_);
  }
  static fs::path home_, scratch_;
};
fs::path FuzzRegression::home_, FuzzRegression::scratch_;

TEST_P(FuzzRegression, RunsClean) {
  std::ifstream in(GetParam(), std::ios::binary);
  ASSERT_TRUE(in) << GetParam();
  const std::string src{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ("", fuzzing::runPipeline(src));
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzRegression, ::testing::ValuesIn(regressionInputs()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                           std::string name = info.param.stem().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzRegression);

}  // namespace
