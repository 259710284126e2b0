// folio: compiles one source document into a LaTeX project folder.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "ast.h"
#include "confine.h"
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
    "usage: folio [OPTION]... SOURCE\n"
    "       folio --version | --help\n"
    "Writes latex/tex/NAME.tex from SOURCE, or from standard input if SOURCE is -.\n"
    "  -o, --output DIR  write DIR/latex/tex/NAME.tex instead\n"
    "  --dev             the same as -o ..\n"
    "  --name NAME       call the output NAME.tex (for -, stdin by default)\n"
    "  --pdf             then typeset it with latexmk into NAME.pdf\n"
    "  --watch           build again whenever SOURCE or an image or CSV file it\n"
    "                    names changes, until Ctrl-C\n"
    "  --open            with --watch and --pdf, open the PDF once it is first made\n"
    "  --                end of the options: the next argument is the source\n"
    "  --version         print the version\n"
    "  --help, -h        print this help\n"
    "Options go before or after SOURCE. Colour codes go to terminals only;\n"
    "NO_COLOR=1 or TERM=dumb turns them off, FORCE_COLOR=1 on.\n";

// The command line, read once.
struct Options {
  enum class Action { Build, Help, Version };
  Action action = Action::Build;
  std::string source;  // "-" is standard input
  bool has_source = false;
  bool pdf = false;
  bool watch = false;
  bool open = false;
  bool dev = false;
  bool has_output = false;
  std::string output;  // the folder that holds latex/
  std::string name;    // the output's base name, when given
  std::string fault;   // the first thing wrong with the arguments
};

bool fromStdin(const Options& o) { return o.source == "-"; }

const char* const kKnownOptions[] = {"--pdf",  "--watch", "--open",    "--dev", "--output",
                                     "--name", "--help",  "--version", "-h",    "-o"};

size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// Only a near miss is worth suggesting: "-x" is not a typo of "-h". An
// option cut short ("--ver") is nearest to the one it starts.
std::string unknownOption(const std::string& arg) {
  const std::string typed = arg.substr(0, arg.find('='));
  std::string best;
  size_t best_distance = 3;
  for (const char* known : kKnownOptions) {
    const bool cut_short = typed.size() > 2 && std::string_view(known).starts_with(typed);
    const size_t d = cut_short ? 0 : editDistance(typed, known);
    if (d < best_distance && 2 * d < std::strlen(known)) {
      best = known;
      best_distance = d;
    }
  }
  std::string fault = "unknown option " + arg;
  if (!best.empty()) fault += " (did you mean " + best + "?)";
  return fault;
}

Options readOptions(int argc, char** argv) {
  Options o;
  const auto failed = [&o](const std::string& fault) {
    if (o.fault.empty()) o.fault = fault;
  };
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      if (o.has_source) failed("a second source: " + arg + " (one document at a time)");
      o.source = arg;
      o.has_source = true;
      continue;
    }
    if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help" || arg == "-h") {
      if (o.action == Options::Action::Build) o.action = Options::Action::Help;
    } else if (arg == "--version") {
      if (o.action == Options::Action::Build) o.action = Options::Action::Version;
    } else if (arg == "--pdf") {
      o.pdf = true;
    } else if (arg == "--watch") {
      o.watch = true;
    } else if (arg == "--open") {
      o.open = true;
    } else if (arg == "--dev") {
      o.dev = true;
    } else {
      // The options with a value: "-o DIR", "--output DIR" or "--output=DIR".
      const size_t equals = arg.find('=');
      const std::string key = arg.substr(0, equals);
      const bool output = key == "-o" || key == "--output";
      if ((!output && key != "--name") || (key == "-o" && equals != std::string::npos)) {
        failed(unknownOption(arg));
        continue;
      }
      std::string value;
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        failed(key + (output ? " needs a folder" : " needs a name"));
        continue;
      }
      if (output) {
        if (value.empty()) failed(key + " needs a folder");
        o.has_output = true;
        o.output = value;
      } else {
        if (value.empty() || value.find('/') != std::string::npos)
          failed("--name needs a file name without a folder: \"" + value + "\"");
        o.name = value;
      }
    }
  }
  if (!o.fault.empty()) return o;
  if (o.dev && o.has_output) {
    o.fault = "--dev and -o/--output both say where to write; give one";
  } else if (o.has_source && fromStdin(o) && o.watch) {
    o.fault = "--watch cannot watch standard input (-)";
  } else if (o.open && !(o.watch && o.pdf)) {
    // Without a PDF there is nothing for a viewer to show.
    o.fault = "--open needs --watch and --pdf";
  } else if (!o.has_source) {
    o.fault = "no source (give a file, or - for standard input)";
  }
  if (o.dev) o.output = "..";
  // "out/" and "out" are the same folder; the messages show it once.
  while (o.output.size() > 1 && o.output.back() == '/') o.output.pop_back();
  return o;
}

std::string projectFolder(const Options& o) {
  if (o.output.empty()) return "latex";
  return o.output == "/" ? "/latex" : o.output + "/latex";
}

