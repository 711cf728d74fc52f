#pragma once

#include "core/box/filelockplatform.h"
#include "core/result.h"

#include <QString>

namespace kelm {

// An exclusive, non-blocking lock held on a lock file for as long as a box is open.
// The lock belongs to the open file, so a second open of the same box fails in another
// process and in this one alike.
class FileLock {
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(FileLock &&other) noexcept : m_handle(other.m_handle) { other.m_handle = filelock::invalidHandle; }
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Creates or empties the file (owner-only) and takes the lock without waiting.
    static Result<FileLock> acquire(const QString &path);
    bool isHeld() const { return m_handle != filelock::invalidHandle; }
    void release();

private:
    explicit FileLock(filelock::Handle handle) : m_handle(handle) {}
    filelock::Handle m_handle = filelock::invalidHandle;
};

} // namespace kelm
