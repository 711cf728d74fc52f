#include "catalogue/xtream/xtreamcatalogueloader.h"

#include "catalogue/logging.h"
#include "catalogue/xtream/xtreamcatalogueparser.h"
#include "catalogue/xtream/xtreamurls.h"
#include "core/http/httpprofile.h"
#include "core/http/httpstream.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <exception>
#include <new>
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

// A reply's body as it arrives. The body grows on a worker: filling tens of megabytes of fresh
// memory costs hundreds of milliseconds on some machines, which the UI thread must not spend
// in one go. The UI thread only copies each piece out of the network buffer.
constexpr qsizetype kPieceSize = qsizetype(1) << 20;

struct CollectedBody {
    QByteArray piece;
    QByteArray text;
    bool outOfMemory = false;
};

// Started from a plain function: g++ 12 mishandles lambda temporaries inside a co_await expression.
QFuture<void> appendInWorker(std::shared_ptr<CollectedBody> body, qsizetype size)
{
    // Nothing thrown on a pool thread may reach the event loop.
    return QtConcurrent::run([body = std::move(body), size] {
        try {
            body->text.append(body->piece.constData(), size);
        } catch (const std::bad_alloc &) {
            body->outOfMemory = true;
        }
    });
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

QCoro::Task<Result<QByteArray>> xtreamGetText(QString url, HttpOptions http)
{
    HttpStream stream(HttpProfile::Catalogue, QUrl(url), http);
    QCoro::Task<Result<HttpResponse>> heading = stream.head();
    const Result<HttpResponse> head = co_await std::move(heading);
    if (!head)
        co_return head.error();
    if (!head->isSuccess())
        co_return makeError(QStringLiteral("HTTP %1: %2").arg(head->status).arg(redactUrl(url)));

    auto body = std::make_shared<CollectedBody>();
    body->piece.resize(kPieceSize);
    for (;;) {
        QCoro::Task<Result<qsizetype>> reading = stream.read(body->piece.data(), body->piece.size());
        const Result<qsizetype> received = co_await std::move(reading);
        if (!received)
            co_return received.error();
        if (*received == 0)
            break;
        QFuture<void> appended = appendInWorker(body, *received);
        co_await appended;
        if (body->outOfMemory)
            co_return makeError(QStringLiteral("Réponse trop grande: %1").arg(redactUrl(url)));
    }
    co_return std::move(body->text);
}

QCoro::Task<Result<ContentList>> loadXtreamCatalogue(XtreamAccount account, QString profileId, HttpOptions http)
{
    XtreamCatalogueInput input;
    input.account = account;
    input.profileId = profileId;

    {
        // Tasks start at once, so the three requests run side by side.
        auto live = xtreamGetText(xtreamApiUrl(account, QStringLiteral("get_live_categories")), http);
        auto vod = xtreamGetText(xtreamApiUrl(account, QStringLiteral("get_vod_categories")), http);
        auto series = xtreamGetText(xtreamApiUrl(account, QStringLiteral("get_series_categories")), http);
        const Result<QByteArray> liveReply = co_await std::move(live);
        const Result<QByteArray> vodReply = co_await std::move(vod);
        const Result<QByteArray> seriesReply = co_await std::move(series);
        fillCategories(liveReply, input.liveCats, "live");
        fillCategories(vodReply, input.movieCats, "films");
        fillCategories(seriesReply, input.seriesCats, "séries");
    }

    {
        auto live = xtreamGetText(xtreamApiUrl(account, QStringLiteral("get_live_streams")), http);
        auto vod = xtreamGetText(xtreamApiUrl(account, QStringLiteral("get_vod_streams")), http);
        auto series = xtreamGetText(xtreamApiUrl(account, QStringLiteral("get_series")), http);
        Result<QByteArray> liveReply = co_await std::move(live);
        Result<QByteArray> vodReply = co_await std::move(vod);
        Result<QByteArray> seriesReply = co_await std::move(series);
        // A server that answered none of the lists is unreachable, not empty: its reason is
        // what the user needs to see.
        if (!liveReply && !vodReply && !seriesReply)
            co_return liveReply.error();
        input.liveJson = streamsOrNone(liveReply, "live");
        input.vodJson = streamsOrNone(vodReply, "films");
        input.seriesJson = streamsOrNone(seriesReply, "séries");
    }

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
