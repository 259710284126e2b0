#pragma once
// What the watch loop needs from the system: names in folders to watch, and
// SIGINT, SIGTERM and SIGCHLD as events rather than interruptions. One
// implementation is compiled in, picked by FOLIO_WATCH at configure time:
// inotify and signalfd on Linux, stat() polling and a self-pipe elsewhere.

#include <memory>
#include <string>
#include <vector>

namespace Watch {

/// A name in a folder whose change means a new build.
struct Interest {
  std::string dir;
  std::string name;
  bool any_extension = false;  ///< an image named without extension: NAME.png counts too
  bool operator==(const Interest&) const = default;
};

class FileWatcher {
 public:
  /// What ended a wait; none set when a signal only woke it.
  struct Wake {
    bool changed = false;    ///< a watched name changed
    bool stop = false;       ///< SIGINT or SIGTERM arrived
    bool ready = false;      ///< the descriptor given can be read (or was closed)
    bool timed_out = false;  ///< the time given passed
    bool failed = false;     ///< the wait itself failed; errno says why
  };

  /// Takes the three signals over until destroyed; nullptr, with errno and
  /// `what` for the message, when it cannot.
  static std::unique_ptr<FileWatcher> create(std::string& what);
  virtual ~FileWatcher() = default;

  /// Watches exactly these names from now on. A change to a name watched
  /// before still counts if it came before the call. Returns, for each
  /// interest, 0 or the errno of why its folder cannot be watched.
  virtual std::vector<int> watch(const std::vector<Interest>& interests) = 0;

  /// Blocks until a watched name changed (only if `changes`), a signal
  /// came, `fd` (unless -1) can be read, or `timeout_ms` (-1: none) passed.
  virtual Wake wait(bool changes, int fd, int timeout_ms) = 0;

  /// In a forked child before exec: the signal handling the program had.
  virtual void restoreInChild() = 0;
};

}  // namespace Watch
