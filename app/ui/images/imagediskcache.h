#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>

namespace kelm {

// Fetched image bytes on disk, one file per key, bounded in total size: the least recently
// used files go first. Safe to use from worker threads.
class ImageDiskCache {
public:
    ImageDiskCache(QString folder, qint64 maxBytes);

    QString folder() const { return m_folder; }
    qint64 maxBytes() const;
    void setMaxBytes(qint64 maxBytes);

    // The stored bytes, or an empty array.
    QByteArray read(const QString &key);
    void write(const QString &key, const QByteArray &bytes);
    void clear();

    qint64 totalBytes();
    int count();

private:
    struct Entry {
        qint64 size = 0;
        qint64 lastUse = 0; // ms since the epoch
    };
    QString pathFor(const QString &key) const;
    void scanLocked();
    void trimLocked();

    const QString m_folder;
    mutable QMutex m_mutex;
    qint64 m_maxBytes;
    bool m_scanned = false;
    QHash<QString, Entry> m_entries; // by file name
    qint64 m_total = 0;
};

} // namespace kelm
