#include "watch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>

#include "diagnostics.h"
#include "file_watch.h"
#include "program.h"

namespace Watch {

namespace {

// The watched build finds the descriptor to report on in this variable, as
// "FD:PID" with the watcher's process id: a value that some other process
// left in the environment is not taken for it.
const char kReportFd[] = "FOLIO_WATCH_FD";
// Ends the report: a build that parsed its source sends it, one that failed
// before does not, and the watcher keeps the files it knew.
const char kReportEnd = '\n';

constexpr int kExecFailed = 127;
// Saving a file is often several events (write, rename, attributes): those
// this close together make one build, and a stream of them still builds.
constexpr auto kQuiet = std::chrono::milliseconds(50);
constexpr auto kLongestWait = std::chrono::milliseconds(1000);
// A build that an interrupt does not end in this time is killed.
constexpr auto kStopGrace = std::chrono::milliseconds(3000);

using Clock = std::chrono::steady_clock;

// The viewer the desktop opens a file with.
#ifdef __APPLE__
const char kOpener[] = "open";
#else
const char kOpener[] = "xdg-open";
#endif

// The modification time in nanoseconds, 0 for a file that is not there.
long long modified(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
#ifdef __APPLE__
  return static_cast<long long>(st.st_mtimespec.tv_sec) * 1000000000LL + st.st_mtimespec.tv_nsec;
#else
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
#endif
}

// "[14:03:07] ": the wall clock, so a glance tells whether the last line is
// from the last save.
std::string clockStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "[%H:%M:%S] ", &local);
  return text;
}

std::string seconds(long ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(ms) / 1000.0);
  return text;
}

// The lines of a build's messages that report an error: a watched build
// names them the file form's way, "doc.md:2:7: error: ...".
int countErrors(const std::string& messages) {
  int count = 0;
  for (size_t start = 0; start < messages.size();) {
    size_t end = messages.find('\n', start);
    if (end == std::string::npos) end = messages.size();
    const std::string line = Diagnostics::withoutColor(messages.substr(start, end - start));
    if (line.find(": error: ") != std::string::npos || line.starts_with("error: ")) ++count;
    start = end + 1;
  }
  return count;
}

// Everything in the file from its start.
std::string readAll(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, file)) > 0;) text.append(buf, n);
  return text;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "a/b/c" gives "a/b" and "c"; "c" gives "." and "c"; "/c" gives "/" and "c".
void splitPath(const std::string& path, std::string& dir, std::string& name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir = ".";
    name = path;
  } else {
    dir.assign(path, 0, slash == 0 ? 1 : slash);
    name.assign(path, slash + 1, std::string::npos);
  }
}

// The files a chain of symbolic links from path leads to, in order: a save
// to the target changes no name in the link's folder.
std::vector<std::string> linkTargets(const std::string& path) {
  std::vector<std::string> targets;
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {  // as many as the kernel follows
    struct stat st;
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = readlink(at.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) break;
    target.resize(static_cast<size_t>(n));
    if (target.front() != '/') {
      std::string dir;
      std::string name;
      splitPath(at, dir, name);
      target = dir + "/" + target;
    }
    targets.push_back(target);
    at = target;
  }
  return targets;
}

class Watcher {
 public:
  explicit Watcher(const Settings& settings) : settings_(settings) {}

  int run() {
    std::string what;
    watcher_ = FileWatcher::create(what);
    if (watcher_ == nullptr) {
      fail(what);
      return kExitFailure;
    }
    std::vector<std::string> files;
    if (!watch(files)) return kExitFailure;
    Diagnostics::note("watching " + settings_.source + " (Ctrl-C ends)");
    for (;;) {
      bool reported = false;
      std::vector<std::string> named;
      std::string messages;
      const long long before = modified(settings_.product);
      const Clock::time_point start = Clock::now();
      const int status = build(reported, named, messages);
      const long ms = static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
      if (stop_) {
        std::cerr << messages;
        return 0;
      }
      if (reported) files = std::move(named);
      // Watch first, then tell: a change made after the status line is seen.
      if (!watch(files)) return kExitFailure;
      const std::string stamp = clockStamp();
      if (status == 0) {
        // The build's own notes come first: the status line is the last word.
        std::cerr << messages;
        const long long after = modified(settings_.product);
        if (before != 0 && after == before)
          Diagnostics::note(stamp + "up to date");
        else
          Diagnostics::note(stamp + settings_.product + " written in " + seconds(ms));
        if (settings_.open && !opened_) opened_ = open(settings_.product);
      } else {
        // A failed build has one error at least, also one said without "error:".
        const int errors = std::max(1, countErrors(messages));
        Diagnostics::note(stamp + std::to_string(errors) + (errors == 1 ? " error" : " errors"));
        std::cerr << messages;
      }
      std::cerr.flush();
      if (!waitForChange()) return 0;
    }
  }

