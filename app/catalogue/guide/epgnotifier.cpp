#include "catalogue/guide/epgnotifier.h"

#include "catalogue/guide/epgcache.h"
#include "catalogue/logging.h"
#include "core/clock.h"
#include "core/concurrency/workerthreads.h"
#include "core/http/httpclient.h"
#include "core/http/httpprofile.h"
#include "core/settings/settingskeys.h"
#include "core/http/httpstream.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <exception>
#include <utility>

namespace kelm {

namespace {

constexpr qsizetype kMinimumBody = 101; // smaller bodies are error pages, not guides
// The body is handed to the parser in pieces of at most this size, as it arrives.
constexpr qsizetype kPieceSize = qsizetype(1) << 20;

QString exceptionText(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &ex) {
        return QString::fromLocal8Bit(ex.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

// The workers are started from plain functions: g++ 12 mishandles lambda temporaries inside a
// co_await expression (their captures get destroyed twice).
// One download's parse, shared between the download and its worker: the reader and the
// piece of the body it is fed next.
struct StreamedGuide {
    explicit StreamedGuide(qint64 maxDecompressed) : reader(maxDecompressed) {}
    XmltvReader reader;
    QByteArray piece;
    QString failure; // an exception the reader threw
};

QFuture<bool> feedInWorker(QThreadPool *pool, std::shared_ptr<StreamedGuide> guide, qsizetype size)
{
    return QtConcurrent::run(pool, [guide = std::move(guide), size]() {
        try {
            return guide->reader.feed(guide->piece.constData(), size);
        } catch (...) {
            guide->failure = exceptionText(std::current_exception());
            return false;
        }
    });
}

QFuture<XmltvParseOutcome> finishInWorker(QThreadPool *pool, std::shared_ptr<StreamedGuide> guide)
{
    return QtConcurrent::run(pool, [guide = std::move(guide)]() {
        XmltvParseOutcome out;
        try {
            out = guide->reader.finish();
        } catch (...) {
            out.error = exceptionText(std::current_exception());
        }
        if (!guide->failure.isEmpty()) {
            out.guide = {};
            out.error = guide->failure;
        }
        return out;
    });
}

// The guide is read, and its lookup indexes built, on the worker: the UI thread only swaps
// the published pointer. A stop request (the notifier going away) ends the read early.
QFuture<Result<GuidePtr>> readCacheInWorker(QString path, std::stop_token stop)
{
    return QtConcurrent::run(longWorkPool(), [path = std::move(path), stop = std::move(stop)]() -> Result<GuidePtr> {
        try {
            Result<GuideMap> read = readEpgCacheFile(path, stop);
            if (!read)
                return read.error();
            if (read->isEmpty())
                return GuidePtr();
            return GuidePtr(std::make_shared<const Guide>(std::move(read.value())));
        } catch (...) {
            return makeError(exceptionText(std::current_exception()));
        }
    });
}

QFuture<Result<void>> writeCacheInWorker(QString path, GuidePtr guide, std::stop_token stop)
{
    return QtConcurrent::run(longWorkPool(), [path = std::move(path), guide = std::move(guide),
                                              stop = std::move(stop)]() -> Result<void> {
        try {
            return writeEpgCacheFile(path, guide->map(), stop);
        } catch (...) {
            return makeError(exceptionText(std::current_exception()));
        }
    });
}

// Drops a guide on a worker; it is freed there unless a reader still holds it.
void releaseInWorker(GuidePtr guide)
{
    if (guide)
        (void)QtConcurrent::run(longWorkPool(), [guide = std::move(guide)]() mutable { guide.reset(); });
}

} // namespace

EpgNotifier::EpgNotifier(QString dataFolder, Settings settings, const Clock &clock, QObject *parent)
    : StateHolderBase(parent), m_dataFolder(std::move(dataFolder)), m_settings(settings), m_clock(clock)
{
    // Quitting never waits for a guide: a cache read or write ends as soon as the event loop
    // does, not once the windows behind it are torn down.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { m_stop.request_stop(); });
}

EpgNotifier::~EpgNotifier()
{
    // A cache read or write still under way ends at once: quitting never waits for a guide.
    m_stop.request_stop();
    // Dropped with its holder too (a cleared cache refreshes the guide's provider).
    releaseInWorker(std::move(m_state.guide));
}

QString EpgNotifier::cachePath() const
{
    return m_dataFolder + QLatin1Char('/') + QString::fromUtf16(kEpgCacheFileName);
}

void EpgNotifier::publish(GuideState state)
{
    GuidePtr replaced = std::exchange(m_state, std::move(state)).guide;
    Q_EMIT changed();
    // The watchers have moved to the new guide by now, so this is usually the last hold on the
    // old one, whose million programmes take a few hundred milliseconds to free.
    releaseInWorker(std::move(replaced));
}

void EpgNotifier::publishData(GuideMap map)
{
    publishData(std::make_shared<const Guide>(std::move(map)));
}

void EpgNotifier::publishData(GuidePtr guide)
{
    publish({GuideState::Kind::Data, std::move(guide), {}});
}

void EpgNotifier::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

QCoro::Task<> EpgNotifier::updateEpg(QStringList urls)
{
    if (urls.isEmpty()) {
        publishData(GuideMap());
        co_return;
    }
    QPointer<EpgNotifier> self(this);
    QCoro::Task<bool> cacheLoading = loadEpgCache();
    const bool cacheLoaded = co_await std::move(cacheLoading);
    if (!self)
        co_return;

    const qint64 lastUpdate = m_settings.value(SettingsKeys::lastEpgUpdate);
    const double ageHours = double(m_clock.nowMs() - lastUpdate) / 3'600'000.0;
    qCInfo(lcCatalogue).noquote() << QStringLiteral("📅 EPG Multi-Sources: %1 URLs | Cache: %2 h")
                                          .arg(urls.size())
                                          .arg(ageHours, 0, 'f', 2);
    // A stored time in the future gives a negative age and also keeps the cache.
    if (cacheLoaded && ageHours <= CacheMaxAgeHours)
        co_return;

    qCInfo(lcCatalogue).noquote() << QStringLiteral("🔄 Mise à jour EPG combinée...");
    // Not awaited: the refresh goes on by itself and clears busy when done.
    refreshEpgSources(std::move(urls));
}

QCoro::Task<> EpgNotifier::refreshEpgSources(QStringList urls)
{
    if (m_busy)
        co_return;
    setBusy(true);
    QPointer<EpgNotifier> self(this);
    try {
        if (!m_state.guide)
            publish({GuideState::Kind::Loading, nullptr, {}});

        // Each download adds its channels as it finishes; the frame keeps the map alive until
        // every download is done, even if the notifier goes away meanwhile.
        GuideMap combined;
        std::vector<QCoro::Task<bool>> downloads;
        downloads.reserve(size_t(urls.size()));
        for (const QString &url : std::as_const(urls))
            downloads.push_back(downloadXmltv(url, &combined));
        for (auto &download : downloads)
            co_await download;
        if (!self)
            co_return;

        if (combined.isEmpty()) {
            // Nothing arrived: keep what is shown, the cache file and its date.
            qCWarning(lcCatalogue).noquote()
                << QStringLiteral("⚠️ Aucun guide reçu, le guide actuel est conservé");
            if (!m_state.guide)
                publishData(GuideMap());
        } else {
            publishData(std::move(combined));
            saveEpgCache(m_state.guide); // not awaited
        }
    } catch (...) {
        const QString why = exceptionText(std::current_exception());
        qCWarning(lcCatalogue).noquote() << QStringLiteral("❌ Erreur EPG Global: ") + why;
        if (self && !m_state.guide)
            publishData(GuideMap());
    }
    if (self)
        setBusy(false);
}

QCoro::Task<bool> EpgNotifier::downloadXmltv(QString url, GuideMap *combined)
{
    if (url.isEmpty())
        co_return false;
    const QString shownUrl = redactUrl(url);
    HttpOptions options = httpProfileOptions(HttpProfile::Guide);
    options.idleTimeout = m_idleTimeout;
    options.totalTimeout = m_totalTimeout;
    // The notifier may be gone when the download resumes (its refresh only checks after the
    // downloads): nothing of it is read after the first co_await.
    const auto maxDecompressed = m_maxDecompressed;
    HttpStream stream(HttpProfile::Guide, QUrl(url), options);
    QCoro::Task<Result<HttpResponse>> heading = stream.head();
    Result<HttpResponse> head = co_await std::move(heading);
    if (!head) {
        qCWarning(lcCatalogue).noquote() << QStringLiteral("❌ Echec EPG (%1): %2").arg(shownUrl, head.errorMessage());
        co_return false;
    }
    if (head->status != 200) {
        qCWarning(lcCatalogue).noquote() << QStringLiteral("❌ Echec EPG (%1): HTTP %2").arg(shownUrl).arg(head->status);
        co_return false;
    }

    // The body goes to the parser piece by piece as it arrives; it is never held whole. The
    // pieces of one guide are parsed one after another on a thread of their own.
    QThreadPool worker;
    worker.setMaxThreadCount(1);
    auto guide = std::make_shared<StreamedGuide>(maxDecompressed);
    guide->piece.resize(kPieceSize);
    bool parsing = true;
    for (;;) {
        QCoro::Task<Result<qsizetype>> reading = stream.read(guide->piece.data(), guide->piece.size());
        Result<qsizetype> received = co_await std::move(reading);
        if (!received) {
            // Whatever arrived before the transfer failed is dropped with the parser.
            qCWarning(lcCatalogue).noquote()
                << QStringLiteral("❌ Echec EPG (%1): %2").arg(shownUrl, received.errorMessage());
            co_return false;
        }
        if (*received == 0)
            break;
        if (parsing) {
            QFuture<bool> fed = feedInWorker(&worker, guide, *received);
            parsing = co_await fed;
        }
        // A body the parser refused is read on only as far as telling a short error page
        // (ignored silently) from a broken guide.
        if (!parsing && stream.bytesRead() >= kMinimumBody)
            break;
    }
    if (stream.bytesRead() < kMinimumBody) {
        qCWarning(lcCatalogue).noquote()
            << QStringLiteral("❌ Echec EPG (%1): %2 octets, pas un guide").arg(shownUrl).arg(stream.bytesRead());
        co_return false;
    }

    QFuture<XmltvParseOutcome> finishing = finishInWorker(&worker, guide);
    XmltvParseOutcome parsed = co_await finishing;
    if (parsed.hasError()) {
        // A guide that does not read to its end contributes nothing: no partial guide.
        qCWarning(lcCatalogue).noquote() << QStringLiteral("Erreur Parsing XML: ") + parsed.error;
        qCWarning(lcCatalogue).noquote() << QStringLiteral("❌ Echec EPG (%1): %2").arg(shownUrl, parsed.error);
        co_return false;
    }
    const qsizetype channels = parsed.guide.size();
    combined->mergeFrom(std::move(parsed.guide));
    qCInfo(lcCatalogue).noquote() << QStringLiteral("✅ EPG Chargé: %1 (%2 chaînes)").arg(shownUrl).arg(channels);
    co_return channels > 0;
}

QCoro::Task<bool> EpgNotifier::loadEpgCache()
{
    const QString path = cachePath();
    if (!QFile::exists(path))
        co_return false;
    QPointer<EpgNotifier> self(this);
    QFuture<Result<GuidePtr>> reading = readCacheInWorker(path, m_stop.get_token());
    Result<GuidePtr> read = co_await reading;
    if (!self)
        co_return false;
    if (!read) {
        qCWarning(lcCatalogue).noquote() << QStringLiteral("⚠️ Erreur lecture cache EPG: ") + read.errorMessage();
        co_return false;
    }
    if (!*read)
        co_return false;
    publishData(std::move(read.value()));
    co_return true;
}

QCoro::Task<Result<void>> EpgNotifier::saveEpgCache(GuidePtr guide)
{
    const QString path = cachePath();
    QPointer<EpgNotifier> self(this);
    QFuture<Result<void>> writing = writeCacheInWorker(path, guide, m_stop.get_token());
    Result<void> written = co_await writing;
    if (!written) {
        qCWarning(lcCatalogue).noquote() << QStringLiteral("⚠️ Erreur sauvegarde cache: ") + written.errorMessage();
        if (self)
            Q_EMIT cacheSaveFinished(false);
        co_return written;
    }
    if (!self)
        co_return written;
    (void)m_settings.write(SettingsKeys::lastEpgUpdate, m_clock.nowMs());
    qCInfo(lcCatalogue).noquote()
        << QStringLiteral("💾 Cache EPG sauvegardé (%1 entrées).").arg(guide->map().size());
    Q_EMIT cacheSaveFinished(true);
    co_return written;
}

} // namespace kelm
