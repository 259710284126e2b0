// folio: compiles one source document into a LaTeX project folder.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ast.h"
#include "diagnostics.h"
#include "gen_bib.h"
#include "file_writer.h"
#include "render.h"
#include "xref.h"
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

// The command line, read once.
struct Options {
  const char* source = nullptr;
  bool pdf = false;    // "--pdf" anywhere after the source
  bool watch = false;  // "--watch" anywhere after the source
  // "--dev" as second argument; with --pdf anywhere after the source.
  bool dev = false;
};

Options readOptions(int argc, char** argv) {
  Options o;
  o.source = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    o.pdf = o.pdf || arg == "--pdf";
    o.watch = o.watch || arg == "--watch";
  }
  if (o.pdf)
    for (int i = 2; i < argc; ++i) o.dev = o.dev || std::string(argv[i]) == "--dev";
  if (!o.pdf) o.dev = argc > 2 && std::string(argv[2]) == "--dev";
  return o;
}

std::string projectFolder(const Options& o) { return o.dev ? "../latex" : "latex"; }

void createLatexFolders(const Options& o) {
  const std::string root = projectFolder(o);
  for (const std::string& folder : {root, root + "/tex", root + "/images"})
    mkdir(folder.c_str(), kFolderMode);
}

std::string texName(const char* source) {
  const std::string path = source != nullptr ? source : "";
  const size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = base.rfind('.');
  // A base name without a dot keeps all of it: "notes" gives "notes.tex".
  base = dot == std::string::npos ? base + "." : base.substr(0, dot + 1);
  return base + "tex";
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
int watch(int argc, char** argv, const Options& options) {
  std::vector<std::string> args;
  bool dev = false;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i >= 2 && arg == "--watch") continue;
    dev = dev || (i >= 2 && arg == "--dev");
    args.push_back(arg);
  }
  // Without "--pdf" only a second argument "--dev" counts; put it there.
  if (dev && !options.pdf && (args.size() < 3 || args[2] != "--dev"))
    args.insert(args.begin() + 2, "--dev");
  std::string product = (dev ? "../latex/tex/" : "latex/tex/") + texName(argv[1]);
  if (options.pdf) product = product.substr(0, product.size() - 3) + "pdf";
  return Watch::run({argv[1], args, product});
}

// Writes the database of the document's bibliography block.
bool writeDatabase(const Ast::Bibliography& bib, const Options& options) {
  const std::string path = projectFolder(options) + "/bib/bibliography.bib";
  std::string err;
  if (Bibliography::writeDatabaseFile(bib.content, path, err)) return true;
  Diagnostics::writeError(path, err);
  return false;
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
  const Options options = readOptions(argc, argv);
  if (options.pdf || options.watch || Watch::isWatchedBuild()) Diagnostics::useFileForm(options.source);
  if (options.watch) return watch(argc, argv, options);

  std::ifstream in;
  std::string err;
  size_t source_size = 0;
  if (!openSource(options.source, in, source_size, err)) {
    Diagnostics::error("cannot read " + std::string(options.source) + ": " + err);
    return kExitFailure;
  }
  createLatexFolders(options);  // no folders for a source that cannot be read

  const std::string tex_folder = projectFolder(options) + "/tex";
  const Pdf::Project project{options.source, tex_folder, projectFolder(options) + "/images",
                             texName(options.source)};
  Ast::Document* root = nullptr;
  Xref::Registry registry;  // what the scan notes, what the renderer resolves
  registry.collect_for_checks = options.pdf;
  Render::Output rendered;
  std::vector<Pdf::Problem> problems;
  Ast::list_nodes = false;  // the tree lives until the process ends
  // The scanner's buffer holds the text the tree views: it lives as long as
  // the run.
  std::unique_ptr<Lexer> scanner;
  try {
    scanner = std::make_unique<Lexer>(in, registry);
    Lexer& lexer = *scanner;
    Grammar::Parser parser(lexer, root);
    parser.parse();
    if (Watch::isWatchedBuild()) Watch::reportNamedFiles(Pdf::namedFiles(*root, project));
    Render::Options render_options;
    // Only the error report of --pdf reads the map of output lines.
    render_options.map_lines = options.pdf;
    render_options.reserve = source_size + source_size / 2;
    rendered = Render::render(*root, registry, render_options);
    const Xref::Fault& fault = rendered.footnotes;
    if (!fault.empty()) throw lexer.errorText(fault.line, fault.message);
    rendered.tellWarnings();
    if (options.pdf) problems = Pdf::checkDocument(*root, registry, project);
  } catch (const std::string& message) {
    Diagnostics::sourceError(message);
    return kExitFailure;
  }
  // The document is written even when its database file was not; without
  // that file there is nothing to typeset.
  const bool database = rendered.database == nullptr || writeDatabase(*rendered.database, options);
  const std::string out = tex_folder + "/" + texName(options.source);
  const auto write = [&rendered](std::ostream& o) { rendered.write(o); };
  if (!writeFileAtomically(out, write, err)) {
    Diagnostics::writeError(out, err);
    return kExitFailure;
  }
  if (!database) return kExitFailure;
  if (!options.pdf) return 0;
  Diagnostics::note("wrote " + out);
  return Pdf::typeset(*root, rendered, project, problems);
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