 private:
  bool fail(const std::string& what) {
    const char* reason = std::strerror(errno);  // before anything can touch errno
    Diagnostics::error(what + ": " + reason);
    return false;
  }

  // Watches the folders of the source and of the named files, and forgets
  // the folders no longer needed. A folder that does not exist yet is
  // watched through the nearest one that does, for the name that leads to it.
  // Only the source's folder must be watched; another that cannot be is left
  // out with a message.
  bool watch(const std::vector<std::string>& files) {
    std::vector<Interest> interests;
    size_t source = SIZE_MAX;
    std::vector<std::string> paths = {settings_.source};
    // A link is watched with what it leads to: the target's saves and the
    // link's new target count; the next build watches the new one.
    for (const std::string& target : linkTargets(settings_.source)) paths.push_back(target);
    const size_t first_file = paths.size();
    paths.insert(paths.end(), files.begin(), files.end());
    for (size_t at = 0; at < paths.size(); ++at) {
      const std::string& path = paths[at];
      std::string dir;
      std::string name;
      splitPath(path, dir, name);
      bool any_extension = at >= first_file && name.find('.') == std::string::npos;
      while (!isDirectory(dir) && dir != "." && dir != "/") {
        std::string parent;
        splitPath(dir, parent, name);
        dir = parent;
        any_extension = false;
      }
      if (name.empty()) continue;
      if (path == settings_.source && source == SIZE_MAX) source = interests.size();
      interests.push_back({dir, name, any_extension});
    }
    const std::vector<int> errors = watcher_->watch(interests);
    for (size_t i = 0; i < errors.size(); ++i) {
      if (errors[i] == 0) continue;
      errno = errors[i];
      fail("cannot watch " + interests[i].dir);
      if (i == source) return false;
    }
    return true;
  }

