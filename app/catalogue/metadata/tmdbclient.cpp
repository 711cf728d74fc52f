/*
 * Answers a lookup by passing its text through stages, where all but the cache can end it with
 * none: configuration check, title parsing, cache, pause after a failure, HTTP request, reply
 * parsing. A hit from the service is stored under the key the cache was first asked with. The
 * lookup is a coroutine that the client may not outlive, so after the wait it checks for that
 * before it touches a member again.
 */
#include "catalogue/metadata/tmdbclient.h"

#include "catalogue/logging.h"
#include "catalogue/metadata/tmdbcache.h"
#include "catalogue/metadata/tmdbsearchreply.h"
#include "core/http/httpclient.h"

#include <QNetworkAccessManager>
#include <QPointer>

#include <atomic>

namespace kelm {

namespace {

QString withoutTrailingSlashes(QString url)
{
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

// Like a browser's encodeURIComponent: a space becomes %20, never "+".
QString encodeComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

// The key is inserted exactly as given. That lets the real URL and the one for the log share this
// code: one caller passes the percent-encoded key, the other "***".
QString searchUrlText(const TmdbSettings &settings, const MediaSearchTerms &terms, const QString &key)
{
    QString url = withoutTrailingSlashes(settings.apiBase) + QStringLiteral("/3/search/multi?api_key=") + key
                  + QStringLiteral("&query=") + encodeComponent(terms.title)
                  + QStringLiteral("&language=fr-FR");
    if (terms.year)
        url += QStringLiteral("&primary_release_year=") + *terms.year;
    return url;
}

// The exchange returns the old value, so only the first caller in the process logs, even when
// several threads get here together.
void reportNotConfiguredOnce()
{
    static std::atomic_bool reported{false};
    if (!reported.exchange(true))
        qCInfo(lcCatalogue) << "ℹ️ TMDB désactivé : aucune URL d'API ou clé configurée "
                               "(KELM_TMDB_API_BASE / KELM_TMDB_API_KEY)";
}

} // namespace

TmdbClient::TmdbClient(TmdbSettings settings, std::shared_ptr<TmdbCache> cache, QObject *parent)
    : QObject(parent), m_settings(std::move(settings)), m_cache(std::move(cache)),
      m_http(createAppHttpClient(this))
{
    // The reply parser appends "/t/p/w500" to the image base as it stands, so a slash left here
    // would be doubled in each cover and backdrop URL.
    m_settings.apiBase = withoutTrailingSlashes(m_settings.apiBase);
    m_settings.imageBase = withoutTrailingSlashes(m_settings.imageBase);
}

TmdbClient::~TmdbClient() = default;

QUrl TmdbClient::searchUrl(const TmdbSettings &settings, const MediaSearchTerms &terms)
{
    return QUrl(searchUrlText(settings, terms, encodeComponent(settings.apiKey)));
}

QString TmdbClient::searchUrlForLog(const TmdbSettings &settings, const MediaSearchTerms &terms)
{
    return searchUrlText(settings, terms, QStringLiteral("***"));
}

QCoro::Task<std::optional<TmdbResult>> TmdbClient::lookupTmdb(QString text)
{
    if (!m_settings.isConfigured()) {
        reportNotConfiguredOnce();
        co_return std::nullopt;
    }

    // Titles of fewer than two characters, the empty one included, end here without a cache read
    // or a request.
    const MediaSearchTerms terms = parseMediaFileName(text);
    if (terms.title.size() < 2)
        co_return std::nullopt;

    const QString cacheKey = tmdbCacheKey(terms);
    if (m_cache) {
        if (std::optional<TmdbResult> cached = m_cache->find(cacheKey)) {
            qCDebug(lcCatalogue).noquote()
                << QStringLiteral("📦 TMDB Cache: ") + terms.title
                       + (terms.year ? QStringLiteral(" (%1)").arg(*terms.year) : QString());
            co_return cached;
        }
    }

    // This comes after the cache, so titles already known are still answered during a pause. A
    // timer that was never set counts as expired.
    if (!m_pausedUntil.hasExpired())
        co_return std::nullopt;

    const QUrl url = searchUrl(m_settings, terms);
    qCDebug(lcCatalogue).noquote() << QStringLiteral("🌐 TMDB Appel : ")
                                          + searchUrlForLog(m_settings, terms);

    HttpOptions options;
    options.idleTimeout = m_settings.timeout;
    options.totalTimeout = m_settings.timeout;
    options.maxBodyBytes = 8 * 1024 * 1024; // a search reply is a few kilobytes

    // The wait hands control back to the event loop, where the client may be deleted. The locals
    // live on in the coroutine frame, but members do not, hence the guarded pointer.
    QPointer<TmdbClient> self(this);
    QCoro::Task<Result<HttpResponse>> request = httpGet(m_http, url, options);
    Result<HttpResponse> reply = co_await std::move(request);
    if (!self)
        co_return std::nullopt; // the client went while the request ran
    if (!reply) {
        // The error text may carry the URL: keep the key out of the log.
        QString message = reply.errorMessage();
        if (!m_settings.apiKey.isEmpty())
            message.replace(m_settings.apiKey, QStringLiteral("***"));
        qCDebug(lcCatalogue).noquote() << QStringLiteral("⚠️ TMDB Exception: ") + message;
        // Only a request that failed as a whole starts the pause; a pause of zero switches it off.
        // Other status codes and unreadable replies below leave the timer alone, since the service
        // did answer.
        if (m_settings.failurePause.count() > 0) {
            m_pausedUntil.setRemainingTime(m_settings.failurePause);
            qCInfo(lcCatalogue).noquote()
                << QStringLiteral("⏸️ TMDB injoignable : pause de %1 s")
                       .arg(std::chrono::duration_cast<std::chrono::seconds>(m_settings.failurePause).count());
        }
        co_return std::nullopt;
    }
    if (reply->status != 200) {
        qCDebug(lcCatalogue).noquote() << QStringLiteral("⚠️ TMDB Statut HTTP %1").arg(reply->status);
        co_return std::nullopt;
    }

    Result<std::optional<TmdbResult>> parsed = parseTmdbSearchReply(
        reply->body, reply->header("Content-Type"), text, m_settings.imageBase);
    if (!parsed) {
        qCDebug(lcCatalogue).noquote() << QStringLiteral("⚠️ TMDB Exception: ") + parsed.errorMessage();
        co_return std::nullopt;
    }
    std::optional<TmdbResult> result = std::move(parsed.value());
    // A search without a hit is not cached, so the same title is asked for again next time.
    if (!result)
        co_return std::nullopt;

    qCDebug(lcCatalogue).noquote() << QStringLiteral("✅ TMDB Trouvé : ") + result->name;
    if (m_cache)
        m_cache->store(cacheKey, *result);
    co_return result;
}

} // namespace kelm
