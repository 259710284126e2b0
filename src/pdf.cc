#include "pdf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <iostream>
#include <set>
#include <sstream>

#include "byte_scan.h"
#include "confine.h"
#include "diagnostics.h"
#include "file_writer.h"
#include "gen_bib.h"
#include "gen_latex.h"
#include "gen_table.h"
#include "pdf_format.h"
#include "program.h"
#include "text.h"
#include "xref.h"

namespace Pdf {

namespace {

constexpr int kExecFailed = 127;
constexpr int kSignalBase = 128;
// TeX breaks log lines at this length (max_print_line).
constexpr size_t kLogLineWidth = 79;
// Lines of latexmk's output shown when no log explains its failure.
constexpr size_t kOutputTail = 20;
// Perl for latexmk: every line of a .xml file is left out of its hash.
const char kIgnoreRunXml[] = "$hash_calc_ignore_pattern{q/xml/} = q/^/;";

const char kPackages[] =
    "texlive-latex-base texlive-latex-recommended texlive-latex-extra texlive-science "
    "texlive-pictures texlive-bibtex-extra biber latexmk lmodern";

using Text::splitLines;

bool startsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

bool isFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string noSpaces(std::string s) { return Code::Logic::noSpacesStr(s); }

std::string currentFolder() {
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

// The folder of the source, whose files a document may use.
std::string sourceFolder(const Project& project) {
  const size_t slash = project.source.rfind('/');
  if (project.source == "<stdin>" || slash == std::string::npos) return ".";
  return slash == 0 ? "/" : project.source.substr(0, slash);
}

// ---------------------------------------------------------------------------
// Checks

// An image named without extension is found by graphicx under these.
const char* const kImageExtensions[] = {".pdf", ".png", ".jpg", ".jpeg", ".mps", ".eps",
                                        ".PDF", ".PNG", ".JPG", ".JPEG"};

// The files that stand for an image path: the file itself, or for a name
// without extension each file of that name that graphicx finds.
std::vector<std::string> imageFiles(const std::string& path) {
  if (isFile(path)) return {path};
  const size_t slash = path.rfind('/');
  if (path.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos) return {};
  std::vector<std::string> found;
  for (const char* ext : kImageExtensions)
    if (isFile(path + ext)) found.push_back(path + ext);
  return found;
}

std::vector<std::string> csvFiles(const std::string& path) {
  if (isFile(path)) return {path};
  return {};
}

// A name that could lead a copy out of the folder it is put in.
bool leavesFolder(const std::string& name) {
  if (name.empty() || name.front() == '/') return true;
  for (size_t start = 0; start <= name.size();) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

bool newer(const std::string& a, const std::string& b) {
  std::error_code ea, eb;
  const auto ta = std::filesystem::last_write_time(a, ea);
  const auto tb = std::filesystem::last_write_time(b, eb);
  return !ea && !eb && ta > tb;
}

// Copies from to base/name through a temporary file renamed into place, so
// that a link there is replaced, not written through; the copy keeps from's
// time, so that it is older than from again only once from changes. The
// folders on the way are made, and none of them may be a link.
bool copyInto(const std::string& from, const std::string& base, const std::string& name,
              std::string& err) {
  for (size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    const std::string dir = base + "/" + name.substr(0, slash);
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0) {
      if (mkdir(dir.c_str(), kFolderMode) != 0) {
        err = std::strerror(errno);
        return false;
      }
    } else if (!S_ISDIR(st.st_mode)) {
      err = dir + (S_ISLNK(st.st_mode) ? " is a link" : " is not a folder");
      return false;
    }
  }
  const std::string to = base + "/" + name;
  const std::string tmp = to + ".tmp." + std::to_string(getpid());
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::last_write_time(tmp, fs::last_write_time(from, ec), ec);
  if (!ec) fs::rename(tmp, to, ec);
  if (!ec) return true;
  err = ec.message();
  fs::remove(tmp, ec);
  return false;
}

class Checker {
 public:
  // keys: those of the last bibliography block, as the scan read them; null
  // when only the files are wanted.
  Checker(const Ast::Document& root, const Project& project, const std::vector<Xref::Use>* keys)
      : project_(project), cwd_(currentFolder()) {
    roots_ = {Confine::resolve(sourceFolder(project), cwd_),
              Confine::resolve(project.root_dir, cwd_)};
    // The database file holds the entries of the last block only.
    const Ast::Bibliography* last = nullptr;
    for (const Ast::Node* e : root.elements)
      if (e->kind == Ast::Kind::Bibliography) last = static_cast<const Ast::Bibliography*>(e);
    has_bibliography_ = last != nullptr;
    collect_keys_ = keys != nullptr;
    if (last != nullptr && keys != nullptr) {
      entry_lines_ = *keys;
      for (const Xref::Use& key : *keys) keys_.insert(key.key);
    }
  }

  // Checks a node and the nodes it holds, in source order.
  void element(const Ast::Node& e) {
    using Ast::Kind;
    switch (e.kind) {
      case Kind::Figure:
        image(static_cast<const Ast::Figure&>(e).image, e.line);
        return;
      case Kind::FigureGroup: {
        const auto& g = static_cast<const Ast::FigureGroup&>(e);
        // Names beyond the sub-figures are not written, so they need no file.
        for (size_t i = 0; i < g.images.size() && i < g.subfigures.size(); ++i)
          image(g.images[i], e.line);
        return;
      }
      case Kind::Table: {
        const auto& t = static_cast<const Ast::Table&>(e);
        if (Code::Tables::isCSV(Code::Logic::getParams(t.header))) csv(t.body, e.line);
        return;
      }
      case Kind::CoverField: {
        const auto& f = static_cast<const Ast::CoverField&>(e);
        if (f.name == Ast::CoverField::Name::Logo) image(f.value, e.line);
        return;
      }
      case Kind::BibResource:
        databases(static_cast<const Ast::Setting&>(e));
        return;
      case Kind::Document:
      case Kind::ParameterBlock:
      case Kind::DefaultCover:
      case Kind::ReportCover:
      case Kind::CustomContents:
        for (const Ast::Node* child : children(e)) element(*child);
        return;
      case Kind::DocumentClass:
      case Kind::Numbered:
      case Kind::Chapters:
      case Kind::Abstract:
      case Kind::Appendix:
      case Kind::Language:
      case Kind::PageSetup:
      case Kind::PageNumbering:
      case Kind::PageNumberingFrom:
      case Kind::TableOfContents:
      case Kind::ListOfFigures:
      case Kind::ListOfTables:
      case Kind::ContentsDepth:
      case Kind::ContentsSpacing:
      case Kind::BibStyle:
      // Their citations are noted as the text is rendered: see citations().
      case Kind::Text:
      case Kind::Heading:
      case Kind::FootnoteDef:
      case Kind::ParagraphBreak:
      case Kind::NewPage:
      case Kind::List:
      case Kind::Bibliography:
      case Kind::CodeBlock:
      case Kind::DisplayMath:
      case Kind::MarkdownList:
      case Kind::Quote:
      case Kind::PipeTable:
      case Kind::Rule:
        return;
    }
  }

  std::vector<Problem> problems;
  std::vector<std::string> files;  // every image and CSV file named, in source order
  // A file found beside the source that the project's folder lacks, or holds
  // an older copy of.
  struct Copy {
    std::string from, base, name;
    long line;
  };
  std::vector<Copy> copies;

 private:
  bool outside(const std::string& path) const {
    return !Confine::inside(Confine::resolve(path, cwd_), roots_);
  }

  void image(const std::string& name, long line) {
    const std::string file = noSpaces(name);
    look(project_.images_dir, file, project_.images_dir + "/" + file, imageFiles, "image", line);
  }

  // The .bib files a parameter names, beside the source: each must be there,
  // and citations may take the keys of their entries. Entries of such a file
  // that nothing cites are no loss: a writer's database holds more than one
  // document cites.
  void databases(const Ast::Setting& s) {
    has_bibliography_ = true;
    const size_t slash = project_.source.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : project_.source.substr(0, slash + 1);
    for (const std::string& name : Bibliography::databaseNames(s.value)) {
      const std::string path = name.front() == '/' ? name : dir + name;
      // biber is to read the source's folder and the project folder only.
      if (outside(path)) {
        problems.push_back({s.line, "bibliography file outside the project: " + name +
                                        " (only files in the source's folder and in " +
                                        project_.root_dir + "/ are read)"});
        continue;
      }
      files.push_back(path);
      if (!isFile(path)) {
        problems.push_back({s.line, "bibliography file not found: " + path});
        continue;
      }
      if (!collect_keys_) continue;
      std::ifstream in(path, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (std::string& key : Bibliography::databaseKeys(text)) keys_.insert(std::move(key));
    }
  }

  void csv(std::string_view body, long line) {
    const std::string name = noSpaces(std::string(body));
    const bool absolute = !name.empty() && name.front() == '/';
    look(project_.tex_dir, name, absolute ? name : project_.tex_dir + "/" + name, csvFiles,
         "CSV file", line);
  }

  // Looks for name at in_base, the path it has in the project's folder base,
  // then beside the source and in the source's images/ folder; what is found
  // beside the source is to be copied into base, unless base holds a newer
  // copy or a link of its own. The watched files are the places looked in,
  // but the project's copy of a file beside the source: the copy would only
  // echo the change.
  void look(const std::string& base, const std::string& name, const std::string& in_base,
            std::vector<std::string> (*files_of)(const std::string&), const char* what,
            long line) {
    // LaTeX is to read the source's folder and the project folder only.
    if (outside(in_base)) {
      problems.push_back({line, std::string(what) + " outside the project: " + name +
                                    " (only files in the source's folder and in " +
                                    project_.root_dir + "/ are read)"});
      return;
    }
    std::vector<std::string> places = {in_base};
    if (!leavesFolder(name)) {
      const size_t slash = project_.source.rfind('/');
      const std::string dir =
          slash == std::string::npos ? "" : project_.source.substr(0, slash + 1);
      for (const std::string& place : {dir + name, dir + "images/" + name})
        if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
    }
    std::vector<std::string> beside;
    size_t at = 1;
    for (; at < places.size() && beside.empty(); ++at) beside = files_of(places[at]);
    std::vector<std::string> found = files_of(in_base);
    found.insert(found.end(), beside.begin(), beside.end());
    for (const std::string& file : found)
      if (outside(file)) {
        problems.push_back({line, std::string(what) + " " + file +
                                      " is a link to a file outside the project"});
        return;
      }
    bool base_is_own = beside.empty();
    for (const std::string& from : beside) {
      // The file's own name: the image's name with the extension graphicx found.
      const std::string file = name + from.substr(places[at - 1].size());
      const std::string to = base + "/" + file;
      struct stat st;
      const bool there = lstat(to.c_str(), &st) == 0;
      if (there && (S_ISLNK(st.st_mode) || newer(to, from))) {
        base_is_own = true;
      } else if (!there || newer(from, to)) {
        copies.push_back({from, base, file, line});
      }
    }
    for (const std::string& place : places)
      if (place != in_base || base_is_own) files.push_back(place);
    if (beside.empty() && files_of(in_base).empty()) {
      std::string message = std::string(what) + " not found: " + places[0];
      for (size_t i = 1; i < places.size(); ++i)
        message += (i + 1 == places.size() ? " or " : ", ") + places[i];
      problems.push_back({line, message});
    }
  }

 public:
  // The citations of running text, headings, footnotes and covers; a key that
  // no entry has is lost in the PDF.
  void citations(const Xref::Registry& registry) {
    for (const Xref::Use& cite : registry.citations()) {
      cited_.insert(cite.key);
      if (keys_.count(cite.key) != 0) continue;
      problems.push_back({cite.line, "unknown citation [" + cite.key + "]: " +
                                         (has_bibliography_ ? "no bibliography entry has this key"
                                                            : "the document has no bibliography")});
    }
  }

 public:
  // biblatex lists only cited entries: one that nothing cites would be lost.
  void uncitedEntries() {
    for (const auto& [key, line] : entry_lines_)
      if (cited_.count(key) == 0)
        problems.push_back({line,
                            "bibliography entry [" + key +
                                "] is never cited, so the reference list leaves it out",
                            true});
  }

 private:
  std::set<std::string> cited_;
  std::vector<Xref::Use> entry_lines_;  // key, source line of its entry

  const Project& project_;
  std::string cwd_;
  std::vector<std::string> roots_;  // the folders LaTeX may read files of the document from
  bool has_bibliography_ = false;
  bool collect_keys_ = false;  // the citations are checked, not only the files listed
  std::set<std::string> keys_;
};

// ---------------------------------------------------------------------------
// Running latexmk

// One progress line per program latexmk starts ("Running 'pdflatex ...'").
void showProgress(const std::string& line) {
  static const char kRunning[] = "Running '";
  if (startsWith(line, "Latexmk: Nothing to do for ")) {
    Diagnostics::note("nothing changed since latexmk's last run");
    return;
  }
  if (!startsWith(line, kRunning)) return;
  size_t start = sizeof kRunning - 1;
  // pdflatex and biber are started through the guard call: name the program.
  for (const char* guard : {Confine::kGuardLatex, Confine::kGuardBiber}) {
    const size_t at = line.find(std::string(" ") + guard + " ", start);
    if (at == std::string::npos) continue;
    start = at + std::strlen(guard) + 2;
    if (guard == Confine::kGuardBiber) return Diagnostics::note("running biber");
  }
  const size_t end = line.find_first_of(" '", start);
  Diagnostics::note("running " + line.substr(start, end - start));
}

// latexmk's settings, all on its command line: -norc reads no latexmkrc, so
// a project folder that came with one runs none of its Perl. pdflatex and
// biber are started through this program, which checks what each pass read
// in its recorder file (-recorder, whatever latexmk's own choice).
// biblatex rewrites its .run.xml on every pass and pdflatex records it as
// read, so latexmk would run once more for a rerun flag that no pass reads:
// that file's contents take no part in latexmk's change test.
// With a format of the preamble, pdflatex starts from it.
std::vector<std::string> latexmkArguments(const std::string& file, const std::string& format) {
  const std::string load = format.empty() ? std::string() : format + " ";
  return {"latexmk",
          "-norc",
          "-pdf",
          "-interaction=nonstopmode",
          "-halt-on-error",
          "-outdir=../build",
          "-e",
          kIgnoreRunXml,
          "-e",
          std::string("$pdflatex = q[\"$FOLIO_SELF\" ") + Confine::kGuardLatex +
              " pdflatex -no-shell-escape -recorder " + load + "%O %S];",
          "-e",
          std::string("$biber = q[\"$FOLIO_SELF\" ") + Confine::kGuardBiber + " %O %S];",
          // folio's documents use biber; a bibtex run would read any .bib named.
          "-e",
          "$bibtex = q[false];",
          file};
}

// The environment for latexmk and all it starts, whatever the caller's
// environment and texmf.cnf say: no shell escape, files written only in the
// build folder, no hidden files read.
void confineEnvironment(const std::string& build, const std::string& roots,
                        const std::string& self) {
  setenv("shell_escape", "f", 1);
  setenv("shell_escape_commands", "", 1);
  setenv("openout_any", "p", 1);
  setenv("openin_any", "r", 1);
  setenv("TEXMFOUTPUT", build.c_str(), 1);
  setenv(Confine::kRootsVariable, roots.c_str(), 1);
  setenv("FOLIO_SELF", self.c_str(), 1);
}

std::string absolute(const std::string& path) { return Confine::resolve(path, currentFolder()); }

// The folders TeX reads its own files from, as kpsewhich names them.
std::vector<std::string> texTrees() {
  std::vector<std::string> trees;
  int fds[2];
  if (pipe(fds) == 0) {
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, STDERR_FILENO);
      execlp("kpsewhich", "kpsewhich", "--expand-braces=$TEXMF:$TEXMFCNF:$VARTEXFONTS",
             static_cast<char*>(nullptr));
      _exit(kExecFailed);
    }
    close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    if (pid > 0)
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    std::istringstream parts(text.substr(0, text.find('\n')));
    for (std::string part; std::getline(parts, part, ':');) {
      while (part.starts_with("!")) part.erase(0, 1);
      if (!part.empty() && part.front() == '/') trees.push_back(Confine::resolve(part, "/"));
    }
  }
  // Debian's trees, should kpsewhich not answer.
  if (trees.empty())
    for (const char* dir : {"/usr/share/texlive", "/usr/share/texmf", "/etc/texmf", "/var/lib/texmf"})
      trees.push_back(Confine::resolve(dir, "/"));
  return trees;
}

// What the run may read and write: the source's folder and the project
// folder, TeX's trees for reading, and the project folder for writing.
Confine::Roots roots(const Project& project) {
  Confine::Roots roots;
  roots.read = {absolute(sourceFolder(project)), absolute(project.root_dir), "/dev/null"};
  for (const std::string& tree : texTrees()) roots.read.push_back(tree);
  roots.write = {absolute(project.root_dir)};
  return roots;
}

std::string ownPath() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::string();
  return std::string(path, static_cast<size_t>(n));
}

// Runs latexmk in the tex folder without a shell: the file name is the user's.
// Returns its exit status, or -1 with errno set when it could not be started;
// output gets what it printed.
int runLatexmk(const std::string& program, const Project& project, const std::string& roots,
               const std::string& format, std::string& output) {
  // A name that starts with "-" would be read as an option.
  const std::string file = project.tex_name.front() == '-' ? "./" + project.tex_name
                                                           : project.tex_name;
  std::vector<std::string> args = latexmkArguments(file, format);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string build = absolute(project.build_dir);
  const std::string self = ownPath();

  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) {
    const int reason = errno;
    close(fds[0]);
    close(fds[1]);
    errno = reason;
    return -1;
  }
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      close(null);
    }
    confineEnvironment(build, roots, self);
    if (chdir(project.tex_dir.c_str()) == 0) execv(program.c_str(), argv.data());
    const char* reason = std::strerror(errno);
    const ssize_t ignored = write(STDERR_FILENO, reason, std::strlen(reason));
    (void)ignored;
    _exit(kExecFailed);
  }
  close(fds[1]);
  char buffer[4096];
  size_t shown = 0;  // output before this offset has been looked at for progress
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(buffer, static_cast<size_t>(n));
    for (size_t end = output.find('\n', shown); end != std::string::npos;
         end = output.find('\n', shown)) {
      showProgress(output.substr(shown, end - shown));
      shown = end + 1;
    }
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // Shells report a death by signal the same way.
  return WIFEXITED(status) ? WEXITSTATUS(status) : kSignalBase + WTERMSIG(status);
}