// The folder given with -o, and those above it, as mkdir -p makes them.
void createOutputFolder(const std::string& folder) {
  for (size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1))
    mkdir(folder.substr(0, slash).c_str(), 0777);
  mkdir(folder.c_str(), 0777);
}

// The project's folders; false, with the reason told, when one cannot be made.
bool createLatexFolders(const Options& o) {
  if (!o.output.empty()) createOutputFolder(o.output);
  const std::string root = projectFolder(o);
  for (const std::string& folder : {root, root + "/tex", root + "/images"}) {
    // A file in the way is told when the document is written there.
    if (mkdir(folder.c_str(), kFolderMode) == 0 || errno == EEXIST) continue;
    Diagnostics::error("cannot create " + folder + "/: " + std::strerror(errno));
    return false;
  }
  for (const std::string& folder : {root + "/tex", root + "/images", root + "/bib"})
    removeStaleTemporaries(folder);
  return true;
}

std::string texName(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = base.rfind('.');
  // A base name without a dot keeps all of it: "notes" gives "notes.tex".
  base = dot == std::string::npos ? base + "." : base.substr(0, dot + 1);
  return base + "tex";
}

std::string texName(const Options& o) {
  if (!o.name.empty()) return o.name + ".tex";
  return fromStdin(o) ? "stdin.tex" : texName(o.source);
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

// The watcher runs each build as this program with the options it was given
// but "--watch", written out in one form; "--" keeps a source that looks like
// an option a source.
int watch(char** argv, const Options& options) {
  std::vector<std::string> args{argv[0]};
  if (options.pdf) args.push_back("--pdf");
  if (!options.output.empty()) args.insert(args.end(), {"--output", options.output});
  if (!options.name.empty()) args.insert(args.end(), {"--name", options.name});
  args.insert(args.end(), {"--", options.source});
  std::string product = projectFolder(options) + "/tex/" + texName(options);
  if (options.pdf) product = product.substr(0, product.size() - 3) + "pdf";
  return Watch::run({options.source, args, product, options.open});
}

// The source's folder as seen from the .tex file's folder: up from a
// project below the working folder, else by its full path.
std::string sourceFolderFromTex(const Options& options) {
  const size_t slash = options.source.rfind('/');
  std::string folder = slash == std::string::npos ? "" : options.source.substr(0, slash + 1);
  if (!folder.empty() && folder.front() == '/') return folder;
  const std::string tex = projectFolder(options) + "/tex";
  if (tex.front() != '/' && tex.find("..") == std::string::npos) {
    std::string up;
    for (char c : tex)
      if (c == '/') up += "../";
    return up + "../" + folder;
  }
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) return folder;
  return std::string(cwd) + "/" + folder;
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
  const Options options = readOptions(argc, argv);
  if (options.action == Options::Action::Version) {
    std::cout << "v" FOLIO_VERSION << std::endl;
    return 0;
  }
  if (options.action == Options::Action::Help) {
    std::cout << kUsage;
    return 0;
  }
  if (!options.fault.empty()) {
    Diagnostics::error(options.fault);
    std::cerr << kUsage;
    return kExitUsage;
  }
  // With --pdf or --watch messages name the file, line and column as compilers do.
  if (options.pdf || options.watch || Watch::isWatchedBuild())
    Diagnostics::useFileForm(fromStdin(options) ? "<stdin>" : options.source);
  if (options.watch) return watch(argv, options);

  std::ifstream file;
  std::string err;
  size_t source_size = 0;  // unknown for standard input
  if (!fromStdin(options) && !openSource(options.source.c_str(), file, source_size, err)) {
    Diagnostics::error("cannot read " + options.source + ": " + err);
    return kExitFailure;
  }
  std::istream& in = fromStdin(options) ? std::cin : file;
  // No folders for a source that cannot be read.
  if (!createLatexFolders(options)) return kExitFailure;
  // One build of a project at a time: two would write the same auxiliary files.
  if (options.pdf) {
    const std::string lock = projectFolder(options) + "/.folio-lock";
    const auto waiting = [&options] {
      Diagnostics::note("waiting for another build of " + projectFolder(options) + "/ to finish");
    };
    if (!lockBuilds(lock, waiting, err)) {
      Diagnostics::error("cannot lock " + lock + ": " + err);
      return kExitFailure;
    }
  }

  const std::string tex_folder = projectFolder(options) + "/tex";
  const Pdf::Project project{fromStdin(options) ? "<stdin>" : options.source, tex_folder,
                             projectFolder(options) + "/images", texName(options),
                             projectFolder(options), projectFolder(options) + "/build"};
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
    render_options.source_folder = sourceFolderFromTex(options);
    // A long body waits for its head on disk, beside the document it becomes.
    render_options.spill_at = size_t{1} << 20;
    render_options.spill_folder = tex_folder;
    render_options.style_installed = Pdf::styleInstalled;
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
  const std::string out = tex_folder + "/" + texName(options);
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
  // pdflatex and biber, started by latexmk through this program under --pdf.
  if (Confine::isGuardCall(argc, argv)) return Confine::guard(argc, argv);
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    Diagnostics::error("out of memory");
    return kExitNoMemory;
  }
}
