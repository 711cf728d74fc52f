/*
 * Loads images by address, trying memory, then disk, then the network, and shares one running
 * fetch between loads of the same address and width. load keeps the books on failures, interests
 * and fetches in flight, while fetch does the work for one key and sends blocking steps to worker
 * threads. Network requests wait for a turn, given to the newest request that is still wanted. The
 * bookkeeping has no lock and relies on the coroutines running on the loader's own thread. After
 * each wait the loader may be gone, so members are touched only once self has been checked.
 */
#include "ui/images/imageloader.h"

#include "core/http/httpprofile.h"
#include "core/images/imagecache.h"
#include "ui/images/imagedecoder.h"
#include "ui/images/imagediskcache.h"
#include "ui/logging.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace kelm {

namespace {

QString defaultDiskFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
}

enum class SourceKind { Network, LocalFile, Unsupported };

SourceKind kindOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https")
        return SourceKind::Network;
    if (url.isLocalFile() || scheme == u"qrc")
        return SourceKind::LocalFile;
    return SourceKind::Unsupported;
}

// A drive path such as C:/a.png would otherwise parse as an address with the scheme "c" and be
// refused as unsupported. The size check guards the look at the third character.
QUrl toUrl(const QString &source)
{
    // Local media items carry plain paths.
    if (source.startsWith(QLatin1Char('/')) || (source.size() > 2 && source.at(1) == u':'
                                                 && (source.at(2) == u'\\' || source.at(2) == u'/')))
        return QUrl::fromLocalFile(source);
    return QUrl(source);
}

// Maps qrc:/a/b.png to :/a/b.png, the form under which QFile opens embedded resources.
QString localPath(const QUrl &url)
{
    if (url.scheme().compare(u"qrc", Qt::CaseInsensitive) == 0)
        return QLatin1Char(':') + url.path();
    return url.toLocalFile();
}

} // namespace

ImageLoader::ImageLoader(QObject *parent)
    : QObject(parent), m_client(sharedHttpClient(HttpProfile::Images)),
      m_disk(std::make_shared<ImageDiskCache>(defaultDiskFolder(), defaultDiskBytes))
{
}

// The QPointer turns null when the application object deletes the loader, so a later application
// object gets a fresh one instead of a dangling reference.
ImageLoader &ImageLoader::instance()
{
    // Owned by the application object so that it goes before the network stack does.
    static QPointer<ImageLoader> loader;
    if (!loader)
        loader = new ImageLoader(QCoreApplication::instance());
    return *loader;
}

QString ImageLoader::cacheKey(const QString &source, int cacheWidth)
{
    return source + QStringLiteral("#w") + QString::number(cacheWidth);
}

QImage ImageLoader::cached(const QString &source, int cacheWidth) const
{
    return ImageCache::instance().find(cacheKey(source, cacheWidth));
}

// Fetches already under way keep the cache they started with, since each holds its own shared
// pointer to it.
void ImageLoader::setDiskCacheFolder(const QString &folder, qint64 maxBytes)
{
    m_disk = std::make_shared<ImageDiskCache>(folder, maxBytes);
}

// Applies when a turn is next asked for or given back: raising the limit does not wake waiting
// fetches by itself, and lowering it lets running ones finish. At least one is kept, or no fetch
// would ever get a turn.
void ImageLoader::setMaxConcurrentFetches(int count)
{
    m_maxFetches = std::max(1, count);
}

namespace {

bool isUnset(const std::weak_ptr<const void> &interest)
{
    // Owner-equivalent to an empty pointer: none was given (an expired one is not unset).
    const std::weak_ptr<const void> none;
    return !interest.owner_before(none) && !none.owner_before(interest);
}

} // namespace

