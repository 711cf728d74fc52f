#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>

#include <list>

namespace kelm {

// The process-wide cache of decoded images (logos, posters): least recently used images
// leave first once either limit is passed.
class ImageCache {
public:
    static ImageCache &instance();

    void setLimits(int maxImages, qint64 maxBytes);
    int maxImages() const;
    qint64 maxBytes() const;

    QImage find(const QString &key);
    void insert(const QString &key, const QImage &image);
    void clear();

    int count() const;
    qint64 bytes() const;

private:
    struct Entry {
        QString key;
        QImage image;
    };
    void evict();

    mutable QMutex m_mutex;
    std::list<Entry> m_lru; // front = most recently used
    QHash<QString, std::list<Entry>::iterator> m_index;
    int m_maxImages = 1000;
    qint64 m_maxBytes = 100ll << 20;
    qint64 m_bytes = 0;
};

} // namespace kelm
