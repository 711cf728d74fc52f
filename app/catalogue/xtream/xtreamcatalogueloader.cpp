#include "catalogue/xtream/xtreamcatalogueloader.h"

#include "catalogue/logging.h"
#include "catalogue/xtream/xtreamcatalogueparser.h"
#include "catalogue/xtream/xtreamurls.h"
#include "core/http/httpprofile.h"
#include "core/http/httpstream.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <exception>
#include <new>
#include <memory>
#include <optional>

namespace kelm {

namespace {

// One stream list, parsed.
struct ParsedList {
    Result<int> read{0};
    ContentList items;
};

// Runs on a pool thread, where the reply's body is also let go: each list is parsed as it
// completes, so a load never holds all three bodies and all their items at once. Nothing it
// throws may reach the event loop.
std::shared_ptr<ParsedList> parseListOffThread(QByteArray json, XtreamKind kind, XtreamCategoryMap cats,
                                               XtreamAccount account, QString profileId)
{
    auto parsed = std::make_shared<ParsedList>();
    try {
        parsed->read = parseXtreamStreams(std::move(json), kind, cats, account, profileId, parsed->items);
    } catch (const std::exception &e) {
        parsed->items.clear();
        parsed->read = makeError(QStringLiteral("Analyse impossible: %1").arg(QString::fromUtf8(e.what())));
    }
    json = QByteArray();
    return parsed;
}

// A reply's body as it arrives. The body grows on a worker: filling tens of megabytes of fresh
// memory costs hundreds of milliseconds on some machines, which the UI thread must not spend
// in one go. The UI thread only copies each piece out of the network buffer.
constexpr qsizetype kPieceSize = qsizetype(1) << 20;

// Room past a body's end for the JSON parser's padding (simdjson reads up to 64 bytes beyond
// it): a body gathered with it is parsed where it lies instead of being copied first.
constexpr qsizetype kParserPadding = 128;

struct CollectedBody {
    QByteArray piece;
    QByteArray text;
    qint64 announced = 0; // set aside up front, so the body never grows by copies
    bool outOfMemory = false;
    ReplyBodyTally *tally = nullptr;
    qint64 counted = 0; // the bytes of `text` the tally holds