// ---------------------------------------------------------------------------
// Reporting

std::string baseName(const std::string& tex_name) {
  const size_t dot = tex_name.rfind('.');
  return dot == std::string::npos ? tex_name : tex_name.substr(0, dot);
}

class Reporter {
 public:
  explicit Reporter(const Project& project) : project_(project) {
    std::string text;
    if (readWholeFile(project.source, text)) source_lines_ = splitLines(text);
  }

  // "doc.md:LINE: error: message" and the source line; without a line when
  // none is known.
  void error(long line, const std::string& message) const {
    Diagnostics::fileMessage(project_.source, line, message);
    if (line > 0 && static_cast<size_t>(line) <= source_lines_.size())
      Diagnostics::detail(source_lines_[line - 1]);
  }

 private:
  const Project& project_;
  std::vector<std::string> source_lines_;
};

long lastBibliographyLine(const Ast::Document& root) {
  long line = 0;
  for (const Ast::Node* e : root.elements)
    if (e->kind == Ast::Kind::Bibliography) line = e->line;
  return line;
}

// Where the writer finds the database biber read: the block's own
// (bibliography.bib, on the block's line) or a file of a bibliography
// parameter (its name as written, on the parameter's line).
struct DatabasePlace {
  std::string name = "bibliography.bib";
  long line = 0;
};

