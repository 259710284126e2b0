/*
 * Checks when writeFileAtomically moves a file's modification time: rewriting with other bytes
 * must change it, rewriting with the same bytes must not. Each test saves into its own temporary
 * folder, reads the time, saves again and compares.
 */
#include "file_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A failed stat is recorded without stopping the test, and the zeroed struct then gives time 0.
struct timespec modified(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_mtim;
}

class FileWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char name[] = "/tmp/folio-writer-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  bool write(const std::string& path, const std::string& text) {
    std::string err;
    return writeFileAtomically(path, [&text](std::ostream& out) { out << text; }, err);
  }
  std::string dir_;
};

// latexmk reads a file again only when its size or its time in seconds
// moved: two saves of the same length within one second must differ in time.
TEST_F(FileWriter, NewVersionOfTheSameSizeNeverSharesTheOldSecond) {
  const std::string path = dir_ + "/doc.tex";
  ASSERT_TRUE(write(path, "Fassung 3\n"));
  // Each text is 10 bytes, like the first, so only the time can reveal the change.
  for (const char* text : {"Fassung 4\n", "Fassung 5\n", "Fassung 6\n"}) {
    const struct timespec before = modified(path);
    ASSERT_TRUE(write(path, text));
    EXPECT_EQ(readAll(path), text);
    EXPECT_NE(modified(path).tv_sec, before.tv_sec) << text;
  }
}

TEST_F(FileWriter, SameBytesKeepTheirTime) {
  const std::string path = dir_ + "/doc.tex";
  ASSERT_TRUE(write(path, "gleich\n"));
  const struct timespec before = modified(path);
  ASSERT_TRUE(write(path, "gleich\n"));
  const struct timespec after = modified(path);
  // Comparing nanoseconds too exposes a rewrite within the same second.
  EXPECT_EQ(after.tv_sec, before.tv_sec);
  EXPECT_EQ(after.tv_nsec, before.tv_nsec);
}

}  // namespace
