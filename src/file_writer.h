#pragma once
// Output files that are whole or not there: the document and its database;
// and reading a file whole.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

/// Writes path through a temporary file in the same folder that is renamed over
/// it, so a failed write never leaves a damaged file and an earlier one survives;
/// a file that already holds the same bytes is left untouched.
/// write fills the stream; on failure err says why.
bool writeFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write,
                         std::string& err);

/// Takes the lock of a folder's builds, the file at path (made when missing),
/// and keeps it until this process and the programs it starts have ended;
/// calls waiting once when another process holds it, then waits. Returns
/// false, with err, when the lock cannot be taken.
bool lockBuilds(const std::string& path, const std::function<void()>& waiting, std::string& err);

/// Removes the temporary files ("NAME.tmp.PID") that a killed run left in
/// folder: only those whose process is gone.
void removeStaleTemporaries(const std::string& folder);

/// The whole file at path into text; false when it cannot be opened.
bool readWholeFile(const std::string& path, std::string& text);

/// The program's path through PATH, or "" when it is not there.
std::string findProgram(const std::string& name);

/// Runs args[0] (looked up through PATH when search is set) with its
/// arguments, its standard streams on /dev/null; in_child runs in the child
/// before the program starts (a folder to change to, a confinement: false
/// stops it). Returns the wait status, or -1 when it could not be started
/// or waited for.
int runQuietly(const std::vector<std::string>& args, bool search,
               const std::function<bool()>& in_child);
