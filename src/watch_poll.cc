// Anywhere POSIX: the watched names are looked at with stat() every 250 ms,
// and a signal handler writes each signal into a pipe the waits poll.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <map>
#include <utility>

#include "file_watch.h"

namespace Watch {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kInterval = std::chrono::milliseconds(250);
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGCHLD};

// The pipe's write end, for the handler.
volatile sig_atomic_t signal_pipe = -1;

extern "C" void onSignal(int signo) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signo);
  (void)!write(signal_pipe, &byte, 1);
  errno = saved;
}

// The nanoseconds of a time stamp, where struct stat has them under one of
// their two usual names; same-second edits of the same size rely on them.
template <typename Stat>
long long nanoseconds(const Stat& st, bool change) {
  if constexpr (requires { st.st_mtim.tv_nsec; })
    return change ? st.st_ctim.tv_nsec : st.st_mtim.tv_nsec;
  else if constexpr (requires { st.st_mtimespec.tv_nsec; })
    return change ? st.st_ctimespec.tv_nsec : st.st_mtimespec.tv_nsec;
  else
    return 0;
}

// What stat() says of a path, all zero when there is nothing there.
struct State {
  long long dev = 0, ino = 0, mode = 0, size = 0;
  long long mtime = 0, mtime_ns = 0, ctime = 0, ctime_ns = 0;
  bool operator==(const State&) const = default;
};

State stateOf(const std::string& path) {
  struct stat st;
  State s;
  if (stat(path.c_str(), &st) != 0) return s;
  s.dev = static_cast<long long>(st.st_dev);
  s.ino = static_cast<long long>(st.st_ino);
  s.mode = static_cast<long long>(st.st_mode);
  s.size = static_cast<long long>(st.st_size);
  s.mtime = static_cast<long long>(st.st_mtime);
  s.mtime_ns = nanoseconds(st, false);
  s.ctime = static_cast<long long>(st.st_ctime);
  s.ctime_ns = nanoseconds(st, true);
  return s;
}

std::string join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// What one interest looked like: its folder (by identity only, since any
// entry changes a folder's time) and the entries that match it.
struct Seen {
  long long dev = 0, ino = 0;
  std::vector<std::pair<std::string, State>> entries;
  bool operator==(const Seen&) const = default;
};

// One look at the watched names, each folder listed at most once.
class Look {
 public:
  // 0, or the errno of why the interest's folder cannot be looked at.
  int at(const Interest& interest, Seen& seen) {
    seen = Seen{};
    struct stat st;
    if (stat(interest.dir.c_str(), &st) != 0) return errno;
    seen.dev = static_cast<long long>(st.st_dev);
    seen.ino = static_cast<long long>(st.st_ino);
    if (!interest.any_extension) {
      seen.entries.emplace_back(interest.name, stateOf(join(interest.dir, interest.name)));
      return 0;
    }
    const Listing& listing = list(interest.dir);
    if (listing.error != 0) return listing.error;
    const std::string prefix = interest.name + ".";
    for (const std::string& name : listing.names)
      if (name == interest.name || name.rfind(prefix, 0) == 0)
        seen.entries.emplace_back(name, stateOf(join(interest.dir, name)));
    return 0;
  }

 private:
  struct Listing {
    int error = 0;
    std::vector<std::string> names;  // sorted, so that a look compares equal
  };

  const Listing& list(const std::string& dir) {
    const auto found = listings_.find(dir);
    if (found != listings_.end()) return found->second;
    Listing& listing = listings_[dir];
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
      listing.error = errno;
      return listing;
    }
    while (const struct dirent* entry = readdir(d)) listing.names.emplace_back(entry->d_name);
    closedir(d);
    std::sort(listing.names.begin(), listing.names.end());
    return listing;
  }

  std::map<std::string, Listing> listings_;
};

class PollWatcher final : public FileWatcher {
 public:
  ~PollWatcher() override {
    for (size_t i = 0; i < installed_; ++i) sigaction(kSignals[i], &original_actions_[i], nullptr);
    if (unblocked_) sigprocmask(SIG_SETMASK, &original_mask_, nullptr);
    signal_pipe = -1;
    for (const int fd : pipe_)
      if (fd >= 0) close(fd);
  }

