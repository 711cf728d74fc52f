#include "catalogue/xtream/xtreamcatalogueloader.h"

#include "catalogue/logging.h"
#include "catalogue/xtream/xtreamcatalogueparser.h"
#include "catalogue/xtream/xtreamurls.h"
#include "core/http/httpclient.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <exception>
#include <memory>

namespace kelm {

namespace {

using ParsedCatalogue = std::shared_ptr<Result<ContentList>>;

// Runs on a pool thread; nothing it throws may reach the event loop.
ParsedCatalogue parseOffThread(const XtreamCatalogueInput &input)
{
    try {
        return std::make_shared<Result<ContentList>>(parseXtreamCatalogue(input));
    } catch (const std::exception &e) {
        return std::make_shared<Result<ContentList>>(
            makeError(QStringLiteral("Analyse du catalogue impossible: %1").arg(QString::fromUtf8(e.what()))));
    }
}

void fillCategories(const Result<QByteArray> &reply, XtreamCategoryMap &map, const char *kind)
{
    if (!reply) {
        qCWarning(lcCatalogue).noquote() << "⚠️ Xtream: catégories" << kind << "indisponibles:" << reply.errorMessage();
        return;
    }
    const Result<int> read = parseXtreamCategories(*reply, map);
    if (!read)
        qCWarning(lcCatalogue).noquote() << "⚠️ Xtream: catégories" << kind << "illisibles:" << read.errorMessage();
}

std::optional<QByteArray> streamsOrNone(Result<QByteArray> &reply, const char *kind)
{
    if (!reply) {
        qCWarning(lcCatalogue).noquote() << "⚠️ Xtream: liste" << kind << "indisponible:" << reply.errorMessage();
        return std::nullopt;
    }
    return std::move(*reply);
}

} // namespace

QCoro::Task<Result<QByteArray>> xtreamGetText(QNetworkAccessManager *client, QString url,
                                              XtreamLoadOptions options)
{
    HttpOptions http;
    http.headers = {{"User-Agent", "ZUZI Dederari Doz"}, {"Accept", "*/*"}};
    http.connectTimeout = options.connectTimeout;
    http.idleTimeout = options.receiveTimeout;
    http.maxBodyBytes = options.maxReplyBytes;
    QCoro::Task<Result<HttpResponse>> request = httpGet(client, QUrl(url), http);
    Result<HttpResponse> response = co_await std::move(request);
    if (!response)
        co_return response.error();
    if (!response->isSuccess())
        co_return makeError(QStringLiteral("HTTP %1: %2").arg(response->status).arg(redactUrl(url)));
    co_return std::move(response->body);
}

QCoro::Task<Result<ContentList>> loadXtreamCatalogue(QNetworkAccessManager *client, XtreamAccount account,
                                                     QString profileId, XtreamLoadOptions options)
{
    QPointer<QNetworkAccessManager> guard(client);
    const auto interrupted = [] { return makeError(QStringLiteral("Chargement Xtream interrompu")); };
    if (!guard)
        co_return interrupted();

    XtreamCatalogueInput input;
    input.account = account;
    input.profileId = profileId;

    {
        // Tasks start at once, so the three requests run side by side.
        auto live = xtreamGetText(client, xtreamApiUrl(account, QStringLiteral("get_live_categories")), options);
        auto vod = xtreamGetText(client, xtreamApiUrl(account, QStringLiteral("get_vod_categories")), options);
        auto series = xtreamGetText(client, xtreamApiUrl(account, QStringLiteral("get_series_categories")), options);
        fillCategories(co_await live, input.liveCats, "live");
        fillCategories(co_await vod, input.movieCats, "films");
        fillCategories(co_await series, input.seriesCats, "séries");
    }
    if (!guard)
        co_return interrupted();

    {
        auto live = xtreamGetText(client, xtreamApiUrl(account, QStringLiteral("get_live_streams")), options);
        auto vod = xtreamGetText(client, xtreamApiUrl(account, QStringLiteral("get_vod_streams")), options);
        auto series = xtreamGetText(client, xtreamApiUrl(account, QStringLiteral("get_series")), options);
        Result<QByteArray> liveReply = co_await live;
        Result<QByteArray> vodReply = co_await vod;
        Result<QByteArray> seriesReply = co_await series;
        input.liveJson = streamsOrNone(liveReply, "live");
        input.vodJson = streamsOrNone(vodReply, "films");
        input.seriesJson = streamsOrNone(seriesReply, "séries");
    }
    if (!guard)
        co_return interrupted();

    QFuture<ParsedCatalogue> parsing = QtConcurrent::run(parseOffThread, std::move(input));
    ParsedCatalogue parsed = co_await parsing;
    if (!parsed->ok()) {
        qCWarning(lcCatalogue).noquote() << "❌ Xtream:" << parsed->errorMessage();
        co_return parsed->error();
    }
    qCInfo(lcCatalogue).noquote() << "✅ Xtream:" << parsed->value().size() << "éléments chargés";
    co_return std::move(parsed->value());
}

} // namespace kelm
