#pragma once

#include "core/http/httpprofile.h"
#include "core/result.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPromise>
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
    //
    // Network fetches run a few at a time, the most recently asked first, so that after a
    // fast scroll the tiles on screen load before those scrolled past. A load given an
    // interest is wanted while the interest lives: a fetch that nobody wants any more by the
    // time its turn comes is dropped unfetched. Without an interest a load is wanted until
    // it ends.
    QCoro::Task<Result<QImage>> load(QString source, int cacheWidth,
                                     std::weak_ptr<const void> interest = {});

    static constexpr int defaultMaxFetches = 8;
    // A failed address is not asked again for this long (dead logo hosts are common, and a
    // grid would otherwise retry them on every scroll).
    static constexpr qint64 failureMemoryMs = 2 * 60 * 1000;
    void setMaxConcurrentFetches(int count);
    // The fetches' time-outs and body bound: the Images profile's; tests shorten them.
    void setHttpOptions(HttpOptions options) { m_httpOptions = std::move(options); }

    // Where fetched bytes are kept; by default the cache folder's "images".
    void setDiskCacheFolder(const QString &folder, qint64 maxBytes = defaultDiskBytes);
    std::shared_ptr<ImageDiskCache> diskCache() const { return m_disk; }

private:
    explicit ImageLoader(QObject *parent);

    struct Outcome {
        QImage image;
        QString error;
        bool abandoned = false; // nobody wanted it when its turn came
        bool remember = false;  // a failure of the address itself, not of this process
    };
    QCoro::Task<Outcome> fetch(QString source, int cacheWidth, QString key, quint64 order);

    // Turns for network fetches; the future says whether the fetch is still wanted.
    QFuture<bool> acquireFetchTurn(const QString &key, quint64 order);
    void releaseFetchTurn();
    bool stillWanted(const QString &key);
    // The worker-thread steps.
    static Outcome readLocal(const QString &path, int cacheWidth);
    static Outcome readDisk(const std::shared_ptr<ImageDiskCache> &disk, const QString &key, int cacheWidth);
    static Outcome decodeFetched(const QByteArray &body, const std::shared_ptr<ImageDiskCache> &disk,
                                 const QString &key, int cacheWidth);
    static QString failureOf(const Result<HttpResponse> &response, const QString &source);

    QNetworkAccessManager *m_client;
    HttpOptions m_httpOptions = httpProfileOptions(HttpProfile::Images);
    std::shared_ptr<ImageDiskCache> m_disk;
    QHash<QString, QFuture<Outcome>> m_inFlight;

    struct TurnWaiter {
        QString key;
        quint64 order;
        std::shared_ptr<QPromise<bool>> promise;
    };
    QList<TurnWaiter> m_waitingTurns;
    int m_activeFetches = 0;
    int m_maxFetches = defaultMaxFetches;
    quint64 m_nextOrder = 0;
    QHash<QString, QList<std::weak_ptr<const void>>> m_interest;
    QHash<QString, std::pair<qint64, QString>> m_recentFailures; // key -> (until, error)
};

} // namespace kelm