DatabasePlace databasePlace(const Ast::Document& root, const std::string& database) {
  DatabasePlace place;
  place.line = lastBibliographyLine(root);
  if (database.empty() || database == "../bib/bibliography.bib") return place;
  const std::string base = database.substr(database.rfind('/') + 1);
  for (const Ast::Node* e : root.elements) {
    if (e->kind != Ast::Kind::ParameterBlock) continue;
    for (const Ast::Node* p : static_cast<const Ast::ParameterBlock*>(e)->params) {
      if (p->kind != Ast::Kind::BibResource) continue;
      for (const std::string& name :
           Bibliography::databaseNames(static_cast<const Ast::Setting*>(p)->value))
        if (name.substr(name.rfind('/') + 1) == base) return {name, p->line};
    }
  }
  return {base, place.line};
}

// Biber names its temporary copy of the database; the user knows the file.
std::string biberMessage(std::string message, const std::string& database) {
  const size_t tmp = message.find("/tmp/biber_tmp_");
  if (tmp == std::string::npos) return "biber: " + message;
  const size_t end = message.find(',', tmp);
  message.replace(tmp, end == std::string::npos ? std::string::npos : end - tmp, database);
  return "biber: " + message;
}

// A full disk shows in LaTeX's runs as a cut file or "fwrite() failed",
// without its cause: a write of one block in the build folder finds it.
// Empty when that write works.
std::string writeFailure(const std::string& folder) {
  const std::string probe = folder + "/.folio-probe." + std::to_string(getpid());
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::strerror(errno);
  const std::string block(64 * 1024, '\0');
  int error = 0;
  for (size_t done = 0; done < block.size() && error == 0;) {
    const ssize_t n = write(fd, block.data() + done, block.size() - done);
    if (n < 0 && errno != EINTR) error = errno;
    if (n > 0) done += static_cast<size_t>(n);
  }
  if (error == 0 && fsync(fd) != 0) error = errno;
  close(fd);
  std::remove(probe.c_str());
  return error == 0 ? std::string() : std::strerror(error);
}