// The first load of a key becomes its fetcher and publishes a future in m_inFlight; later loads of
// that key wait on the future. Failures come back as error results, and a recent one is answered
// from memory without a new fetch.
QCoro::Task<Result<QImage>> ImageLoader::load(QString source, int cacheWidth, std::weak_ptr<const void> interest)
{
    // Locals stay at function scope: g++ 12 destroys some block-scoped locals of a
    // coroutine twice.
    QPointer<ImageLoader> self(this);
    Outcome outcome;
    QFuture<Outcome> pending;
    std::shared_ptr<QPromise<Outcome>> promise;
    // A load without an interest is wanted until it ends.
    const std::shared_ptr<const void> ownInterest = isUnset(interest) ? std::make_shared<int>(0) : nullptr;
    // The pointer lives as long as this coroutine, so the interest cannot expire before the load
    // ends.
    if (ownInterest)
        interest = ownInterest;
    if (source.trimmed().isEmpty())
        co_return makeError(QStringLiteral("adresse d'image vide"));
    // Replaced before the key is built, so a width of 0 shares its cache entry and fetch with an
    // explicit 300.
    if (cacheWidth <= 0)
        cacheWidth = defaultCacheWidth;
    const QString key = cacheKey(source, cacheWidth);
    // Numbered at the moment of asking, before any wait, so a higher number means a more recent
    // request when turns are handed out.
    const quint64 order = m_nextOrder++;
    outcome.image = ImageCache::instance().find(key);
    if (!outcome.image.isNull())
        co_return outcome.image;
    // The stored time is when the address may be tried again: a failure at 1,000,000 ms is
    // repeated to callers until 1,120,000 ms, then forgotten here.
    if (m_recentFailures.contains(key)) {
        if (m_recentFailures.value(key).first > QDateTime::currentMSecsSinceEpoch())
            co_return makeError(m_recentFailures.value(key).second);
        m_recentFailures.remove(key);
    }
    // Registered even when another load is already fetching, so that the shared fetch stays wanted
    // if the load that began it loses interest.
    m_interest[key].append(interest);

    for (;;) {
        if (m_inFlight.contains(key)) {
            pending = m_inFlight.value(key);
            outcome = co_await pending;
        } else {
            // No wait lies between the lookup above and the insert below, so two loads cannot both
            // become the fetcher of one key.
            promise = std::make_shared<QPromise<Outcome>>();
            promise->start();
            m_inFlight.insert(key, promise->future());
            QCoro::Task<Outcome> fetching = fetch(source, cacheWidth, key, order);
            outcome = co_await std::move(fetching);
            if (!outcome.image.isNull())
                ImageCache::instance().insert(key, outcome.image);
            if (self) {
                // Taken out before the promise finishes. Otherwise a waiter that goes round the
                // loop after a dropped fetch would find the same finished future again.
                m_inFlight.remove(key);
                // After a dropped fetch the live interests must stay: each load registers once,
                // before the loop, and a retry without its interest would be dropped again.
                if (outcome.abandoned)
                    (void)stillWanted(key); // drops the expired interests
                else
                    m_interest.remove(key);
                // Dropped fetches and failures not marked for remembering, such as an unreadable
                // local file, may be tried again at once.
                if (outcome.image.isNull() && !outcome.abandoned && outcome.remember)
                    m_recentFailures.insert(key, {QDateTime::currentMSecsSinceEpoch() + failureMemoryMs,
                                                  outcome.error});
            }
            // Waiters get the outcome even when the loader is going away.
            promise->addResult(outcome);
            promise->finish();
        }
        // Dropped while this load still wants it (it asked after the decision): fetch again.
        if (!outcome.abandoned || !self || interest.expired())
            break;
    }
    if (outcome.image.isNull())
        co_return makeError(outcome.error);
    co_return outcome.image;
}

// Also prunes: expired interests are removed, and the key's entry goes with the last of them. A
// key without an entry counts as unwanted.
bool ImageLoader::stillWanted(const QString &key)
{
    auto it = m_interest.find(key);
    if (it == m_interest.end())
        return false;
    it->removeIf([](const std::weak_ptr<const void> &w) { return w.expired(); });
    if (it->isEmpty()) {
        m_interest.erase(it);
        return false;
    }
    return true;
}

// With a free slot the future is already finished with true; otherwise it finishes when
// releaseFetchTurn picks this waiter. An answer of true holds a slot that must be given back,
// while false holds none.
QFuture<bool> ImageLoader::acquireFetchTurn(const QString &key, quint64 order)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> turn = promise->future();
    if (m_activeFetches < m_maxFetches) {
        ++m_activeFetches;
        promise->addResult(true);
        promise->finish();
    } else {
        m_waitingTurns.append({key, order, std::move(promise)});
    }
    return turn;
}

// Frees one slot and hands it on. With a limit of 8 and waiters 20 (wanted) and 21 (expired), the
// count falls to 7, waiter 21 gets false without using the slot, then waiter 20 gets true and the
// count is 8 again.
void ImageLoader::releaseFetchTurn()
{
    --m_activeFetches;
    while (m_activeFetches < m_maxFetches && !m_waitingTurns.isEmpty()) {
        // The most recently asked first.
        auto newest = std::max_element(m_waitingTurns.begin(), m_waitingTurns.end(),
                                       [](const TurnWaiter &a, const TurnWaiter &b) { return a.order < b.order; });
        // Copied out first because the erase invalidates the iterator.
        TurnWaiter waiter = *newest;
        m_waitingTurns.erase(newest);
        const bool wanted = stillWanted(waiter.key);
        if (wanted)
            ++m_activeFetches;
        waiter.promise->addResult(wanted);
        waiter.promise->finish();
    }
}

