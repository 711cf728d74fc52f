#include "core/box/filelock.h"

#include <QtGlobal>

// The POSIX side of the lock; a Windows build provides its own filelock_win.cpp
// (LockFileEx on the lock file) behind the same three functions.
#if defined(Q_OS_UNIX)

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kelm {

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_handle = other.m_handle;
        other.m_handle = -1;
    }
    return *this;
}

Result<FileLock> FileLock::acquire(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return makeError(QStringLiteral("Cannot open lock file %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    // flock, not fcntl: fcntl locks belong to the process and vanish when any descriptor of
    // the file is closed, which would let a second open in this process break the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return makeError(QStringLiteral("The box is already open in another process (lock file %1 is held).").arg(path));
        return makeError(QStringLiteral("Cannot lock %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err))));
    }
    return FileLock(fd);
}

void FileLock::release()
{
    if (m_handle >= 0) {
        ::flock(m_handle, LOCK_UN);
        ::close(m_handle);
        m_handle = -1;
    }
}

} // namespace kelm

#endif // Q_OS_UNIX
