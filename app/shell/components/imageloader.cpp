/*
 * Looks for an image in the memory cache, then in a fetch already running for the same key, then
 * in a local file or in the disk cache followed by HTTP. load handles the first two and fetch the
 * rest, with static functions that run on pool threads and do not touch the loader. Failures
 * travel as text in an Outcome and become an error Result at the end of load. The coroutines keep
 * a QPointer to the loader, which can be deleted while they are suspended.
 */
#include "shell/components/imageloader.h"

#include "core/http/httpclient.h"
#include "core/images/imagecache.h"
#include "shell/components/imagediskcache.h"
#include "shell/components/imagedecoder.h"
#include "shell/logging.h"

#include <QCoreApplication>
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

// A drive path such as "C:/a.png" has to be caught before QUrl sees it: "C" would be read as the
// scheme and kindOf would answer Unsupported.
QUrl toUrl(const QString &source)
{
    // Local media items carry plain paths.
    if (source.startsWith(QLatin1Char('/')) || (source.size() > 2 && source.at(1) == u':'
                                                 && (source.at(2) == u'\\' || source.at(2) == u'/')))
        return QUrl::fromLocalFile(source);
    return QUrl(source);
}

QString localPath(const QUrl &url)
{
    // QFile names a resource ":/a.png", so "qrc:/a.png" is rewritten; toLocalFile gives an empty
    // string for that scheme.
    if (url.scheme().compare(u"qrc", Qt::CaseInsensitive) == 0)
        return QLatin1Char(':') + url.path();
    return url.toLocalFile();
}

} // namespace

ImageLoader::ImageLoader(QObject *parent)
    : QObject(parent), m_client(createAppHttpClient(this)),
      m_disk(std::make_shared<ImageDiskCache>(defaultDiskFolder(), defaultDiskBytes))
{
}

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
    // The width is part of the key, so one address decoded at 150 and at 300 has two entries,
    // ending in "#w150" and "#w300".
    return source + QStringLiteral("#w") + QString::number(cacheWidth);
}

QImage ImageLoader::cached(const QString &source, int cacheWidth) const
{
    // Uses the width as given, whereas load replaces zero or less by defaultCacheWidth; to find
    // what load stored, pass the width it really used.
    return ImageCache::instance().find(cacheKey(source, cacheWidth));
}

void ImageLoader::setDiskCacheFolder(const QString &folder, qint64 maxBytes)
{
    // A fetch that has already copied the pointer finishes with the earlier cache, which the
    // shared ownership keeps alive until then.
    m_disk = std::make_shared<ImageDiskCache>(folder, maxBytes);
}

QCoro::Task<Result<QImage>> ImageLoader::load(QString source, int cacheWidth)
{
    // Locals stay at function scope: g++ 12 destroys some block-scoped locals of a
    // coroutine twice.
    QPointer<ImageLoader> self(this);
    Outcome outcome;
    if (source.trimmed().isEmpty())
        co_return makeError(QStringLiteral("adresse d'image vide"));
    if (cacheWidth <= 0)
        cacheWidth = defaultCacheWidth;
    const QString key = cacheKey(source, cacheWidth);
    outcome.image = ImageCache::instance().find(key);
    if (!outcome.image.isNull())
        co_return outcome.image;

    // An unknown key gives a default future, which is not valid; that marks this call as the one
    // that must fetch.
    QFuture<Outcome> pending = m_inFlight.value(key);
    if (pending.isValid()) {
        outcome = co_await pending;
    } else {
        QPromise<Outcome> promise;
        promise.start();
        // Registered before the co_await, so that a load of the same key made while this one is
        // suspended finds it and waits.
        m_inFlight.insert(key, promise.future());
        outcome = co_await fetch(source, cacheWidth, key);
        // Only the call that fetched stores the image. A failure is not stored, so the next load
        // tries again.
        if (!outcome.image.isNull())
            ImageCache::instance().insert(key, outcome.image);
        // m_inFlight is gone if the loader was deleted during the fetch. Otherwise the entry must
        // go, or later loads would keep getting this outcome, even a failed one.
        if (self)
            m_inFlight.remove(key);
        // Waiters get the outcome even when the loader is going away.
        promise.addResult(outcome);
        promise.finish();
    }
    if (outcome.image.isNull())
        co_return makeError(outcome.error);
    co_return outcome.image;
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

// Runs on a pool thread. A miss and bytes that do not decode both give an empty outcome without an
// error, which sends fetch on to HTTP.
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

ImageLoader::Outcome ImageLoader::decodeFetched(const QByteArray &body, const std::shared_ptr<ImageDiskCache> &disk,
                                                const QString &key, int cacheWidth)
{
    Result<DecodedImage> decoded = decodeImageAtWidth(body, cacheWidth);
    if (!decoded)
        return {{}, decoded.errorMessage()};
    // Written only after a successful decode, so a body that is no image is not kept on disk.
    disk->write(key, decoded->diskBytes);
    return {std::move(decoded->image), {}};
}

// An empty text means success. A missing response gives its own error; a status such as 404 gives
// "HTTP 404 pour" and the address as redactUrl returns it.
QString ImageLoader::failureOf(const Result<HttpResponse> &response, const QString &source)
{
    QString error;
    if (!response)
        error = response.errorMessage();
    else if (!response->isSuccess())
        error = QStringLiteral("HTTP %1 pour %2").arg(response->status).arg(redactUrl(source));
    if (!error.isEmpty())
        qCDebug(lcShell).noquote() << "🖼️ Image indisponible:" << error;
    return error;
}

QCoro::Task<ImageLoader::Outcome> ImageLoader::fetch(QString source, int cacheWidth, QString key)
{
    QPointer<ImageLoader> self(this);
    Outcome outcome;
    const QUrl url = toUrl(source);
    const SourceKind kind = kindOf(url);
    // Copied before the first suspension: m_disk may be replaced or the loader deleted meanwhile,
    // and the read and the later write must use the same cache.
    const std::shared_ptr<ImageDiskCache> disk = m_disk;
    HttpOptions options;
    options.idleTimeout = std::chrono::seconds(20);
    options.totalTimeout = std::chrono::seconds(60);
    // 32 << 20 is 33,554,432 bytes, or 32 MiB.
    options.maxBodyBytes = 32ll << 20;

    if (kind == SourceKind::Unsupported) {
        outcome.error = QStringLiteral("adresse d'image non prise en charge");
        co_return outcome;
    }
    if (kind == SourceKind::LocalFile) {
        outcome = co_await QtConcurrent::run(&ImageLoader::readLocal, localPath(url), cacheWidth);
        co_return outcome;
    }

    outcome = co_await QtConcurrent::run(&ImageLoader::readDisk, disk, key, cacheWidth);
    // Without the loader there is no m_client to ask; the empty outcome then becomes an error in
    // load.
    if (!outcome.image.isNull() || !self)
        co_return outcome;

    Result<HttpResponse> response = co_await httpGet(m_client, url, options);
    // Checked again because the request was another suspension; the decoding and the disk write
    // are then skipped.
    if (!self) {
        outcome.error = QStringLiteral("arrêt en cours");
        co_return outcome;
    }
    outcome.error = failureOf(response, source);
    if (!outcome.error.isEmpty())
        co_return outcome;
    outcome = co_await QtConcurrent::run(&ImageLoader::decodeFetched, response->body, disk, key, cacheWidth);
    co_return outcome;
}

} // namespace kelm