ImageLoader::Outcome ImageLoader::readLocal(const QString &path, int cacheWidth)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("fichier illisible: %1").arg(path)};
    Result<DecodedImage> decoded = decodeImageAtWidth(file.readAll(), cacheWidth);
    if (!decoded)
        return {{}, decoded.errorMessage()};
    return {std::move(decoded->image), {}};
}

// A missing file and one that no longer decodes both give an outcome without image or error, which
// fetch treats as a miss and goes on to the network.
ImageLoader::Outcome ImageLoader::readDisk(const std::shared_ptr<ImageDiskCache> &disk, const QString &key,
                                           int cacheWidth)
{
    const QByteArray bytes = disk->read(key);
    if (bytes.isEmpty())
        return {};
    Result<DecodedImage> decoded = decodeImageAtWidth(bytes, cacheWidth);
    if (!decoded)
        return {};
    return {std::move(decoded->image), {}};
}

// Writes to disk only after a successful decode, so a body that is not an image is not kept.
ImageLoader::Outcome ImageLoader::decodeFetched(const QByteArray &body, const std::shared_ptr<ImageDiskCache> &disk,
                                                const QString &key, int cacheWidth)
{
    Result<DecodedImage> decoded = decodeImageAtWidth(body, cacheWidth);
    if (!decoded)
        return {{}, decoded.errorMessage()};
    disk->write(key, decoded->diskBytes);
    return {std::move(decoded->image), {}};
}

// An empty string means success. Otherwise it is the transport error or the HTTP status, with the
// address passed through redactUrl before it reaches the message and the log.
QString ImageLoader::failureOf(const Result<HttpResponse> &response, const QString &source)
{
    QString error;
    if (!response)
        error = response.errorMessage();
    else if (!response->isSuccess())
        error = QStringLiteral("HTTP %1 pour %2").arg(response->status).arg(redactUrl(source));
    if (!error.isEmpty())
        qCDebug(lcUi).noquote() << "🖼️ Image indisponible:" << error;
    return error;
}

// Local files skip the disk cache and the turns. A network address goes through the disk read, the
// turn, the request and the decoding, in that order, so a disk hit never waits for a slot.
QCoro::Task<ImageLoader::Outcome> ImageLoader::fetch(QString source, int cacheWidth, QString key, quint64 order)
{
    QPointer<ImageLoader> self(this);
    Outcome outcome;
    bool wanted = false;
    const QUrl url = toUrl(source);
    const SourceKind kind = kindOf(url);
    // Copied before the first wait, so the worker steps can use the cache even if the loader is
    // destroyed or given another folder meanwhile.
    const std::shared_ptr<ImageDiskCache> disk = m_disk;
    HttpOptions options = m_httpOptions;

    if (kind == SourceKind::Unsupported) {
        outcome.error = QStringLiteral("adresse d'image non prise en charge");
        co_return outcome;
    }
    if (kind == SourceKind::LocalFile) {
        QFuture<Outcome> reading = QtConcurrent::run(&ImageLoader::readLocal, localPath(url), cacheWidth);
        outcome = co_await reading;
        co_return outcome;
    }

    QFuture<Outcome> cachedRead = QtConcurrent::run(&ImageLoader::readDisk, disk, key, cacheWidth);
    outcome = co_await cachedRead;
    if (!outcome.image.isNull() || !self)
        co_return outcome;

    QFuture<bool> turn = acquireFetchTurn(key, order);
    wanted = co_await turn;
    if (!self) {
        outcome.error = QStringLiteral("arrêt en cours");
        co_return outcome;
    }
    // No slot was granted, so there is nothing to release on this path.
    if (!wanted) {
        outcome.abandoned = true;
        outcome.error = QStringLiteral("plus demandée");
        co_return outcome;
    }
    QCoro::Task<Result<HttpResponse>> request = httpGet(m_client, url, options);
    Result<HttpResponse> response = co_await std::move(request);
    if (!self) {
        outcome.error = QStringLiteral("arrêt en cours");
        co_return outcome;
    }
    // Given back as soon as the response is in and before the returns below: a failed request
    // frees its slot too, and decoding does not hold up the next download.
    releaseFetchTurn();
    outcome.error = failureOf(response, source);
    outcome.remember = true;
    if (!outcome.error.isEmpty())
        co_return outcome;
    QFuture<Outcome> decoding = QtConcurrent::run(&ImageLoader::decodeFetched, response->body, disk, key, cacheWidth);
    outcome = co_await decoding;
    // Set again because the decoding result replaced the whole outcome; it makes an undecodable
    // body a remembered failure.
    outcome.remember = true;
    co_return outcome;
}

} // namespace kelm
