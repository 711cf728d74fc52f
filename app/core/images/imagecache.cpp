/*
 * Keeps images in a list ordered by last use, with a hash from key to list node so that a look-up
 * needs no walk. Storing an image or changing the limits ends in evict, which drops nodes from the
 * back. One mutex guards the list, the index and the byte total, which must change together.
 */
#include "core/images/imagecache.h"

namespace kelm {

ImageCache &ImageCache::instance()
{
    static ImageCache cache;
    return cache;
}

void ImageCache::setLimits(int maxImages, qint64 maxBytes)
{
    QMutexLocker lock(&m_mutex);
    m_maxImages = maxImages;
    m_maxBytes = maxBytes;
    evict();
}

int ImageCache::maxImages() const
{
    QMutexLocker lock(&m_mutex);
    return m_maxImages;
}

qint64 ImageCache::maxBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_maxBytes;
}

QImage ImageCache::find(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_index.find(key);
    if (it == m_index.end())
        return {};
    // Splicing relinks the node without copying it, so the iterator held in m_index stays valid.
    m_lru.splice(m_lru.begin(), m_lru, it.value());
    return it.value()->image;
}

void ImageCache::insert(const QString &key, const QImage &image)
{
    QMutexLocker lock(&m_mutex);
    if (auto it = m_index.find(key); it != m_index.end()) {
        // The replaced image's bytes leave the total first, or the key would count twice.
        m_bytes -= it.value()->image.sizeInBytes();
        m_lru.erase(it.value());
        m_index.erase(it);
    }
    m_lru.push_front({key, image});
    m_index.insert(key, m_lru.begin());
    m_bytes += image.sizeInBytes();
    evict();
}

void ImageCache::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lru.clear();
    m_index.clear();
    m_bytes = 0;
}

int ImageCache::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_lru.size());
}

qint64 ImageCache::bytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_bytes;
}

// The caller holds m_mutex, which is not recursive, so this must not lock. An image larger than
// m_maxBytes empties the cache, itself included.
void ImageCache::evict()
{
    while (!m_lru.empty() && (int(m_lru.size()) > m_maxImages || m_bytes > m_maxBytes)) {
        const Entry &last = m_lru.back();
        m_bytes -= last.image.sizeInBytes();
        // The key is a reference into the node, so the index entry goes before the node does.
        m_index.remove(last.key);
        m_lru.pop_back();
    }
}

} // namespace kelm
