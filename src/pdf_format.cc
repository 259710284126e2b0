#include "pdf_format.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "confine.h"
#include "file_writer.h"

namespace PdfFormat {

namespace {

// The first line of the file that says what the format was made from.
const char kStampHeader[] = "folio preamble format 1";
const char kPreambleMark[] = "preamble\n";

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

std::string baseName(const std::string& tex_name) {
  const size_t dot = tex_name.rfind('.');
  return dot == std::string::npos ? tex_name : tex_name.substr(0, dot);
}

// The name reaches TeX's command line and mylatexformat's file name scan:
// only names that need no quoting there.
bool plainName(const std::string& tex_name) {
  if (tex_name.size() < 5 || tex_name.compare(tex_name.size() - 4, 4, ".tex") != 0) return false;
  if (tex_name.front() == '-' || tex_name.front() == '.') return false;
  for (const char c : tex_name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// mylatexformat stops the dump early at these; such a preamble is not dumped.
bool stopsEarly(std::string_view preamble) {
  if (preamble.find("endofdump") != std::string_view::npos) return true;
  for (size_t start = 0; start < preamble.size();) {
    size_t end = preamble.find('\n', start);
    if (end == std::string_view::npos) end = preamble.size();
    std::string_view line = preamble.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line.front() != '%') continue;
    line.remove_prefix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
      line.remove_suffix(1);
    if (line == "mylatex") return true;
  }
  return false;
}

struct Paths {
  std::string format;  // the format, in the tex folder
  std::string stamp;   // what it was made from
  std::string bad;     // the preamble whose format failed
};

Paths pathsOf(const std::string& tex_dir, const std::string& tex_name) {
  const std::string base = tex_dir + "/" + baseName(tex_name);
  return {base + ".fmt", base + ".fmt.deps", base + ".fmt.bad"};
}

// "SECONDS.NANOSECONDS SIZE" of a file, "" when it is not there.
std::string fileState(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::string();
  return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
         std::to_string(st.st_size);
}

// The files a recorder file names as read, absolute, each once, in order.
std::vector<std::string> inputs(std::string_view fls) {
  std::vector<std::string> files;
  std::set<std::string> seen;
  Confine::forEachRecorded(fls, [&](const Confine::Recorded& r) {
    if (r.read && seen.insert(r.path).second) files.push_back(r.path);
  });
  return files;
}

// Runs argv in dir with the confinement; its output goes to /dev/null.
int run(const std::vector<std::string>& args, const std::string& dir, const std::string& out,
        const Confiner& confine) {
  const int status = runQuietly(args, true, [&] {
    confine(out);
    return chdir(dir.c_str()) == 0;
  });
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The folder's device and inode: a tex folder removed and made again while
// the format is made is another one.
std::string identity(const std::string& dir) {
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) return std::string();
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// Makes the format; false when it could not be made from this preamble.
// Nothing is moved into the tex folder until the format is complete.
bool makeNow(const std::string& tex_dir, const std::string& tex_name,
             const std::string& build_dir, const std::string& build_from_tex,
             const std::string& roots, const Confiner& confine, const std::string& text) {
  namespace fs = std::filesystem;
  const Paths paths = pathsOf(tex_dir, tex_name);
  const std::string base = baseName(tex_name);
  if (text.empty()) return false;
  const std::string folder_id = identity(tex_dir);

  // One maker a project at a time; another one that runs makes the same.
  const int lock = open((build_dir + "/format.lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
    if (lock >= 0) close(lock);
    return true;
  }
  const std::string folder = "format." + std::to_string(getpid());
  const std::string work = build_dir + "/" + folder;
  const std::string work_from_tex = build_from_tex + "/" + folder;
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directory(work, ec);
  bool made = false;
  if (!ec && writeFile(work + "/folio-format.ltx", driver())) {
    const std::string out = Confine::resolve(work, fs::current_path(ec).string());
    const int status =
        run({"pdflatex", "-ini", "-no-shell-escape", "-interaction=batchmode", "-halt-on-error",
             "-recorder", "-jobname=" + base, "-output-directory=" + work_from_tex, "&pdflatex",
             "\\input{" + work_from_tex + "/folio-format.ltx}\\input mylatexformat.ltx " + tex_name},
            tex_dir, out, confine);
    std::string fls;
    if (status == 0 && readWholeFile(work + "/" + base + ".fls", fls) &&
        Confine::outsideFls(fls, Confine::decode(roots)).empty()) {
      // What the format holds: every file the preamble read but the .tex
      // itself (its preamble is kept whole) and the maker's own folder.
      std::string stamp = std::string(kStampHeader) + "\n";
      const std::string own_tex = Confine::resolve(tex_dir + "/" + tex_name, fs::current_path(ec).string());
      std::vector<std::string> files = inputs(fls);
      const std::string pdflatex = findProgram("pdflatex");
      if (!pdflatex.empty()) files.push_back(Confine::resolve(pdflatex, "/"));
      bool complete = true;
      for (const std::string& file : files) {
        if (file == own_tex || file.starts_with(out + "/")) continue;
        const std::string state = fileState(file);
        if (state.empty()) complete = false;
        stamp += "file " + state + " " + file + "\n";
      }
      stamp += kPreambleMark + text;
      // Both are renamed from the maker's folder: nothing half written is
      // ever in the tex folder, and a maker killed leaves nothing there.
      const std::string temp_stamp = work + "/" + base + ".fmt.deps";
      const std::string temp_format = work + "/" + base + ".fmt";
      // The old stamp goes first: a format never stands beside another's stamp.
      // A .tex written anew meanwhile keeps the format it has.
      std::string now;
      const bool current = readWholeFile(tex_dir + "/" + tex_name, now) && preamble(now) == text;
      if (!current) made = true;  // not this preamble's failure
      if (complete && current && identity(tex_dir) == folder_id) {
        std::remove(paths.stamp.c_str());
        made = writeFile(temp_stamp, stamp) &&
               std::rename(temp_format.c_str(), paths.format.c_str()) == 0 &&
               std::rename(temp_stamp.c_str(), paths.stamp.c_str()) == 0;
      }
    }
  }
  fs::remove_all(work, ec);
  close(lock);
  return made;
}

// The preamble a stamp was made from; false when it is no stamp.
bool stampPreamble(const std::string& stamp, std::string_view& text) {
  const size_t mark = stamp.find(std::string("\n") + kPreambleMark);
  if (!stamp.starts_with(std::string(kStampHeader) + "\n") || mark == std::string::npos) return false;
  text = std::string_view(stamp).substr(mark + 1 + std::strlen(kPreambleMark));
  return true;
}

// A format of another preamble, made since, stays.
void markBad(const Paths& paths, std::string_view text) {
  std::string stamp;
  std::string_view made;
  if (!readWholeFile(paths.stamp, stamp) || !stampPreamble(stamp, made) || made == text) {
    std::remove(paths.stamp.c_str());
    std::remove(paths.format.c_str());
  }
  writeFile(paths.bad, std::string(text));
}

}  // namespace

std::string_view preamble(std::string_view tex) {
  static constexpr std::string_view kBegin = "\\begin{document}";
  for (size_t at = tex.find(kBegin); at != std::string_view::npos; at = tex.find(kBegin, at + 1))
    if (at == 0 || tex[at - 1] == '\n') return tex.substr(0, at);
  return std::string_view();
}

std::string driver() {
  // \dump ends the run as \end does: material left on the main vertical
  // list, or a dead cycle, makes TeX eject a page through LaTeX's output
  // routine first, and the format starts with that routine's leftovers
  // (the title page loses its title). The list is kept in a box instead and
  // put back, with the depth of the last line, when the format is loaded.
  return "\\begingroup\\catcode`\\@=11\n"
         "\\newbox\\folio@page\n"
         "\\global\\let\\folio@dump\\dump\n"
         "\\gdef\\dump{%\n"
         "  \\xdef\\folio@restore{\\unvbox\\folio@page\\penalty\\@M\\prevdepth\\the\\prevdepth\\relax}%\n"
         "  \\edef\\folio@penalty{\\the\\outputpenalty}%\n"
         "  \\begingroup\n"
         "    \\output{\\global\\setbox\\folio@page\\box255 }%\n"
         "    \\hbox{}\\penalty-\\@M\n"
         "  \\endgroup\n"
         "  \\deadcycles\\z@\n"
         "  \\global\\outputpenalty\\folio@penalty\\relax\n"
         "  \\global\\setbox\\folio@page\\vbox{\\unvbox\\folio@page\\setbox\\z@\\lastbox\\unskip}%\n"
         "  \\everyjob\\expandafter{\\expandafter\\folio@restore\\the\\everyjob}%\n"
         "  \\folio@dump}\n"
         "\\endgroup\n";
}

Choice choose(const std::string& tex_dir, const std::string& tex_name) {
  Choice choice;
  const char* setting = std::getenv("FOLIO_FORMAT");
  if (setting != nullptr && std::strcmp(setting, "off") == 0) {
    choice.reason = "FOLIO_FORMAT=off";
    return choice;
  }
  if (!plainName(tex_name)) {
    choice.reason = "the file name needs quoting";
    return choice;
  }
  const Paths paths = pathsOf(tex_dir, tex_name);
  std::string tex;
  if (!readWholeFile(tex_dir + "/" + tex_name, tex)) {
    choice.reason = "the .tex cannot be read";
    return choice;
  }
  const std::string_view text = preamble(tex);
  if (text.empty() || stopsEarly(text)) {
    choice.reason = "the preamble cannot be dumped";
    return choice;
  }
  std::string bad;
  if (readWholeFile(paths.bad, bad) && bad == text) {
    choice.reason = "it failed for this preamble";
    return choice;
  }
  choice.make = true;
  std::string stamp;
  if (!readWholeFile(paths.stamp, stamp) || fileState(paths.format).empty()) {
    choice.reason = "not made yet";
    return choice;
  }
  std::string_view made;
  if (!stampPreamble(stamp, made)) {
    choice.reason = "not made yet";
    return choice;
  }
  const size_t mark = stamp.find(std::string("\n") + kPreambleMark);
  if (made != text) {
    choice.reason = "the preamble changed";
    return choice;
  }
  std::istringstream lines(stamp.substr(0, mark));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    // "file SECONDS.NANOSECONDS SIZE PATH"
    const size_t a = line.find(' ');
    const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
    const size_t c = b == std::string::npos ? b : line.find(' ', b + 1);
    if (c == std::string::npos || fileState(line.substr(c + 1)) != line.substr(a + 1, c - a - 1)) {
      choice.reason = c == std::string::npos ? "not made yet" : line.substr(c + 1) + " changed";
      choice.loaded_changed = c != std::string::npos;
      return choice;
    }
  }
  choice.use = true;
  choice.make = false;
  choice.file = baseName(tex_name) + ".fmt";
  return choice;
}

std::string describe(const Choice& choice) {
  if (choice.use) return " with the preamble's format";
  return " without the preamble's format (" + choice.reason + ")";
}

std::string option(const Choice& choice) { return "-fmt=./" + choice.file; }

void make(const std::string& tex_dir, const std::string& tex_name, const std::string& build_dir,
          const std::string& build_from_tex, const std::string& roots, const Confiner& confine) {
  const Paths paths = pathsOf(tex_dir, tex_name);
  // The preamble as it is now: the .tex may be written anew while the
  // format is made, and a failure is this preamble's only.
  std::string tex;
  if (!readWholeFile(tex_dir + "/" + tex_name, tex)) return;
  const std::string text(preamble(tex));
  const std::string folder = identity(tex_dir);
  const auto work = [&] {
    if (!makeNow(tex_dir, tex_name, build_dir, build_from_tex, roots, confine, text) &&
        identity(tex_dir) == folder)
      markBad(paths, text);
  };
  const char* setting = std::getenv("FOLIO_FORMAT");
  if (setting != nullptr && std::strcmp(setting, "wait") == 0) return work();
  // Detached: the PDF is there already, and nobody waits for the format.
  const pid_t pid = fork();
  if (pid < 0) return;
  if (pid == 0) {
    setsid();
    if (fork() != 0) _exit(0);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    work();
    _exit(0);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void forgetFormatRun(const std::string& build_dir, const std::string& tex_name) {
  const std::string record = build_dir + "/" + baseName(tex_name) + ".fdb_latexmk";
  std::string text;
  // Its own format, by the name the run gave it; pdflatex.fmt is in every record.
  const std::string name = baseName(tex_name) + ".fmt\"";
  if (!readWholeFile(record, text)) return;
  for (const char* prefix : {"\"./", "\""})
    if (text.find(prefix + name) != std::string::npos) {
      std::remove(record.c_str());
      return;
    }
}

void failedInUse(const std::string& tex_dir, const std::string& tex_name) {
  std::string tex;
  if (readWholeFile(tex_dir + "/" + tex_name, tex)) markBad(pathsOf(tex_dir, tex_name), preamble(tex));
}

}  // namespace PdfFormat
