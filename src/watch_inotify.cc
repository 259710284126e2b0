// Linux: folders watched through inotify, signals read through a signalfd.

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "file_watch.h"

namespace Watch {

namespace {

// Folders are watched, not files: an editor that saves by renaming a new
// file over the old one replaces the inode a file watch would hold.
constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE |
                             IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

// Both descriptors are non-blocking and get drained once poll() reports them, so one wait() takes
// in a whole burst. Events nobody has read stay queued in the kernel, so a change made between two
// waits is still seen.
class InotifyWatcher final : public FileWatcher {
 public:
  ~InotifyWatcher() override {
    if (inotify_ >= 0) close(inotify_);
    if (signals_ >= 0) close(signals_);
    if (blocked_) sigprocmask(SIG_SETMASK, &original_mask_, nullptr);
  }

  bool setUp(std::string& what) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGCHLD);
    // Blocking comes first: an unblocked signal would be delivered the usual way instead of
    // staying pending for the signalfd.
    if (sigprocmask(SIG_BLOCK, &set, &original_mask_) != 0) {
      what = "cannot block signals";
      return false;
    }
    blocked_ = true;
    signals_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signals_ < 0) {
      what = "cannot receive signals";
      return false;
    }
    inotify_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotify_ < 0) {
      what = "cannot watch files";
      return false;
    }
    return true;
  }

  std::vector<int> watch(const std::vector<Interest>& interests) override {
    std::vector<int> errors(interests.size(), 0);
    std::map<int, std::vector<Interest>> by_wd;
    for (size_t i = 0; i < interests.size(); ++i) {
      // Two paths to one folder yield the same descriptor, so their names gather under one key.
      const int wd = inotify_add_watch(inotify_, interests[i].dir.c_str(), kEvents);
      if (wd < 0)
        errors[i] = errno;
      else
        by_wd[wd].push_back(interests[i]);
    }
    // Removal follows the adds: a folder wanted again keeps its watch and descriptor, so events
    // already queued for it still find their names.
    for (const auto& [wd, names] : interests_)
      if (by_wd.count(wd) == 0) inotify_rm_watch(inotify_, wd);
    interests_ = std::move(by_wd);
    return errors;
  }

  Wake wait(bool changes, int fd, int timeout_ms) override {
    Wake wake;
    // poll() skips a negative descriptor: without changes the folder events stay queued for a
    // later wait, and fd may be -1.
    struct pollfd fds[3] = {
        {changes ? inotify_ : -1, POLLIN, 0}, {signals_, POLLIN, 0}, {fd, POLLIN, 0}};
    const int ready = poll(fds, 3, timeout_ms);
    if (ready < 0) {
      wake.failed = errno != EINTR;
      return wake;
    }
    if (ready == 0) {
      wake.timed_out = true;
      return wake;
    }
    // The three results do not exclude each other. A SIGCHLD alone leaves stop false but still
    // ends the wait.
    if ((fds[1].revents & POLLIN) != 0) wake.stop = readSignals();
    if (fd >= 0 && (fds[2].revents & (POLLIN | POLLHUP)) != 0) wake.ready = true;
    if (changes && (fds[0].revents & POLLIN) != 0) wake.changed = readEvents();
    return wake;
  }

  // The signal mask survives fork() and exec(), so without this a child would start with SIGINT
  // and SIGTERM blocked.
  void restoreInChild() override { sigprocmask(SIG_SETMASK, &original_mask_, nullptr); }

 private:
  // Reads the pending events; true when one of them means a new build.
  bool readEvents() {
    alignas(struct inotify_event) char buf[16 * 1024];
    bool relevant = false;
    for (;;) {
      const ssize_t n = read(inotify_, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(buf + at);
        // Advances before the tests, as both continue statements rely on it. len counts the name
        // with its padding: a 16-byte header and a len of 16 move on by 32.
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
        // Events were lost or the folder itself went away, so there is no name to compare: taken
        // as a change.
        if ((event->mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
          relevant = true;
          continue;
        }
        const auto it = interests_.find(event->wd);
        // Late events of a removed watch have no entry, and a len of 0 means the folder itself,
        // not a name in it.
        if (it == interests_.end() || event->len == 0) continue;
        const std::string name = event->name;
        // With any_extension, "plot" matches "plot" and "plot.png" but not "plots.png".
        for (const Interest& interest : it->second)
          if (name == interest.name ||
              (interest.any_extension && name.rfind(interest.name + ".", 0) == 0))
            relevant = true;
      }
    }
    return relevant;
  }

  // The signals that arrived; true when one was an interrupt.
  bool readSignals() {
    bool stop = false;
    struct signalfd_siginfo info;
    // Ends when the emptied descriptor gives -1. SIGCHLD is read off too, or poll() would report
    // it again at once.
    while (read(signals_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
      if (info.ssi_signo == SIGINT || info.ssi_signo == SIGTERM) stop = true;
    return stop;
  }

  int inotify_ = -1;
  int signals_ = -1;
  sigset_t original_mask_{};
  bool blocked_ = false;
  std::map<int, std::vector<Interest>> interests_;  // by watch descriptor
};

}  // namespace

std::unique_ptr<FileWatcher> FileWatcher::create(std::string& what) {
  auto watcher = std::make_unique<InotifyWatcher>();
  if (!watcher->setUp(what)) {
    const int error = errno;  // the destructor may touch it
    watcher.reset();
    errno = error;
    return nullptr;
  }
  return watcher;
}

}  // namespace Watch
