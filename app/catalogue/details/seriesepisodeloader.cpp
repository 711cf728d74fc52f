/*
 * Loads the seasons of one series for the page and reports failures as a text rather than an
 * exception. loadSeriesEpisodes is the entry: a local series is answered at once from the item's
 * own records, while any other needs an account from seriesInfoRequest, one HTTP request, and a
 * parse on a worker thread. The parsed reply is then copied into the load that the caller
 * receives. Failures of the request or the parse go through failed, which keeps the account but no
 * seasons; a missing account yields an empty load without an error text.
 */
#include "catalogue/details/seriesepisodeloader.h"

#include "catalogue/details/extratext.h"
#include "catalogue/details/seriesinforeply.h"
#include "catalogue/logging.h"
#include "catalogue/xtream/xtreamurls.h"
#include "core/records/recordfields.h"
#include "core/settings/settingskeys.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>

namespace kelm {

namespace {

// Blanks around the number are accepted, so " 2 " gives 2; "2.5", an empty text or a number beyond
// 64 bits gives the fallback.
qint64 wholeNumberOr(const QString &text, qint64 fallback)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? n : fallback;
}

// A setting that cannot be read counts as one that is not set, so the caller tests one condition
// for both.
std::optional<QString> storedText(const Settings &settings, const Setting<std::optional<QString>> &key)
{
    Result<std::optional<QString>> value = settings.read(key);
    return value ? *value : std::nullopt;
}

// The text after the last "_" is the id sent to the server: "12_345" gives "345", and "345"
// without a mark stays whole.
QString seriesIdOf(const ContentItem &item)
{
    QString id = extraText(item, u"original_id").value_or(item.id);
    const qsizetype cut = id.lastIndexOf(u'_');
    return cut < 0 ? id : id.mid(cut + 1);
}

// A failed load of `account`'s series: the page offers to try again.
SeriesEpisodeLoad failed(const XtreamAccount &account)
{
    SeriesEpisodeLoad load;
    load.account = account;
    load.errorText = QString::fromUtf8(SeriesLoadErrorText);
    return load;
}

// A future's value must be default-constructible; a Result is not.
using ReadReply = std::shared_ptr<Result<SeriesInfoReply>>;

// Everything that may throw on the worker stays on the worker.
ReadReply readOffThread(QByteArray body, QByteArray contentType, SeriesInfo fallback)
{
    try {
        // The outer shared pointer satisfies QFuture; the Result inside still tells a parsed reply
        // from a refused one.
        return std::make_shared<Result<SeriesInfoReply>>(readSeriesInfoReply(body, contentType, fallback));
    } catch (const std::exception &e) {
        return std::make_shared<Result<SeriesInfoReply>>(makeError(QString::fromUtf8(e.what())));
    }
}

} // namespace

bool isLocalSeries(const ContentItem &item)
{
    return item.extra.isTrue(u"is_local") || item.extra.contains(u"local_episodes");
}

// Episodes are kept as listed, neither sorted nor checked for repeated ids, unlike those of a
// server reply.
SeriesEpisodeLoad loadLocalSeriesEpisodes(const ContentItem &item)
{
    SeriesEpisodeLoad load;
    const BoxValue *episodes = item.extra.find(u"local_episodes");
    const BoxValue::List *list = episodes ? episodes->as<BoxValue::List>() : nullptr;
    if (!list)
        return load;
    for (const BoxValue &value : *list) {
        const ContentItem *episode = recordOf<ContentItem>(value);
        if (!episode)
            continue; // not an episode record: nothing to list or play
        const QString key = extraText(*episode, u"season").value_or(QStringLiteral("1"));
        auto season = std::find_if(load.seasons.begin(), load.seasons.end(),
                                   [&](const SeriesSeason &s) { return s.key == key; });
        // The search ended at end(), which does not point at the new season; the iterator is taken
        // again after push_back.
        if (season == load.seasons.end()) {
            load.seasons.push_back({key, {}});
            season = load.seasons.end() - 1;
        }
        SeriesEpisode entry;
        entry.id = episode->id;
        entry.title = episode->name;
        entry.episodeNum = extraText(*episode, u"episode").value_or(QStringLiteral("0"));
        entry.season = key;
        entry.url = episode->url;
        season->episodes.push_back(std::move(entry));
    }
    // On equal values the first listed season wins. Keys "2", "1" and "Bonus" select "Bonus", as
    // it counts as 0.
    if (!load.seasons.empty()) {
        const auto first = std::min_element(load.seasons.begin(), load.seasons.end(),
                                            [](const SeriesSeason &a, const SeriesSeason &b) {
                                                return wholeNumberOr(a.key, 0) < wholeNumberOr(b.key, 0);
                                            });
        load.selectedSeason = first->key;
    }
    return load;
}

