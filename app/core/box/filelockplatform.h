#pragma once

// The operating system's half of FileLock, free of Qt so that each platform's half builds and
// can be tested on its own: flock on POSIX systems, LockFileEx on Windows.

#include <cstdint>
#include <filesystem>
#include <string>

namespace kelm::filelock {

// A file descriptor on POSIX systems, a HANDLE on Windows.
using Handle = std::intptr_t;
inline constexpr Handle invalidHandle = -1;

enum class Outcome {
    Locked,
    Busy,       // another open file holds the lock, in this process or another
    OpenFailed, // the lock file can't be created or opened
    LockFailed, // the system refused the lock for another reason
};

struct Attempt {
    Outcome outcome = Outcome::OpenFailed;
    Handle handle = invalidHandle; // set when Locked
    std::string reason;            // the system's words, UTF-8, when it failed
};

// Creates the file if needed (owner-only where the system has modes) and takes an exclusive
// lock on it without waiting. The lock belongs to this open file: a second acquire of the same
// path fails, in this process too. The handle is not inherited by child processes.
Attempt acquire(const std::filesystem::path &path);

// Unlocks and closes; invalidHandle is ignored.
void release(Handle handle);

} // namespace kelm::filelock
