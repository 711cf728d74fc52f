#include "catalogue/xtream/xtreamapi.h"

#include "catalogue/logging.h"
#include "catalogue/xtream/xtreamurls.h"
#include "core/http/httpclient.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTimer>

#include <QCoroTimer>

#include <simdjson.h>

#include <memory>

namespace kelm {

namespace {

QCoro::Task<void> sleepFor(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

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
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + text + ']', &error);
    if (error.error != QJsonParseError::NoError || !wrapped.isArray() || wrapped.array().size() != 1)
        return std::nullopt;
    return wrapped.array().first();
}

QCoro::Task<AttemptOutcome> attemptOnce(QString url, std::chrono::milliseconds idleTimeout)
{
    std::unique_ptr<QNetworkAccessManager> client(XtreamApi::createXtreamHttpClient());
    HttpOptions http;
    // Some panels serve only what looks like their Android app, and some send broken
    // compressed bodies: ask for a plain body on a connection of its own.
    http.headers = {{"User-Agent", "okhttp/4.9.1"}, {"Accept-Encoding", "identity"}, {"Connection", "close"}};
    http.connectTimeout = std::chrono::seconds(45);
    http.idleTimeout = idleTimeout;
    QCoro::Task<Result<HttpResponse>> request = httpGet(client.get(), QUrl(url), http);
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
    if (!simdjson::validate_utf8(body.constData(), size_t(body.size()))) {
        out.reason = QStringLiteral("UTF-8 invalide");
        co_return out;
    }
    if (body.isEmpty()) {
        out.reason = QStringLiteral("Réponse vide");
        co_return out;
    }
    QByteArray text = body.trimmed();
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
    for (int i = 0; i < attempts; ++i) {
        AttemptOutcome outcome;
        try {
            QCoro::Task<AttemptOutcome> attempt = attemptOnce(url, options.idleTimeout);
            outcome = co_await std::move(attempt);
        } catch (const std::exception &e) {
            outcome.reason = QString::fromUtf8(e.what());
        }
        if (outcome.next == Attempt::Done)
            co_return outcome.value;
        qCDebug(lcCatalogue).noquote() << "🔁 Xtream: essai" << i + 1 << "sur" << attempts << "échoué ("
                                       << outcome.reason << "):" << redactUrl(url);
        if (outcome.next == Attempt::RetryAfterPause) {
            const auto pause = options.retryUnit * (i + 1);
            QCoro::Task<void> waiting = options.wait ? options.wait(pause) : sleepFor(pause);
            co_await std::move(waiting);
        }
    }
    qCWarning(lcCatalogue).noquote() << "❌ Xtream: abandon après" << attempts << "essais:" << redactUrl(url);
    co_return std::nullopt;
}

} // namespace

XtreamApi::XtreamApi(std::optional<XtreamAccount> account, XtreamApiOptions options)
    : m_account(std::move(account)), m_options(std::move(options))
{
}

QNetworkAccessManager *XtreamApi::createXtreamHttpClient(QObject *parent)
{
    return createAppHttpClient(parent);
}

QCoro::Task<std::optional<QJsonValue>> XtreamApi::xtreamGetJson(QString url, int attempts) const
{
    return getJson(std::move(url), attempts, m_options);
}

QCoro::Task<std::optional<QJsonObject>> XtreamApi::fetchSeriesInfo(QString seriesId) const
{
    if (!m_account)
        return []() -> QCoro::Task<std::optional<QJsonObject>> { co_return std::nullopt; }();
    return [](QString url, XtreamApiOptions options) -> QCoro::Task<std::optional<QJsonObject>> {
        QCoro::Task<std::optional<QJsonValue>> request = getJson(url, 4, options);
        const std::optional<QJsonValue> value = co_await std::move(request);
        if (!value || !value->isObject())
            co_return std::nullopt;
        co_return value->toObject();
    }(xtreamSeriesInfoUrl(*m_account, seriesId), m_options);
}

QCoro::Task<QJsonArray> XtreamApi::fetchEpgTable(QString streamId) const
{
    if (!m_account)
        return []() -> QCoro::Task<QJsonArray> { co_return QJsonArray(); }();
    return [](QString url, XtreamApiOptions options) -> QCoro::Task<QJsonArray> {
        QCoro::Task<std::optional<QJsonValue>> request = getJson(url, 3, options);
        const std::optional<QJsonValue> value = co_await std::move(request);
        if (!value || !value->isObject())
            co_return QJsonArray();
        const QJsonValue listings = value->toObject().value(QLatin1String("epg_listings"));
        co_return listings.isArray() ? listings.toArray() : QJsonArray();
    }(xtreamEpgTableUrl(*m_account, streamId), m_options);
}

} // namespace kelm
