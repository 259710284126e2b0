#pragma once
// What the program promises outside: its exit statuses and the mode of the
// folders it makes.

#include <sys/types.h>

/// A source, file or typesetting error; the message says which.
constexpr int kExitFailure = 1;
/// No source given.
constexpr int kExitUsage = 2;
constexpr int kExitNoMemory = 2;

/// The output folders are the user's own.
constexpr mode_t kFolderMode = 0700;