int reportFailure(const Ast::Document& root, const Render::Output& output_map,
                  const Project& project, int status,
                  const std::string& output) {
  const Reporter reporter(project);
  const std::string base = project.build_dir + "/" + baseName(project.tex_name);
  std::string log;
  std::vector<LatexError> errors;
  if (readWholeFile(base + ".log", log)) errors = latexErrors(log);
  if (!errors.empty()) {
    std::string tex;
    readWholeFile(project.tex_dir + "/" + project.tex_name, tex);
    const std::vector<std::string> tex_lines = splitLines(tex);
    for (const LatexError& e : errors) {
      const Explanation x = explain(e, tex_lines);
      long line = 0;
      if (x.tex_line > 0 && static_cast<size_t>(x.tex_line) <= tex_lines.size() &&
          (!x.from_context || contextMatches(tex_lines[x.tex_line - 1], e.context)))
        line = output_map.sourceLine(x.tex_line);
      reporter.error(line, x.message);
      if (!x.hint.empty()) Diagnostics::detail("hint: " + x.hint);
    }
    return kExitFailure;
  }
  std::string blg;
  std::vector<BiberError> biber;
  if (readWholeFile(base + ".blg", blg)) biber = biberErrors(blg);
  if (!biber.empty()) {
    for (const BiberError& e : biber) {
      const DatabasePlace place = databasePlace(root, e.database);
      reporter.error(place.line, biberMessage(e.message, place.name));
    }
    return kExitFailure;
  }
  const std::vector<std::string> lines = splitLines(output);
  Diagnostics::error("latexmk failed (exit status " + std::to_string(status) +
                     "); its output ends:");
  const size_t first = lines.size() > kOutputTail ? lines.size() - kOutputTail : 0;
  for (size_t i = first; i < lines.size(); ++i) Diagnostics::detail(lines[i]);
  return kExitFailure;
}

// Brings the images and CSV files found beside the source into the project,
// where the .tex file looks for them.
bool copyFiles(const Ast::Document& root, const Project& project) {
  Checker checker(root, project, nullptr);
  checker.element(root);
  bool copied = true;
  for (const Checker::Copy& c : checker.copies) {
    const std::string to = c.base + "/" + c.name;
    std::string err;
    if (copyInto(c.from, c.base, c.name, err)) {
      Diagnostics::note("copied " + c.from + " to " + to);
    } else {
      Diagnostics::fileMessage(project.source, c.line,
                               "cannot copy " + c.from + " to " + to + ": " + err);
      copied = false;
    }
  }
  return copied;
}

// The UTF-8 bytes of a code point.
std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

bool readCsv(const Project& project, const std::string& name, std::string& text) {
  const bool absolute = !name.empty() && name.front() == '/';
  const std::string in_project = absolute ? name : project.tex_dir + "/" + name;
  // The file beside the source, which --pdf copies into the project, unless
  // the project holds a newer copy or a link of its own.
  std::string from;
  if (!leavesFolder(name)) {
    const size_t slash = project.source.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : project.source.substr(0, slash + 1);
    for (const std::string& place : {dir + name, dir + "images/" + name})
      if (place != in_project && isFile(place)) {
        from = place;
        break;
      }
  }
  struct stat st;
  if (from.empty() || (lstat(in_project.c_str(), &st) == 0 &&
                       (S_ISLNK(st.st_mode) || newer(in_project, from))))
    from = in_project;
  if (!isFile(from)) return false;
  // Only what LaTeX under --pdf may read: a file in the source's folder or
  // the project's, not through a link that leads elsewhere. Another is left
  // to LaTeX, and --pdf names it.
  const std::string cwd = currentFolder();
  const std::vector<std::string> roots = {Confine::resolve(sourceFolder(project), cwd),
                                          Confine::resolve(project.root_dir, cwd)};
  if (!Confine::inside(Confine::resolve(from, cwd), roots)) return false;
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::vector<Problem> checkDocument(const Ast::Document& root, const Xref::Registry& registry,
                                   const Project& project) {
  Checker checker(root, project, &registry.bibliography_keys);
  checker.element(root);
  checker.citations(registry);
  checker.uncitedEntries();
  std::vector<Problem>& problems = checker.problems;
  for (const Xref::Use& ref : registry.references())
    if (!registry.hasLabel(ref.key))
      problems.push_back({ref.line, "unknown label @" + ref.key + ": no {#" + ref.key +
                                        "} in the document"});
  // Every character LaTeX would stop at, in this one run: LaTeX stops at
  // the first. One message a line.
  std::vector<std::pair<long, char32_t>> unsettable = registry.characters.unsettable();
  std::stable_sort(unsettable.begin(), unsettable.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < unsettable.size();) {
    const long line = unsettable[i].first;
    std::string message;
    size_t j = i;
    for (; j < unsettable.size() && unsettable[j].first == line; ++j) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(unsettable[j].second));
      message += std::string(j == i ? "" : ", ") + "\"" + utf8(unsettable[j].second) + "\" (" + code + ")";
    }
    problems.push_back({line, std::string(j - i == 1 ? "a character" : "characters") +
                                  " that LaTeX's fonts cannot set: " + message});
    i = j;
  }
  std::stable_sort(problems.begin(), problems.end(),
                   [](const Problem& a, const Problem& b) { return a.line < b.line; });
  return problems;
}

std::vector<std::string> namedFiles(const Ast::Document& root, const Project& project) {
  Checker checker(root, project, nullptr);
  checker.element(root);
  return checker.files;
}

