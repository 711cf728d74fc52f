#include "catalogue/guide/epgnotifier.h"

#include "catalogue/guide/epgcache.h"
#include "catalogue/logging.h"
#include "core/clock.h"
#include "core/http/httpclient.h"
#include "core/settings/settingskeys.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <exception>

namespace kelm {

namespace {

constexpr qsizetype kMinimumBody = 101; // smaller bodies are error pages, not guides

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
QFuture<XmltvParseOutcome> parseInWorker(QByteArray body, qint64 maxDecompressed)
{
    return QtConcurrent::run([body = std::move(body), maxDecompressed]() {
        try {
            return parseXmltv(body, maxDecompressed);
        } catch (...) {
            XmltvParseOutcome failed;
            failed.error = exceptionText(std::current_exception());
            return failed;
        }
    });
}

QFuture<Result<GuideMap>> readCacheInWorker(QString path)
{
    return QtConcurrent::run([path = std::move(path)]() -> Result<GuideMap> {
        try {
            return readEpgCacheFile(path);
        } catch (...) {
            return makeError(exceptionText(std::current_exception()));
        }
    });
}

QFuture<Result<void>> writeCacheInWorker(QString path, GuidePtr guide)
{
    return QtConcurrent::run([path = std::move(path), guide = std::move(guide)]() -> Result<void> {
        try {
            return writeEpgCacheFile(path, guide->map());
        } catch (...) {
            return makeError(exceptionText(std::current_exception()));
        }
    });
}

} // namespace

EpgNotifier::EpgNotifier(QString dataFolder, Settings settings, const Clock &clock, QObject *parent)
    : StateHolderBase(parent), m_dataFolder(std::move(dataFolder)), m_settings(settings), m_clock(clock)
{
}

EpgNotifier::~EpgNotifier() = default;

QString EpgNotifier::cachePath() const
{
    return m_dataFolder + QLatin1Char('/') + QString::fromUtf16(kEpgCacheFileName);
}

void EpgNotifier::publish(GuideState state)
{
    m_state = std::move(state);
    Q_EMIT changed();
}

void EpgNotifier::publishData(GuideMap map)
{
    publish({GuideState::Kind::Data, std::make_shared<const Guide>(std::move(map)), {}});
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
        publishData({});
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
                publishData({});
        } else {
            publishData(std::move(combined));
            saveEpgCache(m_state.guide); // not awaited
        }
    } catch (...) {
        const QString why = exceptionText(std::current_exception());
        qCWarning(lcCatalogue).noquote() << QStringLiteral("❌ Erreur EPG Global: ") + why;
        if (self && !m_state.guide)
            publishData({});
    }
    if (self)
        setBusy(false);
}

QCoro::Task<bool> EpgNotifier::downloadXmltv(QString url, GuideMap *combined)
{
    if (url.isEmpty())
        co_return false;
    const QString shownUrl = redactUrl(url);
    const qint64 maxDecompressed = m_maxDecompressed;
    HttpOptions options;
    options.headers = {{QByteArrayLiteral("User-Agent"), QByteArrayLiteral("ZUZI Dederari Doz")}};
    options.idleTimeout = m_idleTimeout;

    QNetworkAccessManager *client = createAppHttpClient();
    QCoro::Task<Result<HttpResponse>> request = httpGet(client, QUrl(url), options);
    Result<HttpResponse> response = co_await std::move(request);
    client->deleteLater(); // done with it; open connections close on their own
    if (!response) {
        qCWarning(lcCatalogue).noquote() << QStringLiteral("❌ Echec EPG (%1): %2").arg(shownUrl, response.errorMessage());
        co_return false;
    }
    if (response->status != 200 || response->body.size() < kMinimumBody)
        co_return false;

    QByteArray body = std::move(response->body);
    QFuture<XmltvParseOutcome> parsing = parseInWorker(std::move(body), maxDecompressed);
    XmltvParseOutcome parsed = co_await parsing;
    if (parsed.guide.isEmpty() && parsed.hasError()) {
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
    QFuture<Result<GuideMap>> reading = readCacheInWorker(path);
    Result<GuideMap> read = co_await reading;
    if (!read) {
        qCWarning(lcCatalogue).noquote() << QStringLiteral("⚠️ Erreur lecture cache EPG: ") + read.errorMessage();
        co_return false;
    }
    if (!self || read->isEmpty())
        co_return false;
    publishData(std::move(read.value()));
    co_return true;
}

QCoro::Task<Result<void>> EpgNotifier::saveEpgCache(GuidePtr guide)
{
    const QString path = cachePath();
    QPointer<EpgNotifier> self(this);
    QFuture<Result<void>> writing = writeCacheInWorker(path, guide);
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
