/*
 * Fetches JSON from an Xtream server, with retries. An XtreamApi pairs an optional account with
 * options; its calls build a URL and hand it to free coroutines, where getJson repeats attemptOnce
 * until a try succeeds or the tries run out. Failed tries are logged and end as no value or an
 * empty table, so only the making of an XtreamApi gives its caller an error to look at.
 */
#include "catalogue/xtream/xtreamapi.h"

#include "catalogue/logging.h"
#include "catalogue/xtream/xtreamurls.h"
#include "core/http/httpprofile.h"

#include <QJsonDocument>
#include <QTimer>

#include <QCoroTimer>

#include <simdjson.h>

namespace kelm {

namespace {

QCoro::Task<void> sleepFor(std::chrono::milliseconds duration)
{
    // The timer lives in the coroutine's frame, so it lasts until the wait is over.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

// How getJson goes on after a try. A status other than 200, unreadable JSON or incomplete series
// info is tried again at once; no response, invalid UTF-8, an empty body or an exception waits
// first.
enum class Attempt { Done, RetryNow, RetryAfterPause };

struct AttemptOutcome {
    Attempt next = Attempt::RetryAfterPause;
    std::optional<QJsonValue> value;
    QString reason;
};

// Any JSON value, scalars included (QJsonDocument alone takes only objects and lists).
std::optional<QJsonValue> decodeJson(const QByteArray &text)
{
    QJsonParseError error;
    // The brackets make a scalar acceptable: 42 is parsed as [42]. The size test then refuses what
    // they would let through, such as "1,2", a list of two, or an empty text, a list of none.
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + text + ']', &error);
    if (error.error != QJsonParseError::NoError || !wrapped.isArray() || wrapped.array().size() != 1)
        return std::nullopt;
    return wrapped.array().first();
}

// The parameters are taken by value because the coroutine outlives the call that starts it; a
// reference could dangle across the await.
QCoro::Task<AttemptOutcome> attemptOnce(QString url, HttpOptions http)
{
    // The shared client of the player API; "Connection: close" still gives every attempt a
    // connection of its own.
    QCoro::Task<Result<HttpResponse>> request = httpGet(HttpProfile::PlayerApi, QUrl(url), std::move(http));
    const Result<HttpResponse> response = co_await std::move(request);

    AttemptOutcome out;
    if (!response) {
        out.reason = response.errorMessage();
        co_return out;
    }
    if (response->status != 200) {
        out.next = Attempt::RetryNow;
        out.reason = QStringLiteral("HTTP %1").arg(response->status);
        co_return out;
    }
    const QByteArray &body = response->body;
    // Tested before decoding, so bad bytes get their own reason and a pause instead of counting as
    // unreadable JSON.
    if (!simdjson::validate_utf8(body.constData(), size_t(body.size()))) {
        out.reason = QStringLiteral("UTF-8 invalide");
        co_return out;
    }
    if (body.isEmpty()) {
        out.reason = QStringLiteral("Réponse vide");
        co_return out;
    }
    QByteArray text = body.trimmed();
    // The UTF-8 byte order mark is three bytes; left in place, it would follow the added bracket
    // and make the JSON unreadable.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);

    out.value = decodeJson(text);
    if (!out.value) {
        out.next = Attempt::RetryNow;
        out.reason = QStringLiteral("JSON illisible");
        co_return out;
    }
    if (url.contains(u"get_series_info") && out.value->isObject()) {
        const QJsonObject object = out.value->toObject();
        const auto nonNull = [&](const char *key) {
            const QJsonValue v = object.value(QLatin1String(key));
            return !v.isUndefined() && !v.isNull();
        };
        // Seasons with episodes missing or null mean a partial reply, which is asked for again. A
        // reply with neither is accepted as it is.
        if (!nonNull("episodes") && nonNull("seasons")) {
            out.value.reset();
            out.next = Attempt::RetryNow;
            out.reason = QStringLiteral("JSON Incomplet (Pas d'épisodes)");
            co_return out;
        }
    }
    out.next = Attempt::Done;
    co_return out;
}

QCoro::Task<std::optional<QJsonValue>> getJson(QString url, int attempts, XtreamApiOptions options)
{
    QString lastReason;
    for (int i = 0; i < attempts; ++i) {
        // Made anew for each try, so that after an exception next is RetryAfterPause and not what
        // the try before had left.
        AttemptOutcome outcome;
        try {
            QCoro::Task<AttemptOutcome> attempt = attemptOnce(url, options.http);
            outcome = co_await std::move(attempt);
        } catch (const std::exception &e) {
            outcome.reason = QString::fromUtf8(e.what());
        }
        if (outcome.next == Attempt::Done)
            co_return outcome.value;
        lastReason = outcome.reason;
        qCDebug(lcCatalogue).noquote() << "🔁 Xtream: essai" << i + 1 << "sur" << attempts << "échoué ("
                                       << outcome.reason << "):" << redactUrl(url);
        if (outcome.next == Attempt::RetryAfterPause) {
            // The pause grows with each try: a unit of 500 ms gives 500 ms after the first and
            // 1000 ms after the second. options.wait, when set, takes the timer's place.
            const auto pause = options.retryUnit * (i + 1);
            QCoro::Task<void> waiting = options.wait ? options.wait(pause) : sleepFor(pause);
            co_await std::move(waiting);
        }
    }
    // What failed, not only that it did: the reason of the last try (its URL is masked).
    qCWarning(lcCatalogue).noquote()
        << QStringLiteral("❌ Xtream: abandon après %1 essais (%2): %3").arg(attempts).arg(lastReason, redactUrl(url));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QJsonObject>> seriesInfoAt(QString url, XtreamApiOptions options)
{
    QCoro::Task<std::optional<QJsonValue>> request = getJson(std::move(url), 4, std::move(options));
    const std::optional<QJsonValue> value = co_await std::move(request);
    // A reply of another JSON type counts the same as no reply.
    if (!value || !value->isObject())
        co_return std::nullopt;
    co_return value->toObject();
}

QCoro::Task<QJsonArray> epgTableAt(QString url, XtreamApiOptions options)
{
    QCoro::Task<std::optional<QJsonValue>> request = getJson(std::move(url), 3, std::move(options));
    const std::optional<QJsonValue> value = co_await std::move(request);
    if (!value || !value->isObject())
        co_return QJsonArray();
    const QJsonValue listings = value->toObject().value(QLatin1String("epg_listings"));
    // A failed request and a reply without a list of listings both give an empty table, so the
    // caller cannot tell them apart.
    co_return listings.isArray() ? listings.toArray() : QJsonArray();
}

// fetchSeriesInfo is no coroutine itself and must return a task, so this one carries the empty
// answer; noEpgTable does the same for fetchEpgTable.
QCoro::Task<std::optional<QJsonObject>> noSeriesInfo()
{
    co_return std::nullopt;
}

QCoro::Task<QJsonArray> noEpgTable()
{
    co_return QJsonArray();
}

} // namespace

XtreamApi::XtreamApi(std::optional<XtreamAccount> account, XtreamApiOptions options)
    : m_account(std::move(account)), m_options(std::move(options))
{
}

Result<XtreamApi> XtreamApi::fromSettings(const Settings &settings, XtreamApiOptions options)
{
    // Settings without a host are no error: the object is made without an account, and its fetches
    // give nothing.
    Result<std::optional<XtreamAccount>> account = legacyXtreamAccount(settings);
    if (!account)
        return account.error();
    return XtreamApi(std::move(account.value()), std::move(options));
}

Result<XtreamApi> XtreamApi::forItem(const ContentItem &item, const Settings &settings, XtreamApiOptions options)
{
    Result<std::optional<XtreamAccount>> account = xtreamAccountForItem(item, settings);
    if (!account)
        return account.error();
    return XtreamApi(std::move(account.value()), std::move(options));
}

QCoro::Task<std::optional<QJsonValue>> XtreamApi::xtreamGetJson(QString url, int attempts) const
{
    // The options are copied into the task, and this function is no coroutine, so the task keeps
    // no pointer to the XtreamApi and may outlive it. The two fetch functions below work the same
    // way.
    return getJson(std::move(url), attempts, m_options);
}

QCoro::Task<std::optional<QJsonObject>> XtreamApi::fetchSeriesInfo(QString seriesId) const
{
    if (!m_account)
        return noSeriesInfo();
    return seriesInfoAt(xtreamSeriesInfoUrl(*m_account, seriesId), m_options);
}

QCoro::Task<QJsonArray> XtreamApi::fetchEpgTable(QString streamId) const
{
    if (!m_account)
        return noEpgTable();
    return epgTableAt(xtreamEpgTableUrl(*m_account, streamId), m_options);
}

} // namespace kelm
