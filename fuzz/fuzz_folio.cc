// libFuzzer harness: one input is one source document, run through the whole
// pipeline in process; the global state is reset after each, so every input
// starts as a fresh run would.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "pipeline.h"

namespace {

std::filesystem::path scratch;

void removeScratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The bibliography writes latex/bib/bibliography.bib relative to the working
  // folder: keep that out of the folder the fuzzer was started in.
  char name[] = "/tmp/folio_fuzz.XXXXXX";
  if (mkdtemp(name) == nullptr || chdir(name) != 0) {
    std::perror("fuzz_folio: scratch folder");
    std::abort();
  }
  scratch = name;
  std::atexit(removeScratch);
  std::filesystem::create_directories("latex/tex");
  std::filesystem::create_directories("latex/images");
  // Echoed stray bytes and parameter warnings go to standard output; libFuzzer
  // reports on standard error, so nothing of its own is lost.
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault =
      fuzzing::runPipeline(std::string(reinterpret_cast<const char*>(data), size));
  if (!fault.empty()) {
    std::fprintf(stderr, "fuzz_folio: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