  // Blocks until a change that matters has settled; false when interrupted.
  bool waitForChange() {
    bool changed = false;
    Clock::time_point first{};
    Clock::time_point settled{};
    for (;;) {
      int timeout = -1;
      if (changed) {
        const Clock::time_point until = std::min(settled, first + kLongestWait);
        timeout = static_cast<int>(std::max<long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count()));
      }
      const FileWatcher::Wake wake = watcher_->wait(true, -1, timeout);
      if (wake.failed) return fail("cannot wait for changes");
      if (wake.timed_out) return true;
      if (wake.stop) {
        stop_ = true;
        return false;
      }
      if (wake.changed) {
        const Clock::time_point now = Clock::now();
        if (!changed) first = now;
        changed = true;
        settled = now + kQuiet;
      }
    }
  }

  // Opens the file in the desktop's viewer, in a process of its own that is
  // not waited for; true when the viewer could be started.
  bool open(const std::string& path) {
    std::cout.flush();
    std::cerr.flush();
    const pid_t pid = fork();
    if (pid == 0) {
      watcher_->restoreInChild();
      // The viewer outlives this child, so no zombie is left behind.
      if (fork() == 0) {
        setsid();
        execlp(kOpener, kOpener, path.c_str(), static_cast<char*>(nullptr));
        _exit(kExecFailed);
      }
      _exit(0);
    }
    if (pid < 0) return fail(std::string("cannot start ") + kOpener);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
  }

  // One build in a child process; fills named with the files it reports and
  // messages with what it wrote on standard error, which the status line
  // comes with. Returns its exit status (non-zero when a signal ended it).
  int build(bool& reported, std::vector<std::string>& named, std::string& messages) {
    // A file rather than a pipe: latexmk can say a lot, and nothing has to
    // drain it while the build runs.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> log(std::tmpfile(), std::fclose);
    if (log == nullptr) {
      fail("cannot start a build");
      return kExitFailure;
    }
    const bool color = Diagnostics::useColor(STDERR_FILENO);
    int report[2];
    if (pipe(report) != 0) {
      fail("cannot start a build");
      return kExitFailure;
    }
    fcntl(report[0], F_SETFD, FD_CLOEXEC);
    fcntl(report[1], F_SETFD, FD_CLOEXEC);
    std::vector<char*> argv;
    for (const std::string& a : settings_.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string fd = std::to_string(report[1]) + ":" + std::to_string(getpid());
    std::cout.flush();
    std::cerr.flush();
    const pid_t pid = fork();
    if (pid == 0) {
      // Its own process group: an interrupt reaches latexmk and pdflatex too.
      setpgid(0, 0);
      watcher_->restoreInChild();
      fcntl(report[1], F_SETFD, 0);
      setenv(kReportFd, fd.c_str(), 1);
      // Its messages go to a file, but are shown where the watcher's go.
      if (color) setenv("FORCE_COLOR", "1", 1);
      dup2(fileno(log.get()), STDERR_FILENO);
      // Where there is no /proc, the program is found as it was started.
      execv("/proc/self/exe", argv.data());
      execvp(argv[0], argv.data());
      const char message[] = "folio: cannot start a build\n";
      (void)!write(STDERR_FILENO, message, sizeof message - 1);
      _exit(kExecFailed);
    }
    close(report[1]);
    if (pid < 0) {
      close(report[0]);
      fail("cannot start a build");
      return kExitFailure;
    }
    setpgid(pid, pid);
    fcntl(report[0], F_SETFL, O_NONBLOCK);

    std::string data;
    int status = 0;
    bool reaped = false;
    bool pipe_open = true;
    Clock::time_point kill_at = Clock::time_point::max();
    while (!reaped) {
      int timeout = -1;
      if (kill_at != Clock::time_point::max())
        timeout = static_cast<int>(std::max<long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(kill_at - Clock::now()).count()));
      const FileWatcher::Wake wake = watcher_->wait(false, pipe_open ? report[0] : -1, timeout);
      if (wake.failed) break;
      if (pipe_open && wake.ready) pipe_open = readReport(report[0], data);
      // SIGTERM: a build started in the background may ignore SIGINT.
      if (wake.stop && !stop_) {
        stop_ = true;
        kill(-pid, SIGTERM);
        kill_at = Clock::now() + kStopGrace;
      }
      if (kill_at != Clock::time_point::max() && Clock::now() >= kill_at) {
        kill(-pid, SIGKILL);
        kill_at = Clock::time_point::max();
      }
      if (waitpid(pid, &status, WNOHANG) == pid) reaped = true;
    }
    // The build has ended: what it wrote is in the pipe now.
    char buf[4096];
    for (ssize_t n; pipe_open && (n = read(report[0], buf, sizeof buf)) > 0;)
      data.append(buf, static_cast<size_t>(n));
    close(report[0]);
    messages = readAll(log.get());

    reported = !data.empty() && data.back() == kReportEnd;
    if (reported) {
      data.pop_back();
      for (size_t start = 0; start < data.size();) {
        size_t end = data.find('\0', start);
        if (end == std::string::npos) end = data.size();
        named.push_back(data.substr(start, end - start));
        start = end + 1;
      }
    }
    if (!reaped) return kExitFailure;
    return WIFEXITED(status) ? WEXITSTATUS(status) : kExitFailure;
  }

  // Appends what the build reported; false at the end of the report.
  static bool readReport(int fd, std::string& data) {
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      data.append(buf, static_cast<size_t>(n));
      return true;
    }
    return n < 0 && (errno == EAGAIN || errno == EINTR);
  }

  const Settings& settings_;
  std::unique_ptr<FileWatcher> watcher_;
  bool stop_ = false;
  bool opened_ = false;
};

}  // namespace

int run(const Settings& settings) {
  Watcher watcher(settings);
  return watcher.run();
}

namespace {

// The descriptor of the watcher's pipe, or -1 outside a watched build.
int reportFd() {
  const char* value = std::getenv(kReportFd);
  if (value == nullptr) return -1;
  char* end = nullptr;
  const long fd = std::strtol(value, &end, 10);
  if (end == value || *end != ':' || fd < 0 || fd > INT_MAX) return -1;
  const char* pid = end + 1;
  if (std::strtol(pid, &end, 10) != static_cast<long>(getppid()) || end == pid || *end != '\0')
    return -1;
  return static_cast<int>(fd);
}

}  // namespace

bool isWatchedBuild() { return reportFd() >= 0; }

void reportNamedFiles(const std::vector<std::string>& files) {
  const int fd = reportFd();
  unsetenv(kReportFd);
  if (fd < 0) return;
  std::string data;
  for (const std::string& f : files) {
    data.append(f);
    data.push_back('\0');
  }
  data.push_back(kReportEnd);
  for (size_t at = 0; at < data.size();) {
    const ssize_t n = write(fd, data.data() + at, data.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  // Programs the build starts do not hold the watcher's pipe open.
  close(fd);
}

}  // namespace Watch
