/*
 * Implements BoxFile over one unbuffered QFile. readAll prefers to hand out a view of the mapped
 * file and falls back to an ordinary read; that view lives until endRead, close or the next
 * readAll. Positioned reads and writes seek first, so they share a single file position. Qt
 * failures go through one helper that builds the message and clears the file's error state.
 */
#include "core/box/boxfile.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kelm {

namespace {

class PlatformBoxFile final : public BoxFile {
public:
    Result<void> open(const QString &path, bool truncate) override
    {
        m_file.close();
        m_file.setFileName(path);
        // Unbuffered, so written bytes reach the system at once and sync has no Qt buffer to flush
        // first.
        QIODevice::OpenMode mode = QIODevice::ReadWrite | QIODevice::Unbuffered;
        if (truncate)
            mode |= QIODevice::Truncate;
        // Box files hold account passwords in the clear: owner-only from the first byte.
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (!m_file.open(mode, ownerOnly))
            return failure(QStringLiteral("open"));
        // A file from an older version or a restored copy may be wider open.
        if ((m_file.permissions() & ~(ownerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0)
            m_file.setPermissions(ownerOnly);
        return {};
    }

    Result<qint64> size() override { return m_file.size(); }

    Result<QByteArray> readAll() override
    {
        // Mapped rather than read: a catalogue box is tens of megabytes, and copying it into a
        // fresh buffer paid a page fault per 4 KiB on top of the copy.
        endRead();
        const qint64 size = m_file.size();
        // An empty file can't be mapped; it takes the read path below and gives an empty array.
        if (size > 0) {
            if (uchar *mapped = m_file.map(0, size)) {
                m_mapped = mapped;
                // fromRawData copies nothing: the array, and shallow copies of it, point into the
                // mapping and must not be used after endRead.
                return QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), qsizetype(size));
            }
            // Otherwise the error check after the fallback read would take the failed mapping for
            // a failed read.
            m_file.unsetError(); // not mappable here: read it instead
        }
        if (!m_file.seek(0))
            return failure(QStringLiteral("seek"));
        QByteArray data = m_file.readAll();
        // readAll returns whatever it got even on failure, so only the error state tells a short
        // read from a whole one.
        if (m_file.error() != QFileDevice::NoError)
            return failure(QStringLiteral("read"));
        return data;
    }

    void endRead() override
    {
        if (m_mapped) {
            m_file.unmap(m_mapped);
            m_mapped = nullptr;
        }
    }

    Result<qint64> readAt(qint64 offset, char *buffer, qint64 size) override
    {
        if (!m_file.seek(offset))
            return failure(QStringLiteral("seek"));
        const qint64 n = m_file.read(buffer, size);
        if (n < 0)
            return failure(QStringLiteral("read"));
        // May be less than size near the end of the file, and 0 at the end; neither is an error.
        return n;
    }

    Result<void> writeAt(qint64 offset, const char *data, qint64 size) override
    {
        if (!m_file.seek(offset))
            return failure(QStringLiteral("seek"));
        // One write may accept only part: if 60 of 100 bytes go out, the next round starts at data
        // + 60 with 40 left. Treating 0 as failure keeps the loop from spinning.
        while (size > 0) {
            const qint64 n = m_file.write(data, size);
            if (n <= 0)
                return failure(QStringLiteral("write"));
            data += n;
            size -= n;
        }
        return {};
    }

    Result<void> truncate(qint64 size) override
    {
        if (!m_file.resize(size))
            return failure(QStringLiteral("truncate"));
        return {};
    }

    Result<void> sync() override
    {
#ifdef Q_OS_WIN
        const bool synced = ::_commit(m_file.handle()) == 0;
#else
        const bool synced = ::fsync(m_file.handle()) == 0;
#endif
        // The system call bypasses QFile, whose errorString would not describe this failure.
        if (!synced)
            return makeError(QStringLiteral("Cannot sync %1.").arg(m_file.fileName()));
        return {};
    }

    void close() override
    {
        endRead();
        m_file.close();
    }

private:
    Error failure(const QString &what)
    {
        Error e = makeError(QStringLiteral("Cannot %1 %2: %3").arg(what, m_file.fileName(), m_file.errorString()));
        // Cleared only after the message is built, since errorString is reset with it.
        m_file.unsetError();
        return e;
    }

    QFile m_file;
    uchar *m_mapped = nullptr;
};

} // namespace

std::unique_ptr<BoxFile> createPlatformBoxFile()
{
    return std::make_unique<PlatformBoxFile>();
}

} // namespace kelm