  bool setUp(std::string& what) {
    if (pipe(pipe_) != 0) {
      pipe_[0] = pipe_[1] = -1;
      what = "cannot receive signals";
      return false;
    }
    for (const int fd : pipe_) {
      if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 || fcntl(fd, F_SETFL, O_NONBLOCK) != 0) {
        what = "cannot receive signals";
        return false;
      }
    }
    signal_pipe = pipe_[1];
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (const int signo : kSignals) {
      action.sa_flags = SA_RESTART | (signo == SIGCHLD ? SA_NOCLDSTOP : 0);
      if (sigaction(signo, &action, &original_actions_[installed_]) != 0) {
        what = "cannot receive signals";
        return false;
      }
      ++installed_;
    }
    // A mask inherited from the caller must not hold them back.
    sigset_t set;
    sigemptyset(&set);
    for (const int signo : kSignals) sigaddset(&set, signo);
    if (sigprocmask(SIG_UNBLOCK, &set, &original_mask_) != 0) {
      what = "cannot receive signals";
      return false;
    }
    unblocked_ = true;
    return true;
  }

  std::vector<int> watch(const std::vector<Interest>& interests) override {
    std::vector<int> errors(interests.size(), 0);
    std::vector<std::pair<Interest, Seen>> watched;
    Look look;
    for (size_t i = 0; i < interests.size(); ++i) {
      const Interest& interest = interests[i];
      Seen now;
      errors[i] = look.at(interest, now);
      if (errors[i] != 0) continue;
      const auto same = [&](const auto& w) { return w.first == interest; };
      if (std::any_of(watched.begin(), watched.end(), same)) continue;
      // A name watched before keeps what it looked like then: a change made
      // during the build is seen at the next look.
      const auto before = std::find_if(watched_.begin(), watched_.end(), same);
      watched.emplace_back(interest, before != watched_.end() ? before->second : now);
    }
    watched_ = std::move(watched);
    next_look_ = Clock::now() + kInterval;
    return errors;
  }

  Wake wait(bool changes, int fd, int timeout_ms) override {
    Wake wake;
    using std::chrono::milliseconds;
    const Clock::time_point deadline =
        timeout_ms < 0 ? Clock::time_point::max() : Clock::now() + milliseconds(timeout_ms);
    for (;;) {
      const Clock::time_point until = changes ? std::min(deadline, next_look_) : deadline;
      int slice = -1;
      if (until != Clock::time_point::max()) {
        const auto left = std::chrono::ceil<milliseconds>(until - Clock::now()).count();
        slice = static_cast<int>(std::max<long long>(0, left));
      }
      struct pollfd fds[2] = {{pipe_[0], POLLIN, 0}, {fd, POLLIN, 0}};
      const int ready = poll(fds, 2, slice);
      if (ready < 0 && errno != EINTR) {
        wake.failed = true;
        return wake;
      }
      // The handler may have written while poll was not looking.
      if (readSignals(wake.stop)) return wake;
      if (ready > 0 && fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP)) != 0) {
        wake.ready = true;
        return wake;
      }
      const Clock::time_point now = Clock::now();
      if (changes && now >= next_look_) {
        next_look_ = now + kInterval;
        if (lookAgain()) {
          wake.changed = true;
          return wake;
        }
      }
      if (now >= deadline) {
        wake.timed_out = true;
        return wake;
      }
    }
  }

  void restoreInChild() override {
    for (size_t i = 0; i < installed_; ++i) sigaction(kSignals[i], &original_actions_[i], nullptr);
    sigprocmask(SIG_SETMASK, &original_mask_, nullptr);
  }

 private:
  // Empties the pipe; true when a signal came, stop when one was an interrupt.
  bool readSignals(bool& stop) {
    bool any = false;
    unsigned char buf[64];
    for (ssize_t n; (n = read(pipe_[0], buf, sizeof buf)) > 0;) {
      any = true;
      for (ssize_t i = 0; i < n; ++i)
        if (buf[i] == SIGINT || buf[i] == SIGTERM) stop = true;
    }
    return any;
  }

  // True when a watched name looks different from the last look.
  bool lookAgain() {
    bool changed = false;
    Look look;
    for (auto& [interest, seen] : watched_) {
      Seen now;
      look.at(interest, now);
      if (now == seen) continue;
      seen = std::move(now);
      changed = true;
    }
    return changed;
  }

  int pipe_[2] = {-1, -1};
  struct sigaction original_actions_[std::size(kSignals)] {};
  size_t installed_ = 0;
  sigset_t original_mask_{};
  bool unblocked_ = false;
  std::vector<std::pair<Interest, Seen>> watched_;
  Clock::time_point next_look_ = Clock::now() + kInterval;
};

}  // namespace

std::unique_ptr<FileWatcher> FileWatcher::create(std::string& what) {
  auto watcher = std::make_unique<PollWatcher>();
  if (!watcher->setUp(what)) {
    const int error = errno;  // the destructor may touch it
    watcher.reset();
    errno = error;
    return nullptr;
  }
  return watcher;
}

}  // namespace Watch
