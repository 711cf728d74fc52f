#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace kelm {

// One box or compaction file as the store uses it: whole reads at open, positioned writes
// at the end, truncation. Behind an interface so tests can make the disk fail.
class BoxFile {
public:
    virtual ~BoxFile() = default;
    // Opens for reading and writing; a missing file is created, readable by the owner only.
    // With truncate set the file is emptied.
    virtual Result<void> open(const QString &path, bool truncate) = 0;
    virtual Result<qint64> size() = 0;
    // The whole file. It may be a view of the file mapped into memory (no copy): it stays valid
    // until endRead(), which must come before the file is truncated or written.
    virtual Result<QByteArray> readAll() = 0;
    virtual void endRead() {}
    // Reads up to size bytes at offset; returns how many were read (0 at the end).
    virtual Result<qint64> readAt(qint64 offset, char *buffer, qint64 size) = 0;
    // Writes all bytes at offset or fails; a failure may leave part of them written.
    virtual Result<void> writeAt(qint64 offset, const char *data, qint64 size) = 0;
    virtual Result<void> truncate(qint64 size) = 0;
    // Makes what was written survive a power cut (before a rename builds on it).
    virtual Result<void> sync() { return {}; }
    virtual void close() = 0;
};

using BoxFileFactory = std::function<std::unique_ptr<BoxFile>()>;

// The file of the platform.
std::unique_ptr<BoxFile> createPlatformBoxFile();

} // namespace kelm
