#pragma once
// A temporary working folder with a latex/ project, for tests whose generators
// write files relative to the working folder (the bibliography database).

#include <unistd.h>

#include <filesystem>
#include <string>

namespace testing_util {

class ScratchFolder {
 public:
  ScratchFolder() : home_(std::filesystem::current_path()) {
    char name[] = "/tmp/folio_test.XXXXXX";
    path_ = mkdtemp(name) != nullptr ? name : "/tmp";
    std::filesystem::create_directories(path_ / "latex");
    std::filesystem::current_path(path_);
  }
  ~ScratchFolder() {
    std::filesystem::current_path(home_);
    std::error_code ec;
    if (path_ != "/tmp") std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

 private:
  std::filesystem::path home_, path_;
};

}  // namespace testing_util