bool styleInstalled(const std::string& style) {
  // Only a plain file name goes to kpsewhich: no path, no option.
  if (style.empty() || style.size() > 64 || style.front() == '-' || style.front() == '.')
    return false;
  for (char c : style)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
          c == '-' || c == '_' || c == '.'))
      return false;
  const int status = runQuietly({"kpsewhich", style + ".bbx"}, true, [] { return true; });
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<LatexError> latexErrors(const std::string& log) {
  const std::vector<std::string> lines = splitLines(log);
  std::vector<LatexError> errors;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!startsWith(lines[i], "! ")) continue;
    // Consequences of the error before them, whose "l.NNN" may follow them.
    if (startsWith(lines[i], "!  ==> Fatal error")) continue;
    if (lines[i] == "! Emergency stop." && !errors.empty()) continue;
    LatexError e{lines[i].substr(2), 0, "", ""};
    if (i >= 2 && lines[i - 2] == "Runaway argument?") e.runaway = lines[i - 1];
    while (lines[i].size() == kLogLineWidth && i + 1 < lines.size()) e.message += lines[++i];
    for (size_t j = i + 1; j < lines.size(); ++j) {
      const std::string& l = lines[j];
      if (startsWith(l, "! ") && !startsWith(l, "!  ==>") && l != "! Emergency stop.") break;
      if (!startsWith(l, "l.")) continue;
      size_t end = 2;
      while (end < l.size() && l[end] >= '0' && l[end] <= '9') ++end;
      if (end == 2 || (end < l.size() && l[end] != ' ')) continue;
      e.tex_line = std::strtol(l.c_str() + 2, nullptr, 10);
      e.context = end < l.size() ? l.substr(end + 1) : std::string();
      break;
    }
    errors.push_back(e);
  }
  return errors;
}

bool contextMatches(const std::string& tex_line, const std::string& context) {
  std::string shown = context;
  // TeX shows the end of the line as ^^M; other "^^" forms stand for bytes
  // it does not print, which cannot be compared.
  if (shown.size() >= 3 && shown.compare(shown.size() - 3, 3, "^^M") == 0)
    shown.resize(shown.size() - 3);
  if (shown.find("^^") != std::string::npos) return true;
  // A long line is shown by its end only, after "...".
  if (startsWith(shown, "...")) return tex_line.find(shown.substr(3)) != std::string::npos;
  return startsWith(tex_line, shown.c_str());
}

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The last control word of a log's context: TeX shows the line up to the
// token at fault, so an undefined command ends it.
std::string lastControlWord(const std::string& context) {
  for (size_t at = context.rfind('\\'); at != std::string::npos;
       at = at == 0 ? std::string::npos : context.rfind('\\', at - 1)) {
    size_t end = at + 1;
    while (end < context.size() && isLetter(context[end])) ++end;
    if (end > at + 1) return context.substr(at, end - at);
  }
  return std::string();
}

// The class that \documentclass names, "" when the .tex names none.
std::string documentClass(const std::vector<std::string>& tex_lines) {
  static const char kClass[] = "\\documentclass";
  for (const std::string& line : tex_lines) {
    const size_t at = line.find(kClass);
    if (at == std::string::npos) continue;
    const size_t open = line.find('{', at);
    const size_t close = line.find('}', open);
    if (open == std::string::npos || close == std::string::npos) return std::string();
    return line.substr(open + 1, close - open - 1);
  }
  return std::string();
}

// The .tex line where the runaway argument of command starts: TeX shows the
// argument from its opening brace on, which follows the command on its line.
long runawayLine(const std::vector<std::string>& tex_lines, const std::string& command,
                 const std::string& runaway) {
  const std::string start = runaway.substr(0, runaway.find_first_of(" \\"));
  if (command.empty() || start.empty()) return 0;
  for (size_t i = 0; i < tex_lines.size(); ++i) {
    const size_t at = tex_lines[i].find(command);
    if (at != std::string::npos && tex_lines[i].find(start, at + command.size()) != std::string::npos)
      return static_cast<long>(i + 1);
  }
  return 0;
}

}  // namespace

Explanation explain(const LatexError& error, const std::vector<std::string>& tex_lines) {
  Explanation x{error.message, "", error.tex_line, true};
  static const char kUndefined[] = "Undefined control sequence.";
  static const char kFileEnded[] = "File ended while scanning use of ";
  static const char kUnicode[] = "LaTeX Error: Unicode character ";
  if (error.message == kUndefined) {
    const std::string command = lastControlWord(error.context);
    if (command.empty()) return x;
    x.message = "Undefined control sequence " + command;
    const std::string cls = documentClass(tex_lines);
    if (command == "\\chapter" && !cls.empty())
      x.hint = "the " + cls + " class has no chapters: use class: report or class: book";
  } else if (startsWith(error.message, kFileEnded)) {
    // TeX writes "\frac ." with a blank after the control word.
    std::string command = error.message.substr(sizeof kFileEnded - 1);
    if (!command.empty() && command.back() == '.') command.pop_back();
    while (!command.empty() && command.back() == ' ') command.pop_back();
    x.message = kFileEnded + command + ".";
    if (error.runaway.empty()) return x;
    // The argument ran to the end of the file: its math was never closed.
    x.tex_line = runawayLine(tex_lines, command, error.runaway);
    x.from_context = false;
    if (error.runaway.find('$') != std::string::npos)
      x.hint = "a $ is missing: the math around " + command + " is not closed on its line";
  } else if (startsWith(error.message, "I can't write on file")) {
    x.hint = "under --pdf LaTeX writes only files of the project, in its build folder";
  } else if (startsWith(error.message, kUnicode)) {
    const std::string rest = error.message.substr(sizeof kUnicode - 1);
    x.hint = "the fonts lack " + rest + "; write it another way or use a font that has it";
  }
  return x;
}

std::vector<BiberError> biberErrors(const std::string& blg) {
  static const char kError[] = "ERROR - ";
  static const char kSource[] = "Found BibTeX data source '";
  std::vector<BiberError> errors;
  std::string database;
  for (const std::string& line : splitLines(blg)) {
    const size_t source = line.find(kSource);
    if (source != std::string::npos) {
      const size_t from = source + sizeof kSource - 1;
      database = line.substr(from, line.find('\'', from) - from);
      continue;
    }
    const size_t at = line.find(kError);
    if (at != std::string::npos) errors.push_back({line.substr(at + sizeof kError - 1), database});
  }
  return errors;
}

namespace {

// A PDF file that a cut run has not left half written ends with %%EOF.
bool completePdf(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  const std::streamoff tail = std::min<std::streamoff>(size, 1024);
  if (tail < 5) return false;
  std::string end(static_cast<size_t>(tail), '\0');
  in.seekg(size - tail);
  in.read(end.data(), tail);
  return in && end.find("%%EOF") != std::string::npos;
}

// Empties the build folder: what a cut or failed run left there is made anew.
void clearBuild(const std::string& build) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(build, ec))
    fs::remove_all(entry.path(), ec);
}

// What the guard calls refused, one "program path" a line; the note is removed.
std::vector<std::pair<std::string, std::string>> takeRefused(const std::string& base) {
  std::vector<std::pair<std::string, std::string>> refused;
  std::string text;
  const std::string file = Confine::refusedFile(base);
  if (!readWholeFile(file, text)) return refused;
  std::remove(file.c_str());
  for (const std::string& line : splitLines(text)) {
    const size_t space = line.find(' ');
    if (space != std::string::npos) refused.emplace_back(line.substr(0, space), line.substr(space + 1));
  }
  return refused;
}

struct Run {
  int status = 0;
  std::string output;
};

