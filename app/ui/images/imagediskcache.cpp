/*
 * Stores byte arrays as files named by a hash of their key and deletes the oldest-used ones once
 * their total size passes a bound. An in-memory index of sizes and last uses, with a running
 * total, mirrors the folder; it is filled by one folder scan on first need. Reads refresh an
 * entry's last use, writes update the total and then trim. One mutex guards the index, the total
 * and the bound, and is held during the file work too.
 */
#include "ui/images/imagediskcache.h"

#include "ui/logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <vector>

namespace kelm {

namespace {
const QString kSuffix = QStringLiteral(".img");
}

ImageDiskCache::ImageDiskCache(QString folder, qint64 maxBytes)
    : m_folder(std::move(folder)), m_maxBytes(maxBytes)
{
}

qint64 ImageDiskCache::maxBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_maxBytes;
}

// Lowering the bound deletes files at once. The scan comes first because trimming works from the
// index alone.
void ImageDiskCache::setMaxBytes(qint64 maxBytes)
{
    QMutexLocker lock(&m_mutex);
    m_maxBytes = maxBytes;
    scanLocked();
    trimLocked();
}

QString ImageDiskCache::pathFor(const QString &key) const
{
    // Addresses make poor file names (length, '?', secrets in query strings): hash them.
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    return m_folder + QLatin1Char('/') + QString::fromLatin1(hash) + kSuffix;
}

// A missing or unopenable file gives an empty array, which write never stores, so empty can stand
// for a miss.
QByteArray ImageDiskCache::read(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    // Must precede any change to the index: the scan adds each file it finds to m_total, so an
    // entry recorded earlier would be counted twice.
    scanLocked();
    const QString path = pathFor(key);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const QString name = QFileInfo(path).fileName();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    auto it = m_entries.find(name);
    // The file came into the folder after the scan, so it joins the index and the total now.
    if (it == m_entries.end()) {
        m_entries.insert(name, {bytes.size(), now});
        m_total += bytes.size();
    } else {
        it->lastUse = now;
    }
    // The file's time carries the use over to the next run.
    file.setFileTime(QDateTime::fromMSecsSinceEpoch(now), QFileDevice::FileModificationTime);
    return bytes;
}

// Failures are logged and otherwise silent; the caller simply misses on the next read.
void ImageDiskCache::write(const QString &key, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    QMutexLocker lock(&m_mutex);
    scanLocked();
    if (!QDir().mkpath(m_folder)) {
        qCWarning(lcUi) << "⚠️ Cache d'images: dossier impossible à créer" << m_folder;
        return;
    }
    const QString path = pathFor(key);
    // Written aside and renamed, so a reader never sees half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcUi) << "⚠️ Cache d'images: écriture impossible" << path;
        return;
    }
    const QString name = QFileInfo(path).fileName();
    // A replaced file gives its old size back first: 40 kB overwritten by 55 kB raises the total
    // by 15 kB.
    if (auto it = m_entries.find(name); it != m_entries.end())
        m_total -= it->size;
    m_entries.insert(name, {bytes.size(), QDateTime::currentMSecsSinceEpoch()});
    m_total += bytes.size();
    trimLocked();
}

void ImageDiskCache::clear()
{
    QMutexLocker lock(&m_mutex);
    QDirIterator it(m_folder, {QLatin1Char('*') + kSuffix}, QDir::Files);
    while (it.hasNext())
        QFile::remove(it.next());
    m_entries.clear();
    m_total = 0;
    // The index was just reset to match the cleared folder, so the next call need not scan it.
    m_scanned = true;
}

qint64 ImageDiskCache::totalBytes()
{
    QMutexLocker lock(&m_mutex);
    scanLocked();
    return m_total;
}

int ImageDiskCache::count()
{
    QMutexLocker lock(&m_mutex);
    scanLocked();
    return int(m_entries.size());
}

// Like trimLocked, expects the caller to hold m_mutex, which is not recursive and so cannot be
// locked again here. File modification times stand in for the last uses of earlier runs.
void ImageDiskCache::scanLocked()
{
    if (m_scanned)
        return;
    m_scanned = true;
    QDirIterator it(m_folder, {QLatin1Char('*') + kSuffix}, QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        m_entries.insert(info.fileName(), {info.size(), info.lastModified().toMSecsSinceEpoch()});
        m_total += info.size();
    }
}

void ImageDiskCache::trimLocked()
{
    if (m_total <= m_maxBytes)
        return;
    // Trim well below the bound so that a full cache is not rescanned on every write.
    const qint64 target = m_maxBytes - m_maxBytes / 10;
    // Pairs sort by time first, then by name. With a bound of 200 MB, deletion starts above 200 MB
    // and stops at 180 MB or less.
    std::vector<std::pair<qint64, QString>> byAge;
    byAge.reserve(m_entries.size());
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        byAge.emplace_back(it->lastUse, it.key());
    std::sort(byAge.begin(), byAge.end());
    for (const auto &[lastUse, name] : byAge) {
        if (m_total <= target)
            break;
        QFile::remove(m_folder + QLatin1Char('/') + name);
        // The size must be read before the entry is removed on the next line.
        m_total -= m_entries.value(name).size;
        m_entries.remove(name);
    }
}

} // namespace kelm
