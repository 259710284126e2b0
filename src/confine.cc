/*
 * Wraps one run of pdflatex or biber and compares the files it uses with the folders it is
 * allowed. guard decodes those folders from the environment and hands over to guardLatex or
 * guardBiber. LaTeX is checked after it has run, from the recorder file it leaves; biber is
 * checked beforehand, from its control file, and then takes the place of this process. Both paths
 * make names absolute with resolve, test them with inside and give what lies outside to refuse.
 * isGuardCall must have returned true before guard is called.
 */
#include "confine.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "file_writer.h"

namespace Confine {

const char kRootsVariable[] = "FOLIO_CONFINE";
const char kGuardLatex[] = "--guard-latex";
const char kGuardBiber[] = "--guard-biber";

namespace {

// The status shells give for a command they cannot run; also returned here when fork or waitpid
// fails.
constexpr int kExecFailed = 127;
constexpr int kRefused = 1;

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Linear search instead of a set, so the paths keep the order in which they were first seen.
void add(std::vector<std::string>& list, const std::string& path) {
  for (const std::string& p : list)
    if (p == path) return;
  list.push_back(path);
}

// The text of an XML value, its character references and the five named
// entities replaced: a name must not hide "/" or ":" from the check.
std::string xmlText(std::string_view raw) {
  std::string text;
  // One pass, and replaced text is not read again: "&amp;lt;" becomes "&lt;", not "<".
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      text.push_back(raw[i]);
      continue;
    }
    const size_t end = raw.find(';', i);
    if (end == std::string_view::npos) {
      text.append(raw.substr(i));
      break;
    }
    const std::string_view entity = raw.substr(i + 1, end - i - 1);
    if (entity == "amp") text.push_back('&');
    else if (entity == "lt") text.push_back('<');
    else if (entity == "gt") text.push_back('>');
    else if (entity == "quot") text.push_back('"');
    else if (entity == "apos") text.push_back('\'');
    else if (startsWith(entity, "#")) {
      // "&#x2F;" gives the entity "#x2F", so "2F" is read in base 16 as 47, a slash; "&#47;" gives
      // the same in base 10.
      const bool hex = startsWith(entity, "#x") || startsWith(entity, "#X");
      const long code = std::strtol(std::string(entity.substr(hex ? 2 : 1)).c_str(), nullptr,
                                    hex ? 16 : 10);
      // Anything beyond ASCII is no separator; it stays as a byte that no
      // folder name check lets through.
      text.push_back(code > 0 && code < 128 ? static_cast<char>(code) : '?');
    } else {
      // An unknown entity stays as written, with its ampersand and semicolon.
      text.append(raw.substr(i, end - i + 1));
    }
    i = end;
  }
  return text;
}

// "-output-directory=DIR" or "-output-directory DIR" among the arguments.
std::string optionValue(int argc, char** argv, int from, const std::string& name) {
  for (int i = from; i < argc; ++i) {
    std::string arg = argv[i];
    // Two dashes are cut to one, so "--output-directory=out" matches the name "-output-directory"
    // too. The first match wins.
    if (startsWith(arg, "--")) arg.erase(0, 1);
    if (startsWith(arg, name + "=")) return arg.substr(name.size() + 1);
    if (arg == name && i + 1 < argc) return argv[i + 1];
  }
  return std::string();
}

std::string withoutExtension(const std::string& name, const char* ext) {
  const size_t n = std::strlen(ext);
  // Strictly longer, so a name that is nothing but the extension is kept whole.
  if (name.size() > n && name.compare(name.size() - n, n, ext) == 0)
    return name.substr(0, name.size() - n);
  return name;
}

std::string baseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Notes what was refused, for the run that started latexmk to report.
void refuse(const std::string& base, const std::vector<std::string>& outside, const char* who) {
  // Appended, so that a later refusal for the same base does not erase an earlier one. The list
  // must not be empty, since front() is read below.
  std::ofstream note(refusedFile(base), std::ios::app);
  for (const std::string& path : outside) note << who << ' ' << path << '\n';
  std::cerr << "folio: " << who << " refused: outside the project: " << outside.front() << '\n';
}

