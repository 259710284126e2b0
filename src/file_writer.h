#pragma once
// Output files that are whole or not there: the document and its database.

#include <functional>
#include <iosfwd>
#include <string>

/// Writes path through a temporary file in the same folder that is renamed over
/// it, so a failed write never leaves a damaged file and an earlier one survives;
/// a file that already holds the same bytes is left untouched.
/// write fills the stream; on failure err says why.
bool writeFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write,
                         std::string& err);
