#include "core/box/filelockplatform.h"

#if !defined(_WIN32)

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kelm::filelock {

Attempt acquire(const std::filesystem::path &path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return {Outcome::OpenFailed, invalidHandle, std::strerror(errno)};
    // flock, not fcntl: fcntl locks belong to the process and vanish when any descriptor of
    // the file is closed, which would let a second open in this process break the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return {Outcome::Busy, invalidHandle, std::strerror(err)};
        return {Outcome::LockFailed, invalidHandle, std::strerror(err)};
    }
    return {Outcome::Locked, fd, {}};
}

void release(Handle handle)
{
    if (handle == invalidHandle)
        return;
    ::flock(int(handle), LOCK_UN);
    ::close(int(handle));
}

} // namespace kelm::filelock

#endif