// ---------------------------------------------------------------------------
// The passes without latexmk: after an edit that leaves the preamble as it
// was, folio runs pdflatex (and biber) itself, deciding each next pass by the
// rules latexmk follows: another pdflatex pass when a file the pass read
// from the build folder differs from what it read, biber when the control
// file changed. Whatever these rules do not cover goes to latexmk.

// The first line of the note a complete build leaves in the build folder.
const char kPassesHeader[] = "folio passes 1";
// latexmk's own limit of pdflatex passes in one run.
constexpr int kMaxPasses = 5;

uint64_t fnv1a(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string hashText(std::string_view bytes) {
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(fnv1a(bytes)));
  return out;
}

// The hash of a file's bytes, "absent" when it cannot be read.
std::string fileHash(const std::string& path) {
  std::string text;
  if (!readWholeFile(path, text)) return "absent";
  return hashText(text);
}

std::string passesNote(const std::string& base) { return base + ".passes"; }

// The local data sources of the build's control file, as biber finds them
// from the tex folder, where it runs.
std::vector<std::string> biberSources(const std::string& base, const std::string& tex_dir) {
  std::string bcf;
  std::vector<std::string> files;
  if (!readWholeFile(base + ".bcf", bcf)) return files;
  const std::string cwd = absolute(tex_dir);
  for (const Confine::DataSource& source : Confine::bcfSources(bcf))
    files.push_back(source.local ? Confine::resolve(source.name, cwd) : source.name);
  return files;
}

// What the next build needs to start without latexmk: the preamble the build
// folder's files come from and the data sources biber read, by their bytes.
// "SECONDS.NANOSECONDS SIZE" of a file, "absent" when it is not there.
std::string fileState(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "absent";
  return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
         std::to_string(st.st_size);
}

void writePassesNote(const std::string& base, const std::string& tex_dir,
                     std::string_view preamble) {
  std::string note = std::string(kPassesHeader) + "\npreamble " + hashText(preamble) + "\n";
  for (const std::string& file : biberSources(base, tex_dir))
    note += "source " + fileHash(file) + " " + file + "\n";
  // What the last pass read from outside the build folder, the .tex among
  // it: when none of it changed, there is nothing to typeset.
  std::string fls;
  if (readWholeFile(base + ".fls", fls)) {
    const std::string folder = absolute(base.substr(0, base.rfind('/'))) + "/";
    std::set<std::string> seen;
    Confine::forEachRecorded(fls, [&](const Confine::Recorded& r) {
      if (r.read && !r.path.starts_with(folder) && seen.insert(r.path).second)
        note += "input " + fileState(r.path) + " " + r.path + "\n";
    });
  }
  std::ofstream out(passesNote(base), std::ios::binary | std::ios::trunc);
  out << note;
}

// Why this build goes to latexmk, "" when folio can run the passes: the last
// build was complete, from the same preamble, and biber's sources are as it
// read them (a changed database is latexmk's to order).
std::string passesRefusal(const std::string& base, const std::string& tex_dir,
                          std::string_view preamble) {
  const char* setting = std::getenv("FOLIO_LATEXMK");
  if (setting != nullptr && std::strcmp(setting, "always") == 0) return "FOLIO_LATEXMK=always";
  std::string note;
  if (!readWholeFile(passesNote(base), note) || !completePdf(base + ".pdf") ||
      !isFile(base + ".aux"))
    return "no complete build before";
  const std::vector<std::string> lines = splitLines(note);
  if (lines.size() < 2 || lines[0] != kPassesHeader) return "no complete build before";
  if (lines[1] != "preamble " + hashText(preamble)) return "the build is of another preamble";
  std::vector<std::string> sources;
  for (size_t i = 2; i < lines.size(); ++i) {
    // "source HASH PATH"; the "input" lines are for inputsUnchanged.
    if (startsWith(lines[i], "input ")) continue;
    const size_t space = lines[i].find(' ', 7);
    if (!startsWith(lines[i], "source ") || space == std::string::npos)
      return "no complete build before";
    const std::string file = lines[i].substr(space + 1);
    if (fileHash(file) != lines[i].substr(7, space - 7)) return file + " changed";
    sources.push_back(file);
  }
  if (sources != biberSources(base, tex_dir)) return "biber's sources changed";
  return std::string();
}

// Whether every file the last complete build's last pass read from outside
// the build folder is as it was then: the build folder's PDF is this
// build's, as latexmk finds when it has nothing to do.
bool inputsUnchanged(const std::string& base) {
  std::string note;
  if (!readWholeFile(passesNote(base), note)) return false;
  bool any = false;
  for (const std::string& line : splitLines(note)) {
    // "input SECONDS.NANOSECONDS SIZE PATH", or "input absent PATH"
    if (!startsWith(line, "input ")) continue;
    const size_t first = line.find(' ', 6);
    const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    const bool absent = line.compare(6, 7, "absent ") == 0;
    const size_t path = absent ? 13 : second == std::string::npos ? second : second + 1;
    if (path == std::string::npos) return false;
    if (fileState(line.substr(path)) != line.substr(6, path - 7)) return false;
    any = true;
  }
  return any;
}

// The files of the build folder a pass may read, by their bytes before it.
std::map<std::string, std::string> buildSnapshot(const std::string& build) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(build, ec)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file(ec) || ext == ".pdf" || ext == ".log" || ext == ".fls") continue;
    std::string text;
    if (readWholeFile(entry.path().string(), text)) files[entry.path().string()] = std::move(text);
  }
  return files;
}

