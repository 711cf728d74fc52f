/*
 * Wraps a platform lock handle in a move-only owner and turns failed attempts into error texts.
 * acquire() hands the handle to a FileLock, which keeps it until release(), destruction or a move.
 */
#include "core/box/filelock.h"

#include "core/box/filelockplatform.h"

#include <QFile>

namespace kelm {

namespace {

std::filesystem::path nativePath(const QString &path)
{
#if defined(Q_OS_WIN)
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    if (this != &other) {
        // The lock held so far is given up first, or its handle would be lost.
        release();
        m_handle = other.m_handle;
        // Leaves one owner, so the handle isn't released twice.
        other.m_handle = filelock::invalidHandle;
    }
    return *this;
}

Result<FileLock> FileLock::acquire(const QString &path)
{
    const filelock::Attempt attempt = filelock::acquire(nativePath(path));
    const QString reason = QString::fromStdString(attempt.reason);
    switch (attempt.outcome) {
    case filelock::Outcome::Locked:
        return FileLock(attempt.handle);
    case filelock::Outcome::Busy:
        return makeError(QStringLiteral("The box is already open in another process (lock file %1 is held).").arg(path));
    case filelock::Outcome::OpenFailed:
        return makeError(QStringLiteral("Cannot open lock file %1: %2").arg(path, reason));
    case filelock::Outcome::LockFailed:
        break;
    }
    return makeError(QStringLiteral("Cannot lock %1: %2").arg(path, reason));
}

void FileLock::release()
{
    filelock::release(m_handle);
    // Makes a repeated call harmless, such as the destructor's after an explicit release().
    m_handle = filelock::invalidHandle;
}

} // namespace kelm
