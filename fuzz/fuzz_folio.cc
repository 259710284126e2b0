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
#include <vector>

#include "pipeline.h"

namespace {

std::filesystem::path scratch;

void removeScratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
}

// The paths on the command line are relative to the folder the fuzzer was
// started in; make them absolute before leaving it. Crash files go there too.
void anchorArguments(int* argc, char*** argv) {
  static std::vector<std::string> args;
  static std::vector<char*> ptrs;
  const std::string home = std::filesystem::current_path().string() + "/";
  const auto anchored = [&home](const std::string& path) {
    return path.empty() || path[0] == '/' ? path : home + path;
  };
  bool has_prefix = false;
  for (int i = 0; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    const size_t eq = arg.find('=');
    if (arg[0] != '-') {
      if (i > 0) arg = anchored(arg);  // libFuzzer insists on argv[0] as given
    } else if (eq != std::string::npos) {
      const std::string flag = arg.substr(0, eq);
      if (flag == "-artifact_prefix" || flag == "-exact_artifact_path" || flag == "-dict")
        arg = flag + "=" + anchored(arg.substr(eq + 1));
      has_prefix = has_prefix || flag == "-artifact_prefix";
    }
    args.push_back(arg);
  }
  if (!has_prefix) args.push_back("-artifact_prefix=" + home);
  for (std::string& a : args) ptrs.push_back(a.data());
  ptrs.push_back(nullptr);
  *argc = static_cast<int>(args.size());
  *argv = ptrs.data();
}

// The bibliography writes latex/bib/bibliography.bib relative to the working
// folder: keep that out of the folder the fuzzer was started in. Done on the
// first input, so that the parent of -jobs workers, which runs none, stays
// where the workers' logs belong.
void enterScratch() {
  char name[] = "/tmp/folio_fuzz.XXXXXX";
  if (mkdtemp(name) == nullptr || chdir(name) != 0) {
    std::perror("fuzz_folio: scratch folder");
    std::abort();
  }
  scratch = name;
  std::atexit(removeScratch);
  std::filesystem::create_directories("latex/tex");
  std::filesystem::create_directories("latex/images");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  anchorArguments(argc, argv);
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
  if (scratch.empty()) enterScratch();
  const std::string fault =
      fuzzing::runPipeline(std::string(reinterpret_cast<const char*>(data), size));
  if (!fault.empty()) {
    std::fprintf(stderr, "fuzz_folio: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