std::string currentFolder() {
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

// pdflatex with its arguments; afterwards its recorder file is checked.
int guardLatex(int argc, char** argv, const Roots& roots) {
  const pid_t pid = fork();
  if (pid < 0) return kExecFailed;
  if (pid == 0) {
    // argv[0] and argv[1] are this program and the guard flag; the real command starts at argv[2].
    execvp(argv[2], argv + 2);
    // Not exit: the child must not run the parent's exit handlers or flush its copied output
    // buffers.
    _exit(kExecFailed);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return kExecFailed;
  std::string dir = optionValue(argc, argv, 3, "-output-directory");
  if (dir.empty()) dir = ".";
  // The last argument is taken as the document: with "-output-directory=out" and "ch/main.tex" the
  // base is "out/main".
  const std::string base = dir + "/" + withoutExtension(baseOf(argv[argc - 1]), ".tex");
  std::string fls;
  if (readWholeFile(base + ".fls", fls)) {
    const std::vector<std::string> outside = outsideFls(fls, roots);
    if (!outside.empty()) {
      // Nothing it typeset may leave the build: the pages may show the file.
      std::remove((base + ".pdf").c_str());
      refuse(base, outside, "pdflatex");
      return kRefused;
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Passed on, so that latexmk stops as it would have.
  signal(WTERMSIG(status), SIG_DFL);
  // With the default action restored, this normally ends the process by the same signal; the
  // return below is for a signal that does not.
  raise(WTERMSIG(status));
  return kExecFailed;
}

// biber, after its control file's data sources are checked; no biber.conf.
int guardBiber(int argc, char** argv, const Roots& roots) {
  std::string control = argv[argc - 1];
  const std::string input = optionValue(argc, argv, 2, "-input-directory");
  // Stripped and added again, so "main" and "main.bcf" both give "main.bcf".
  std::string bcf = withoutExtension(control, ".bcf") + ".bcf";
  std::string text;
  if (!readWholeFile(bcf, text) && !input.empty()) {
    bcf = input + "/" + baseOf(bcf);
    readWholeFile(bcf, text);
  }
  // With an input directory, a relative name is checked from both folders and has to lie inside
  // from each; add drops a path found twice.
  std::vector<std::string> outside = outsideBcf(text, currentFolder(), roots);
  if (!input.empty())
    for (const std::string& o :
         outsideBcf(text, resolve(input, currentFolder()), roots))
      add(outside, o);
  if (!outside.empty()) {
    refuse(withoutExtension(bcf, ".bcf"), outside, "biber");
    return kRefused;
  }
  std::vector<char*> args = {const_cast<char*>("biber"), const_cast<char*>("--noconf")};
  // From 2, to leave out the guard flag; execvp needs the closing null pointer.
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  // On success this does not return, and biber's exit status becomes that of this process.
  execvp("biber", args.data());
  std::cerr << "folio: cannot run biber: " << std::strerror(errno) << '\n';
  return kExecFailed;
}

}  // namespace

std::string resolve(const std::string& path, const std::string& cwd) {
  namespace fs = std::filesystem;
  fs::path p(path);
  if (p.is_relative()) p = fs::path(cwd) / p;
  std::error_code ec;
  // The existing part of the path has its links resolved, the rest is only tidied as text. The
  // error code keeps a failure from throwing.
  fs::path r = fs::weakly_canonical(p, ec);
  if (ec) r = p.lexically_normal();
  // Trailing slashes go, because inside compares text; "/" itself stays.
  std::string s = r.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool inside(const std::string& path, const std::vector<std::string>& roots) {
  for (const std::string& root : roots) {
    // An empty root would turn into the prefix "/" and match every absolute path.
    if (root.empty()) continue;
    if (path == root) return true;
    // The slash keeps "/home/ab" from counting as inside "/home/a"; the root "/" already has it
    // and must not become "//".
    const std::string prefix = root.back() == '/' ? root : root + "/";
    if (startsWith(path, prefix)) return true;
  }
  return false;
}

void forEachRecorded(std::string_view fls, const std::function<void(const Recorded&)>& each) {
  // Replaced by each PWD line, so a relative name is taken from the last PWD line above it.
  std::string cwd = "/";
  for (size_t start = 0; start < fls.size();) {
    size_t end = fls.find('\n', start);
    if (end == std::string_view::npos) end = fls.size();
    std::string_view line = fls.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (startsWith(line, "PWD ")) {
      cwd = std::string(line.substr(4));
      continue;
    }
    const bool read = startsWith(line, "INPUT ");
    if (!read && !startsWith(line, "OUTPUT ")) continue;
    // 6 and 7 are the lengths of "INPUT " and "OUTPUT "; the rest of the line is the name, spaces
    // included.
    each({read, resolve(std::string(line.substr(read ? 6 : 7)), cwd)});
  }
}

std::vector<std::string> outsideFls(std::string_view fls, const Roots& roots) {
  std::vector<std::string> outside;
  forEachRecorded(fls, [&](const Recorded& r) {
    if (!inside(r.path, r.read ? roots.read : roots.write)) add(outside, r.path);
  });
  return outside;
}

std::vector<DataSource> bcfSources(std::string_view bcf) {
  static const char kOpen[] = "<bcf:datasource";
  static const char kClose[] = "</bcf:datasource>";
  std::vector<DataSource> sources;
  for (size_t at = bcf.find(kOpen); at != std::string_view::npos; at = bcf.find(kOpen, at + 1)) {
    const size_t tag_end = bcf.find('>', at);
    if (tag_end == std::string_view::npos) break;
    const size_t close = bcf.find(kClose, tag_end);
    if (close == std::string_view::npos) break;
    // Covers the whole opening tag, so "remote" counts wherever it stands in it.
    const std::string attributes = xmlText(bcf.substr(at, tag_end - at));
    std::string name = xmlText(bcf.substr(tag_end + 1, close - tag_end - 1));
    // Biber fetches a remote source over the network and expands a glob.
    const bool remote = name.find("://") != std::string::npos ||
                        attributes.find("remote") != std::string::npos;
    const bool glob = name.find_first_of("*?[{") != std::string::npos;
    // name is moved from here, so both tests on it have to come first.
    sources.push_back({std::move(name), !remote && !glob});
  }
  return sources;
}

std::vector<std::string> outsideBcf(std::string_view bcf, const std::string& cwd,
                                    const Roots& roots) {
  std::vector<std::string> outside;
  for (const DataSource& source : bcfSources(bcf))
    if (!source.local || !inside(resolve(source.name, cwd), roots.read))
      add(outside, source.local ? resolve(source.name, cwd) : source.name);
  return outside;
}

// One line for each folder: reading "/a" and writing "/b" gives "r /a", then "w /b", each ended by
// a line feed.
std::string encode(const Roots& roots) {
  std::string value;
  for (const std::string& r : roots.read) value += "r " + r + "\n";
  for (const std::string& w : roots.write) value += "w " + w + "\n";
  return value;
}

Roots decode(std::string_view value) {
  Roots roots;
  for (size_t start = 0; start < value.size();) {
    size_t end = value.find('\n', start);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view line = value.substr(start, end - start);
    start = end + 1;
    // A letter, a space and at least one more character; shorter lines, such as an "r " with no
    // folder, are skipped.
    if (line.size() < 3 || line[1] != ' ') continue;
    if (line[0] == 'r') roots.read.emplace_back(line.substr(2));
    if (line[0] == 'w') roots.write.emplace_back(line.substr(2));
  }
  return roots;
}

std::string refusedFile(const std::string& base) { return base + ".refused"; }

bool isGuardCall(int argc, char** argv) {
  // guard and its helpers rely on both conditions: they use argv[2] and the variable's value
  // without testing again.
  if (argc < 3 || std::getenv(kRootsVariable) == nullptr) return false;
  return std::strcmp(argv[1], kGuardLatex) == 0 || std::strcmp(argv[1], kGuardBiber) == 0;
}

int guard(int argc, char** argv) {
  const Roots roots = decode(std::getenv(kRootsVariable));
  if (std::strcmp(argv[1], kGuardLatex) == 0) return guardLatex(argc, argv, roots);
  return guardBiber(argc, argv, roots);
}

}  // namespace Confine