    // The tally follows the body's allocation, not its length: that is the memory held.
    void recount()
    {
        if (!tally)
            return;
        const qint64 now = text.capacity();
        if (now > counted)
            tally->hold(now - counted);
        else if (now < counted)
            tally->release(counted - now);
        counted = now;
    }
    void forget()
    {
        if (tally)
            tally->release(counted);
        counted = 0;
    }
};

// Started from a plain function: g++ 12 mishandles lambda temporaries inside a co_await expression.
QFuture<void> appendInWorker(std::shared_ptr<CollectedBody> body, qsizetype size)
{
    // Nothing thrown on a pool thread may reach the event loop.
    return QtConcurrent::run([body = std::move(body), size] {
        try {
            if (body->text.isEmpty() && body->announced > 0)
                body->text.reserve(qsizetype(body->announced) + kParserPadding);
            body->text.append(body->piece.constData(), size);
        } catch (const std::bad_alloc &) {
            body->outOfMemory = true;
        }
        body->recount();
    });
}

// The body of a request under way, gathered whole. On success the tally still counts it
// (`held` says how much): the caller releases it once the body is gone.
QCoro::Task<Result<QByteArray>> gatherBody(HttpStream &stream, QString url, qint64 maxBodyBytes,
                                           ReplyBodyTally *tally, qint64 *held)
{
    QCoro::Task<Result<HttpResponse>> heading = stream.head();
    const Result<HttpResponse> head = co_await std::move(heading);
    if (!head)
        co_return head.error();
    if (!head->isSuccess())
        co_return makeError(QStringLiteral("HTTP %1: %2").arg(head->status).arg(redactUrl(url)));
    const qint64 announced = head->announcedLength();
    if (maxBodyBytes >= 0 && announced > maxBodyBytes)
        co_return makeError(QStringLiteral("Réponse trop grande: %1").arg(redactUrl(url)));

    auto body = std::make_shared<CollectedBody>();
    body->piece.resize(kPieceSize);
    body->announced = std::max<qint64>(announced, 0);
    body->tally = tally;
    for (;;) {
        QCoro::Task<Result<qsizetype>> reading = stream.read(body->piece.data(), body->piece.size());
        const Result<qsizetype> received = co_await std::move(reading);
        if (!received) {
            body->forget();
            co_return received.error();
        }
        if (*received == 0)
            break;
        QFuture<void> appended = appendInWorker(body, *received);
        co_await appended;
        if (body->outOfMemory) {
            body->forget();
            co_return makeError(QStringLiteral("Réponse trop grande: %1").arg(redactUrl(url)));
        }
    }
    if (held)
        *held = body->counted;
    else
        body->forget();
    co_return std::move(body->text);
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

} // namespace

QCoro::Task<Result<QByteArray>> xtreamGetText(QString url, HttpOptions http)
{
    HttpStream stream(HttpProfile::Catalogue, QUrl(url), http);
    QCoro::Task<Result<QByteArray>> gathering = gatherBody(stream, url, http.maxBodyBytes, nullptr, nullptr);
    Result<QByteArray> body = co_await std::move(gathering);
    co_return body;
}

QCoro::Task<Result<ContentList>> loadXtreamCatalogue(XtreamAccount account, QString profileId, HttpOptions http,
                                                     ReplyBodyTally *tally)
{
    XtreamCategoryMap liveCats;
    XtreamCategoryMap movieCats;
    XtreamCategoryMap seriesCats;
    {
        // Tasks start at once, so the three requests run side by side.
        auto live = xtreamGetText(xtreamApiUrl(account, QStringLiteral("get_live_categories")), http);
        auto vod = xtreamGetText(xtreamApiUrl(account, QStringLiteral("get_vod_categories")), http);
        auto series = xtreamGetText(xtreamApiUrl(account, QStringLiteral("get_series_categories")), http);
        const Result<QByteArray> liveReply = co_await std::move(live);
        const Result<QByteArray> vodReply = co_await std::move(vod);
        const Result<QByteArray> seriesReply = co_await std::move(series);
        fillCategories(liveReply, liveCats, "live");
        fillCategories(vodReply, movieCats, "films");
        fillCategories(seriesReply, seriesCats, "séries");
    }

    // The three requests start at once, so the panel prepares the lists side by side. Their
    // bodies are gathered one after another: each list is parsed, and its body freed, before
    // the next body is read; until then a body waits at the read buffer and its transfer pauses.
    // Live items in server order, then films, then series.
    struct Pending {
        QString url;
        XtreamKind kind;
        const XtreamCategoryMap *cats;
        const char *name;
        std::unique_ptr<HttpStream> stream;
    };
    Pending lists[] = {{xtreamApiUrl(account, QStringLiteral("get_live_streams")), XtreamKind::Live, &liveCats, "live", {}},
                       {xtreamApiUrl(account, QStringLiteral("get_vod_streams")), XtreamKind::Movie, &movieCats, "films", {}},
                       {xtreamApiUrl(account, QStringLiteral("get_series")), XtreamKind::Series, &seriesCats, "séries", {}}};
    for (Pending &list : lists)
        list.stream = std::make_unique<HttpStream>(HttpProfile::Catalogue, QUrl(list.url), http);
    ContentList items;
    QStringList failures;
    int usable = 0;
    int unanswered = 0;
    std::optional<Error> firstRequestError;
    for (Pending &list : lists) {
        qint64 held = 0;
        QCoro::Task<Result<QByteArray>> fetching = gatherBody(*list.stream, list.url, http.maxBodyBytes, tally, &held);
        Result<QByteArray> reply = co_await std::move(fetching);
        list.stream.reset();
        if (!reply) {
            qCWarning(lcCatalogue).noquote() << "⚠️ Xtream: liste" << list.name << "indisponible:" << reply.errorMessage();
            failures << QStringLiteral("%1: %2").arg(QString::fromUtf8(list.name), reply.errorMessage());
            if (!firstRequestError)
                firstRequestError = reply.error();
            ++unanswered;
            continue;
        }
        QFuture<std::shared_ptr<ParsedList>> parsing =
            QtConcurrent::run(parseListOffThread, std::move(*reply), list.kind, *list.cats, account, profileId);
        reply = makeError(QString()); // the body now lives only in the worker
        std::shared_ptr<ParsedList> parsed = co_await parsing;
        if (tally)
            tally->release(held);
        if (!parsed->read) {
            qCWarning(lcCatalogue).noquote() << "⚠️ Xtream" << list.name << ":" << parsed->read.errorMessage();
            failures << QStringLiteral("%1: %2").arg(QString::fromUtf8(list.name), parsed->read.errorMessage());
            continue;
        }
        ++usable;
        items.reserve(items.size() + parsed->items.size());
        for (ContentItemPtr &item : parsed->items)
            items.push_back(std::move(item));
    }
    // A dead or refusing server never replaces a stored catalogue with an empty one.
    if (usable == 0) {
        // A server that answered none of the lists is unreachable, not empty: its reason is what
        // the user needs to see.
        if (unanswered == int(std::size(lists)) && firstRequestError)
            co_return *firstRequestError;
        const QString why = QStringLiteral("Catalogue Xtream indisponible (%1)").arg(failures.join(u"; "));
        qCWarning(lcCatalogue).noquote() << "❌ Xtream:" << why;
        co_return makeError(why);
    }
    qCInfo(lcCatalogue).noquote() << "✅ Xtream:" << items.size() << "éléments chargés";
    co_return items;
}

} // namespace kelm
