// folio: compiles one source document into a LaTeX project folder.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "ast.h"
#include "diagnostics.h"
#include "gen_bib.h"
#include "file_writer.h"
#include "gen_latex.h"
#include "lexer.h"
#include "memory.h"
#include "pdf.h"
#include "program.h"
#include "watch.h"

namespace {


const char kUsage[] =
    "usage: folio SOURCE [--dev] [--pdf] [--watch]\n"
    "       folio --version | --help\n"
    "Writes latex/tex/NAME.tex from SOURCE.\n"
    "  --dev        write ../latex/tex/NAME.tex instead (second argument, or\n"
    "               anywhere after SOURCE with --pdf or --watch)\n"
    "  --pdf        then typeset it with latexmk into NAME.pdf\n"
    "  --watch      build again whenever SOURCE or an image or CSV file it names\n"
    "               changes, until Ctrl-C\n"
    "  --version    print the version\n"
    "  --help, -h   print this help\n"
    "Colour codes go to terminals only; NO_COLOR=1 turns them off, FORCE_COLOR=1 on.\n";

void createLatexFolders() {
  mkdir("latex", kFolderMode);
  mkdir("latex/tex", kFolderMode);
  mkdir("latex/images", kFolderMode);
}

void createLatexFoldersDev() {
  mkdir("../latex", kFolderMode);
  mkdir("../latex/tex", kFolderMode);
  mkdir("../latex/images", kFolderMode);
}

void flagEval(std::string arg) {
  if (arg == "--dev") {
    createLatexFoldersDev();
    dev_mode = true;
  } else {
    createLatexFolders();
    dev_mode = false;
  }
}

std::string texFolder() { return dev_arg == "--dev" ? "../latex/tex" : "latex/tex"; }

std::string texName(const char* source) {
  const std::string path = source != nullptr ? source : "";
  const size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = base.rfind('.');
  // A base name without a dot keeps all of it: "notes" gives "notes.tex".
  base = dot == std::string::npos ? base + "." : base.substr(0, dot + 1);
  return base + "tex";
}

std::string outFileName(const char* source) { return texFolder() + "/" + texName(source); }

// "--pdf" and "--watch" anywhere after the source; only with one of them is
// "--dev" also recognised beyond the second argument.
bool hasFlag(int argc, char** argv, const char* flag) {
  for (int i = 2; i < argc; ++i)
    if (std::string(argv[i]) == flag) return true;
  return false;
}

bool pdfFlag(int argc, char** argv) { return hasFlag(argc, argv, "--pdf"); }

std::string devArg(int argc, char** argv, bool pdf) {
  if (pdf)
    for (int i = 2; i < argc; ++i)
      if (std::string(argv[i]) == "--dev") return "--dev";
  return argc > 2 ? argv[2] : "";
}

// Opens the source for reading and tells its size; on failure says why in err.
bool openSource(const char* path, std::ifstream& in, size_t& size, std::string& err) {
  struct stat st;
  if (stat(path, &st) != 0) {
    err = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    err = std::strerror(EISDIR);
    return false;
  }
  in.open(path, std::ios::binary);
  if (!in) {
    err = std::strerror(errno);
    return false;
  }
  size = static_cast<size_t>(st.st_size);
  return true;
}

// The watcher runs each build as this program with the same arguments but
// "--watch", which mean there what they mean in a run by hand; "--dev" counts
// anywhere after the source, as with "--pdf".
int watch(int argc, char** argv) {
  std::vector<std::string> args;
  bool dev = false;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i >= 2 && arg == "--watch") continue;
    dev = dev || (i >= 2 && arg == "--dev");
    args.push_back(arg);
  }
  const bool pdf = pdfFlag(argc, argv);
  // Without "--pdf" only a second argument "--dev" counts; put it there.
  if (dev && !pdf && (args.size() < 3 || args[2] != "--dev")) args.insert(args.begin() + 2, "--dev");
  std::string product = (dev ? "../latex/tex/" : "latex/tex/") + texName(argv[1]);
  if (pdf) product = product.substr(0, product.size() - 3) + "pdf";
  return Watch::run({argv[1], args, product});
}

int run(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << kUsage;
    return kExitUsage;
  }
  const std::string first = argv[1];
  if (first == "--version") {
    std::cout << "v" FOLIO_VERSION << std::endl;
    return 0;
  }
  if (first == "--help" || first == "-h") {
    std::cout << kUsage;
    return 0;
  }
  if (hasFlag(argc, argv, "--watch")) return watch(argc, argv);

  std::ifstream in;
  std::string err;
  size_t source_size = 0;
  const bool readable = openSource(argv[1], in, source_size, err);
  const bool pdf = pdfFlag(argc, argv);
  dev_arg = devArg(argc, argv, pdf);
  if (!readable) {
    Diagnostics::error("cannot read " + std::string(argv[1]) + ": " + err);
    return kExitFailure;
  }
  flagEval(dev_arg);  // no folders for a source that cannot be read

  Ast::BlockElement* root = nullptr;
  std::string head;
  const Pdf::Project project{argv[1], texFolder(), dev_mode ? "../latex/images" : "latex/images",
                             texName(argv[1])};
  std::vector<Pdf::Problem> problems;
  Ast::list_nodes = false;  // the tree lives until the process ends
  try {
    {
      // The scanner's buffer, as large as the longest block, goes once the tree stands.
      Lexer lexer(in);
      // The line map of --pdf wants a node per source line.
      lexer.joinLines(!pdf);
      Expr::Parser parser(lexer, root);
      parser.parse();
    }
    if (Watch::isWatchedBuild()) Watch::reportNamedFiles(Pdf::namedFiles(*root, project));
    // Generation cleans some fields in place; the checks read them as written.
    if (pdf) problems = Pdf::checkDocument(*root, project);
    // The document is a little larger than its source: one allocation now
    // instead of a series of doubling copies (pages never written cost nothing).
    root->code.reserve(source_size + source_size / 2);
    Memory::preferHugePages(root->code.data(), root->code.capacity());
    // Only the error report of --pdf reads the map of output lines.
    root->map_lines = pdf;
    head = root->genBody();
  } catch (const std::string& message) {
    Diagnostics::sourceError(message);
    return kExitFailure;
  }
  const std::string out = outFileName(argv[1]);
  // The head and the body as they stand: the body is not moved up for the
  // head, nor its texts into it.
  const auto write = [&head, root](std::ostream& o) {
    o.write(head.data(), static_cast<std::streamsize>(head.size()));
    root->writeBody(o);
  };
  if (!writeFileAtomically(out, write, err)) {
    Diagnostics::writeError(out, err);
    return kExitFailure;
  }
  // The document is written even when its database file was not; without
  // that file there is nothing to typeset.
  if (bib_write_failed) return kExitFailure;
  if (!pdf) return 0;
  Diagnostics::note("wrote " + out);
  return Pdf::typeset(*root, project, problems);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    Diagnostics::error("out of memory");
    return kExitNoMemory;
  }
}
