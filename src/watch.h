#pragma once
// "folio SOURCE --watch": build, then build again whenever the source or an
// image or CSV file it names changes. Each build runs in a fresh process of
// this program, so a watched build is the same as a run by hand.

#include <string>
#include <vector>

namespace Watch {

/// What the watcher needs to know about the builds it starts.
struct Settings {
  std::string source;             ///< the source path as given
  std::vector<std::string> args;  ///< one build's arguments (without --watch), the program first
  std::string product;            ///< the file a good build writes, for the status line
  bool open = false;              ///< open the product in the desktop's viewer once
};

/// Builds, waits for a change (see file_watch.h), builds again, until SIGINT or
/// SIGTERM; prints one status line per build on standard error. Returns the
/// exit status: 0 when a signal ended it, 1 when the source's folder cannot
/// be watched.
int run(const Settings& settings);

/// True in a build that a watcher started.
bool isWatchedBuild();

/// In a watched build, tells the watcher which files the document names
/// (paths relative to the working directory); call it once, after parsing.
void reportNamedFiles(const std::vector<std::string>& files);

}  // namespace Watch