// Starts program with its arguments in the tex folder, confined as under
// latexmk, its output dropped; the exit status, kSignalBase + signal when a
// signal ended it, -1 when it could not start.
int runConfined(const std::vector<std::string>& args, const Project& project,
                const std::string& roots, const std::string& self) {
  const std::string build = absolute(project.build_dir);
  const int status = runQuietly(args, false, [&] {
    confineEnvironment(build, roots, self);
    return chdir(project.tex_dir.c_str()) == 0;
  });
  if (status < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : kSignalBase + WTERMSIG(status);
}

// Whether the pass just run left its successor something new to read: a
// file of the build folder it read (not written first) whose bytes differ
// from before, or one it missed ("No file X.") that is there now. As
// latexmk is told, biblatex's .run.xml takes no part.
bool inputsChanged(const std::map<std::string, std::string>& before, const std::string& build,
                   const std::string& base) {
  std::string fls, log;
  if (!readWholeFile(base + ".fls", fls) || !readWholeFile(base + ".log", log)) return true;
  const std::string folder = build + "/";
  std::set<std::string> written;
  bool changed = false;
  Confine::forEachRecorded(fls, [&](const Confine::Recorded& r) {
    if (changed || !r.path.starts_with(folder)) return;
    if (!r.read) {
      written.insert(r.path);
      return;
    }
    if (written.count(r.path) != 0 || r.path.ends_with(".run.xml")) return;
    std::string now;
    const bool there = readWholeFile(r.path, now);
    const auto was = before.find(r.path);
    changed = there != (was != before.end()) || (there && now != was->second);
  });
  if (changed) return true;
  static const char kNoFile[] = "No file ";
  for (size_t at = log.find(kNoFile); at != std::string::npos; at = log.find(kNoFile, at + 1)) {
    if (at != 0 && log[at - 1] != '\n') continue;
    const size_t end = log.find(".\n", at);
    if (end == std::string::npos) break;
    std::string name = log.substr(at + sizeof kNoFile - 1, end - at - (sizeof kNoFile - 1));
    // A long name is wrapped over lines of the log.
    std::erase(name, '\n');
    if (name.find('/') == std::string::npos && isFile(folder + name)) return true;
  }
  return false;
}

// Failed: a pass failed, to be reported from latexmk's runs.
enum class Passes { Done, Refused, Failed, ToLatexmk };

// The MD5 of bytes in hex, as latexmk's record keeps it for each file.
std::string md5Hex(std::string_view bytes) {
  static constexpr uint32_t kSine[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
      0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
      0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
      0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
      0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
      0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
      0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
  static constexpr int kShift[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};
  std::string message(bytes);
  const uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
  message += static_cast<char>(0x80);
  while (message.size() % 64 != 56) message += '\0';
  for (int i = 0; i < 8; ++i) message += static_cast<char>(bits >> (8 * i));
  uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  for (size_t chunk = 0; chunk < message.size(); chunk += 64) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i) {
      m[i] = 0;
      for (int b = 3; b >= 0; --b)
        m[i] = (m[i] << 8) | static_cast<unsigned char>(message[chunk + 4 * i + b]);
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    for (int i = 0; i < 64; ++i) {
      uint32_t f;
      int g;
      if (i < 16) {
        f = (b & c) | (~b & d);
        g = i;
      } else if (i < 32) {
        f = (d & b) | (~d & c);
        g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
      } else {
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
      }
      f += a + kSine[i] + m[g];
      a = d;
      d = c;
      c = b;
      const int r = kShift[(i / 16) * 4 + i % 4];
      b += (f << r) | (f >> (32 - r));
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
  }
  std::string hex;
  char two[3];
  for (const uint32_t word : h)
    for (int i = 0; i < 4; ++i) {
      std::snprintf(two, sizeof two, "%02x", (word >> (8 * i)) & 0xff);
      hex += two;
    }
  return hex;
}

// Rewrites latexmk's record line by line through change, which may replace
// a line; a record that cannot be rewritten is dropped.
void rewriteRecord(const std::string& record,
                   const std::function<bool(std::string_view, std::string&)>& change) {
  std::string text;
  if (!readWholeFile(record, text)) return;
  std::string out;
  out.reserve(text.size());
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    std::string replaced;
    out.append(change(line, replaced) ? std::string_view(replaced) : line);
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  const std::string temp = record + ".tmp";
  std::ofstream file(temp, std::ios::binary | std::ios::trunc);
  file << out;
  file.close();
  if (!file || std::rename(temp.c_str(), record.c_str()) != 0) {
    std::remove(temp.c_str());
    std::remove(record.c_str());
  }
}

// After biber ran in folio's passes: latexmk's record of biber's run takes
// the control file biber read, so that latexmk, taking over later, does not
// run biber, and the passes after it, once more for nothing.
void recordBiberRun(const std::string& record, const std::string& bcf) {
  std::string bytes;
  struct stat st {};
  if (!readWholeFile(bcf, bytes) || stat(bcf.c_str(), &st) != 0) {
    std::remove(record.c_str());
    return;
  }
  const std::string prefix = "  \"" + bcf + "\" ";
  const std::string state = std::to_string(st.st_mtime) + " " + std::to_string(st.st_size) + " " +
                            md5Hex(bytes) + " ";
  rewriteRecord(record, [&](std::string_view line, std::string& out) {
    if (!line.starts_with(prefix)) return false;
    // "PATH" TIME SIZE MD5 "FROM RULE"
    const size_t from = line.find(" \"", prefix.size());
    if (from == std::string_view::npos) return false;
    out = prefix + state + std::string(line.substr(from + 1));
    return true;
  });
}

// latexmk's record of its last run no longer tells what the build folder
// holds once folio's passes ran: the .tex it names is marked changed, so
// that latexmk, should it take over, runs pdflatex again instead of taking
// the PDF of another .tex for this one ("nothing to do"); the rest of the
// record, biber's part included, keeps its passes as few as before. A
// record without that line is dropped.
void staleRecord(const std::string& record, const std::string& tex_name) {
  const std::string prefix = "  \"" + tex_name + "\" ";
  bool marked = false;
  rewriteRecord(record, [&](std::string_view line, std::string& out) {
    if (!line.starts_with(prefix)) return false;
    out = prefix + "0 -1 00000000000000000000000000000000 \"\"";
    marked = true;
    return true;
  });
  if (!marked) std::remove(record.c_str());
}

// One build's passes from the preamble's format, as latexmk would run them;
// reason says why latexmk is to take over.
Passes runPasses(const Project& project, const std::string& roots, const std::string& format,
                 std::string& reason) {
  const std::string base = project.build_dir + "/" + baseName(project.tex_name);
  const std::string build = absolute(project.build_dir);
  const std::string self = ownPath();
  staleRecord(base + ".fdb_latexmk", project.tex_name);
  std::string bcf_read;  // the control file biber last read
  bool read_bcf = readWholeFile(base + ".bcf", bcf_read);
  for (int pass = 1;; ++pass) {
    if (pass > kMaxPasses) {
      reason = "the passes do not settle";
      return Passes::ToLatexmk;
    }
    const std::map<std::string, std::string> before = buildSnapshot(build);
    std::remove(Confine::refusedFile(base).c_str());
    Diagnostics::note("running pdflatex");
    const int status = runConfined(
        {self, Confine::kGuardLatex, "pdflatex", "-no-shell-escape", "-recorder", format,
         "-interaction=nonstopmode", "-halt-on-error", "-recorder",
         "-output-directory=" + build, project.tex_name},
        project, roots, self);
    if (isFile(Confine::refusedFile(base))) {
      reason = "pdflatex was refused";
      return Passes::Refused;
    }
    if (status != 0 || !completePdf(base + ".pdf")) {
      reason = "pdflatex failed";
      return Passes::Failed;
    }
    std::string bcf;
    const bool has_bcf = readWholeFile(base + ".bcf", bcf);
    if (has_bcf && (!read_bcf || bcf != bcf_read)) {
      Diagnostics::note("running biber");
      const int biber =
          runConfined({self, Confine::kGuardBiber, build + "/" + baseName(project.tex_name) + ".bcf"},
                      project, roots, self);
      if (isFile(Confine::refusedFile(base))) {
        reason = "biber was refused";
        return Passes::Refused;
      }
      if (biber != 0) {
        reason = "biber failed";
        return Passes::ToLatexmk;
      }
      bcf_read = bcf;
      read_bcf = true;
      recordBiberRun(base + ".fdb_latexmk", build + "/" + baseName(project.tex_name) + ".bcf");
    }
    if (!inputsChanged(before, build, base)) break;
  }
  return Passes::Done;
}

}  // namespace


int typeset(const Ast::Document& root, const Render::Output& rendered, const Project& project,
            const std::vector<Problem>& problems) {
  bool failed = false;
  for (const Problem& p : problems) {
    Diagnostics::fileMessage(project.source, p.line, p.message, p.warning);
    failed = failed || !p.warning;
  }
  if (failed) return kExitFailure;
  if (!copyFiles(root, project)) return kExitFailure;

  const std::string latexmk = findProgram("latexmk");
  if (latexmk.empty()) {
    Diagnostics::error("latexmk not found; to typeset PDF files install the Debian packages");
    Diagnostics::detail(kPackages);
    return kExitFailure;
  }
  if (mkdir(project.build_dir.c_str(), kFolderMode) != 0 && errno != EEXIST) {
    Diagnostics::error("cannot create " + project.build_dir + "/: " + std::strerror(errno));
    return kExitFailure;
  }
  PdfFormat::Choice format = PdfFormat::choose(project.tex_dir, project.tex_name);
  if (format.loaded_changed) PdfFormat::forgetFormatRun(project.build_dir, project.tex_name);
  const std::string base = project.build_dir + "/" + baseName(project.tex_name);
  const std::string built = base + ".pdf";
  std::string tex;
  readWholeFile(project.tex_dir + "/" + project.tex_name, tex);
  const std::string_view preamble = PdfFormat::preamble(tex);
  const bool own_passes = format.use && passesRefusal(base, project.tex_dir, preamble).empty();
  const bool unchanged = own_passes && inputsUnchanged(base);
  Diagnostics::note("typesetting " + project.tex_dir + "/" + project.tex_name +
                    PdfFormat::describe(format) + (own_passes ? ", without latexmk" : ""));
  const std::string roots_value = Confine::encode(roots(project));
  // A failed run that started from earlier auxiliary files is tried once more
  // from none: a cut run may have left them damaged. The mark of a failure
  // keeps a document that fails by itself from being typeset twice each time.
  const std::string failure_mark = base + ".failed";
  const bool may_retry = isFile(base + ".aux") && !isFile(failure_mark);
  // The files are about to change: a run cut short leaves no mark behind
  // that would keep the next one from starting again from clean files.
  std::remove(failure_mark.c_str());
  // Nor a note that the build is complete.
  std::remove(passesNote(base).c_str());
  // What a pass read outside the project is reported, and nothing that pass
  // wrote is kept: it may hold what was read.
  const auto refuse = [&] {
    const auto refused = takeRefused(base);
    if (refused.empty()) return false;
    const Reporter reporter(project);
    // pdflatex is checked after each pass, biber before it starts.
    for (const auto& [program, path] : refused)
      reporter.error(0, (program == "biber" ? "biber would read " : program + " opened ") +
                            path + ", which lies outside the project: no PDF is made");
    clearBuild(project.build_dir);
    std::ofstream(failure_mark).close();
    return true;
  };
  bool done = false;
  bool format_failed = false;  // a run with the format failed, the plain one is next
  int first_attempt = 0;
  if (unchanged) {
    Diagnostics::note("nothing changed since the last build");
    done = true;
  } else if (own_passes) {
    std::string reason;
    const Passes passes = runPasses(project, roots_value, PdfFormat::option(format), reason);
    if (passes == Passes::Refused && refuse()) return kExitFailure;
    done = passes == Passes::Done;
    if (!done) Diagnostics::note("latexmk takes over: " + reason);
    // The failed pass stands for latexmk's first run, which would fail the same way.
    if (passes == Passes::Failed) {
      first_attempt = 1;
      clearBuild(project.build_dir);
      if (may_retry) {
        Diagnostics::note("typesetting again from clean auxiliary files");
      } else {
        format = PdfFormat::Choice{};
        format_failed = true;
      }
    }
  }
  Run run;
  for (int attempt = first_attempt; !done; ++attempt) {
    run = Run{};
    std::remove(Confine::refusedFile(base).c_str());
    run.status = runLatexmk(latexmk, project, roots_value,
                            format.use ? PdfFormat::option(format) : std::string(), run.output);
    if (run.status == -1) {
      const char* reason = std::strerror(errno);  // before anything can touch errno
      Diagnostics::error("cannot run " + latexmk + ": " + reason);
      return kExitFailure;
    }
    if (run.status == kExecFailed) {
      Diagnostics::error("cannot run " + latexmk + " in " + project.tex_dir + ": " + run.output);
      return kExitFailure;
    }
    // A full disk cuts what the run wrote, LaTeX's logs and recorder file
    // included: they are no guide to the next run, nor to the cause.
    if (run.status != 0 || !completePdf(built)) {
      const std::string cause = writeFailure(project.build_dir);
      if (!cause.empty()) {
        clearBuild(project.build_dir);
        Diagnostics::error("cannot write " + project.build_dir + "/: " + cause +
                           " (the last PDF is kept)");
        return kExitFailure;
      }
    }
    if (refuse()) return kExitFailure;
    if (run.status == 0 && completePdf(built)) break;
    if (attempt > 0 || !may_retry) {
      // What failed with the format is typeset once more without it, from
      // clean auxiliary files (latexmk would not run again for the changed
      // command alone), and reported from that run: the format is never
      // what the user is told about.
      if (format.use) {
        format = PdfFormat::Choice{};
        format_failed = true;
        clearBuild(project.build_dir);
        continue;
      }
      std::ofstream(failure_mark).close();
      if (run.status == 0) {
        Diagnostics::error("latexmk made no complete PDF: " + built);
        return kExitFailure;
      }
      return reportFailure(root, rendered, project, run.status, run.output);
    }
    Diagnostics::note("typesetting again from clean auxiliary files");
    clearBuild(project.build_dir);
  }
  std::remove(failure_mark.c_str());
  // Only when the plain run made what the format could not is it the format's fault.
  if (format_failed) PdfFormat::failedInUse(project.tex_dir, project.tex_name);
  // The PDF shown to the user is replaced only by a complete one.
  const std::string pdf = project.tex_dir + "/" + baseName(project.tex_name) + ".pdf";
  std::string err;
  std::ifstream from(built, std::ios::binary);
  int copy_error = 0;
  const auto copy = [&from, &copy_error](std::ostream& o) {
    o << from.rdbuf();
    // A copy cut short by a full disk stops without failing the stream.
    if (from.rdbuf()->sgetc() != std::char_traits<char>::eof()) {
      copy_error = errno;
      o.setstate(std::ios::failbit);
    }
  };
  if (!from || !writeFileAtomically(pdf, copy, err)) {
    if (!from) err = std::strerror(errno);
    if (copy_error != 0) err = std::strerror(copy_error);
    Diagnostics::writeError(pdf, err);
    return kExitFailure;
  }
  writePassesNote(base, project.tex_dir, preamble);
  std::cout << pdf << std::endl;
  if (format.make) {
    const std::string self = ownPath();
    PdfFormat::make(project.tex_dir, project.tex_name, project.build_dir, "../build", roots_value,
                    [&](const std::string& out) { confineEnvironment(out, roots_value, self); });
  }
  return 0;
}

}  // namespace Pdf