QString SeriesInfoRequest::url() const
{
    return xtreamSeriesInfoUrl(account, seriesId);
}

// Host, user and password are replaced together, so one account's password is never sent with
// another's host. A missing password alone does not bring in the settings: an item with host and
// user but no password gives no request.
std::optional<SeriesInfoRequest> seriesInfoRequest(const ContentItem &item, const Settings &settings)
{
    std::optional<QString> host = extraText(item, u"account_host");
    std::optional<QString> user = extraText(item, u"account_user");
    std::optional<QString> pass = extraText(item, u"account_pass");
    if (!host || host->isEmpty() || !user || user->isEmpty()) {
        host = storedText(settings, SettingsKeys::xtreamHost);
        user = storedText(settings, SettingsKeys::xtreamUser);
        pass = storedText(settings, SettingsKeys::xtreamPass);
    }
    // An empty password passes here; only an absent one stops the request.
    if (!host || host->isEmpty() || !user || !pass)
        return std::nullopt;
    return SeriesInfoRequest{makeXtreamAccount(*host, *user, *pass), seriesIdOf(item)};
}

SeriesInfo initialSeriesInfo(const ContentItem &item)
{
    SeriesInfo info;
    info.name = extraText(item, u"series_name").value_or(item.name);
    info.cover = item.logo.value_or(QString());
    info.plot = extraText(item, u"plot").value_or(QStringLiteral("..."));
    info.genre = QStringLiteral("Série");
    return info;
}

// The item and settings are taken by value because the coroutine may suspend at the request and at
// the parse, when references to a caller's temporaries could already dangle.
QCoro::Task<SeriesEpisodeLoad> loadSeriesEpisodes(ContentItemPtr item, Settings settings, SeriesLoadOptions options)
{
    if (!item)
        co_return SeriesEpisodeLoad();
    // Must come before the account lookup: a local item without account extras would otherwise
    // pick up the settings' account and be asked of that server.
    if (isLocalSeries(*item))
        co_return loadLocalSeriesEpisodes(*item);

    const std::optional<SeriesInfoRequest> request = seriesInfoRequest(*item, settings);
    if (!request) {
        qCInfo(lcCatalogue).noquote() << "ℹ️ Série sans compte Xtream, aucun épisode demandé : " + item->name;
        co_return SeriesEpisodeLoad();
    }
    SeriesEpisodeLoad load;
    load.account = request->account;

    QCoro::Task<Result<HttpResponse>> fetching = httpGet(HttpProfile::SeriesPage, QUrl(request->url()), options.http);
    const Result<HttpResponse> response = co_await std::move(fetching);
    if (!response) {
        qCWarning(lcCatalogue).noquote() << "❌ Épisodes : " + response.errorMessage();
        co_return failed(request->account);
    }
    if (response->status != 200) {
        // A panel's error page is a failure the page offers to retry, not a series without
        // episodes.
        qCWarning(lcCatalogue).noquote()
            << QStringLiteral("❌ Épisodes : HTTP %1 (%2)").arg(response->status).arg(redactUrl(request->url()));
        co_return failed(request->account);
    }

    // Only the name and cover serve as fallback; infoOf fills plot and genre by its own defaults,
    // so they stay empty here.
    const SeriesInfo fallback{item->name, item->logo.value_or(QString()), {}, {}};
    // The arguments are copied into the task, so the worker holds no reference to this coroutine's
    // locals.
    QFuture<ReadReply> reading =
        QtConcurrent::run(readOffThread, response->body, response->header("Content-Type"), fallback);
    const ReadReply read = co_await reading;
    const Result<SeriesInfoReply> &reply = *read;
    if (!reply) {
        // The request address is built from the account, so it is logged through redactUrl, not as
        // it is.
        qCWarning(lcCatalogue).noquote() << "❌ Épisodes : " + reply.errorMessage() + " (" + redactUrl(request->url()) + ")";
        co_return failed(request->account);
    }
    load.seasons = reply->seasons;
    load.selectedSeason = reply->selectedSeason;
    load.info = reply->info;
    co_return load;
}

} // namespace kelm
