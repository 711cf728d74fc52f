#pragma once

#include "core/result.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>

class QNetworkAccessManager;

namespace kelm {

class ImageDiskCache;
struct HttpResponse;

// Loads the images of tiles, posters and logos: from the process-wide memory cache of
// decoded images, else from the disk cache of fetched bytes, else over HTTP (then both
// caches are filled). Decoding and disk work run on worker threads; the UI thread only
// waits. Lives on the UI thread for the whole process.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultCacheWidth = 300;
    static constexpr qint64 defaultDiskBytes = 200ll << 20;

    static ImageLoader &instance();

    // The memory cache key of an address decoded at a width.
    static QString cacheKey(const QString &source, int cacheWidth);

    // Only the memory cache: lets an item show a known image in its first frame.
    QImage cached(const QString &source, int cacheWidth) const;

    // The image decoded at most cacheWidth wide. Accepts http(s) addresses, file URLs and
    // local paths. Concurrent loads of one address and width share one fetch.
    QCoro::Task<Result<QImage>> load(QString source, int cacheWidth);

    // Where fetched bytes are kept; by default the cache folder's "images".
    void setDiskCacheFolder(const QString &folder, qint64 maxBytes = defaultDiskBytes);
    std::shared_ptr<ImageDiskCache> diskCache() const { return m_disk; }

private:
    explicit ImageLoader(QObject *parent);

    struct Outcome {
        QImage image;
        QString error;
    };
    QCoro::Task<Outcome> fetch(QString source, int cacheWidth, QString key);
    // The worker-thread steps.
    static Outcome readLocal(const QString &path, int cacheWidth);
    static Outcome readDisk(const std::shared_ptr<ImageDiskCache> &disk, const QString &key, int cacheWidth);
    static Outcome decodeFetched(const QByteArray &body, const std::shared_ptr<ImageDiskCache> &disk,
                                 const QString &key, int cacheWidth);
    static QString failureOf(const Result<HttpResponse> &response, const QString &source);

    QNetworkAccessManager *m_client;
    std::shared_ptr<ImageDiskCache> m_disk;
    QHash<QString, QFuture<Outcome>> m_inFlight;
};

} // namespace kelm
