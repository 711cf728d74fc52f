/*
 * Follows catch-up from a panel's archive table to a playable replay, against fake panels.
 * loadCatchupListing picks the account, asks that panel for the table and returns the started
 * programmes; catchupReplayItem then turns one entry into an item or a refusal. The tests pass the
 * same fixed moment to both steps, since what has started and what is still in the archive depend
 * on it. They also count the requests the panels receive, to show which account was used and that
 * a refusal sends nothing.
 */
#include "catalogue/catchup/catchuplisting.h"
#include "catalogue/catchup/catchupreplay.h"
#include "catalogue/xtream/xtreamcatalogueloader.h"
#include "catalogue/xtream/xtreamserverzones.h"
#include "core/http/httpprofile.h"

#include "support/fakextreamserver.h"
#include "support/scopedtimezone.h"
#include "support/testclock.h"
#include "support/waitfor.h"
#include "xtream/settingsfixture.h"

#include <QDateTime>
#include <QUrl>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;

namespace {

// Must stay above kNow, whose initialiser reads it: globals of one source file are initialised in
// the order they are defined.
const QTimeZone utc("UTC");

// The live channel with this stream id, as the catalogue load makes it from the panel.
ContentItemPtr loadedChannel(FakeXtreamServer &panel, const QString &streamId)
{
    // Goes through the real catalogue load, so the channel carries the extra values that the
    // listing and the replay read later.
    const Result<ContentList> items = runTask(
        loadXtreamCatalogue(XtreamAccount{panel.host(), panel.user(), panel.pass()}, QStringLiteral("p")));
    // ASSERT macros need a function returning void, so a failure is recorded here and null is
    // returned; callers must check the pointer before using it.
    if (!items.ok()) {
        ADD_FAILURE() << items.errorMessage().toStdString();
        return nullptr;
    }
    for (const ContentItemPtr &item : *items)
        if (item->extra.text(u"original_id") == streamId)
            return item;
    ADD_FAILURE() << "no channel " << streamId.toStdString();
    return nullptr;
}

QStringList titles(const CatchupListing &listing)
{
    // Keeps the listing's order, so comparing the result checks the sorting as well as the
    // filtering.
    QStringList out;
    for (const CatchupEntry &e : listing.entries)
        out << e.title;
    return out;
}

ContentItemPtr replayOf(const std::variant<ContentItemPtr, ReplayRefusal> &outcome)
{
    // A refusal is reported by its enum number and gives null, where std::get on the wrong
    // alternative would throw.
    if (const auto *refusal = std::get_if<ReplayRefusal>(&outcome)) {
        ADD_FAILURE() << "refused: " << int(*refusal);
        return nullptr;
    }
    return std::get<ContentItemPtr>(outcome);
}

// 05:00 UTC: midnight in New York, 06:00 in Paris.
const qint64 kNow = QDateTime(QDate(2026, 12, 17), QTime(5, 0), utc).toMSecsSinceEpoch();

} // namespace

TEST(CatchupListing, ThePanelsArchiveInItsOwnTime)
{
    const ScopedTimeZone viewer("Europe/Paris");
    FakeXtreamServer panel;
    panel.setTimeZone(QStringLiteral("America/New_York"));
    // A row is start, end, title and description. The rows are not in time order, so the
    // newest-first order expected below does not come from this table.
    panel.setArchive(QStringLiteral("10000"),
                     {{QStringLiteral("2026-12-16 20:00:00"), QStringLiteral("2026-12-16 21:29:59"),
                       QStringLiteral("Le journal"), QStringLiteral("Les titres du soir")},
                      {QStringLiteral("2026-12-17 00:30:00"), QStringLiteral("2026-12-17 01:00:00"),
                       QStringLiteral("Plus tard"), QString()},
                      {QStringLiteral("2026-12-12 20:00:00"), QStringLiteral("2026-12-12 21:00:00"),
                       QStringLiteral("Il y a cinq jours"), QString()},
                      {QStringLiteral("2026-12-16 23:59:00"), QStringLiteral("2026-12-17 00:30:00"),
                       QStringLiteral("Depuis une minute"), QString()},
                      {QStringLiteral("hier soir"), QStringLiteral("2026-12-16 23:00:00"), QStringLiteral("Illisible"),
                       QString()},
                      {QStringLiteral("2026-12-16 22:00:00"), QString(), QStringLiteral("Sans fin"), QString()}});
    const ContentItemPtr channel = loadedChannel(panel, QStringLiteral("10000"));
    ASSERT_TRUE(channel);
    // The settings hold no account, so the listing has to use the one the channel brings from the
    // catalogue load.
    const SettingsFixture settings(std::nullopt, std::nullopt, std::nullopt);
    XtreamServerZones zones;
    TestClock clock(kNow);

    const CatchupListing listing = runTask(loadCatchupListing(*channel, settings.settings, zones, clock));
    // Started before now in New York, newest first; the programme of 00:30 has not started
    // there (in Paris it would have). The unreadable start is left out.
    EXPECT_EQ(titles(listing), QStringList({"Depuis une minute", "Sans fin", "Le journal", "Il y a cinq jours"}));
    ASSERT_TRUE(listing.panelZone);
    EXPECT_EQ(listing.panelZone->id(), "America/New_York");
    EXPECT_EQ(panel.apiRequests(QStringLiteral("get_simple_data_table")).front().queryItem(QStringLiteral("stream_id")),
              "10000");

    const CatchupEntry &news = listing.entries[2];
    // The title arrives in Base64: rawTitle keeps that form, while title holds the decoded text.
    EXPECT_EQ(news.rawTitle, QString::fromLatin1(QByteArray("Le journal").toBase64()));
    EXPECT_EQ(news.description, "Les titres du soir");
    // 20:00 in New York, at UTC-5, is 01:00 UTC on the next day.
    EXPECT_EQ(news.startInstant.toMSecsSinceEpoch(),
              QDateTime(QDate(2026, 12, 17), QTime(1, 0), utc).toMSecsSinceEpoch());
    // It is midnight on the 17th in New York, so this start is 4 hours old; the one of the 12th is
    // 4 days and 4 hours old.
    EXPECT_TRUE(news.inArchive);
    // The panel keeps three days.
    EXPECT_FALSE(listing.entries[3].inArchive);

    // Playing: the start as the panel wrote it, the length truncated to whole minutes, the
    // title undecoded after "REPLAY : ".
    const ContentItemPtr replay = replayOf(catchupReplayItem(*channel, listing, news, kNow));
    ASSERT_TRUE(replay);
    // From 20:00:00 to 21:29:59 is 89 minutes and 59 seconds, hence 89 in the path. The start is
    // in New York time, neither UTC nor the viewer's.
    EXPECT_EQ(replay->url, panel.host() + QStringLiteral("/timeshift/demo/s3cret/89/2026-12-16:20-00/10000.ts"));
    EXPECT_EQ(replay->id, channel->id + QStringLiteral("_replay"));
    EXPECT_EQ(replay->name, QStringLiteral("REPLAY : ") + *news.rawTitle);
    EXPECT_EQ(replay->group, "Replay");
    EXPECT_EQ(replay->logo, channel->logo);
    EXPECT_EQ(replay->epgId, std::nullopt);
    // The whole map is compared, so a channel key such as original_id that slipped into the replay
    // would fail here.
    EXPECT_EQ(replay->extra, ExtraMap({{QStringLiteral("type"), QStringLiteral("replay")},
                                       {QStringLiteral("is_replay"), true}}));
    // Fetches the address for real, so the fake panel has to recognise the path and split it into
    // the start and minutes checked below.
    const Result<HttpResponse> played = runTask(httpGet(HttpProfile::Streams, QUrl(replay->url)));
    ASSERT_TRUE(played.ok());
    EXPECT_EQ(played->status, 200);
    ASSERT_EQ(panel.timeshiftRequests().size(), 1);
    EXPECT_EQ(panel.timeshiftRequests()[0].start, "2026-12-16:20-00");
    EXPECT_EQ(panel.timeshiftRequests()[0].minutes, "89");

    // Too old for the archive, or without an end: refused, nothing is sent.
    EXPECT_EQ(std::get<ReplayRefusal>(catchupReplayItem(*channel, listing, listing.entries[3], kNow)),
              ReplayRefusal::NotInArchive);
    // This programme began at 22:00, two hours before now, so its age is no obstacle; without an
    // end there is no length to put in the path.
    EXPECT_EQ(std::get<ReplayRefusal>(catchupReplayItem(*channel, listing, listing.entries[1], kNow)),
              ReplayRefusal::NoTimes);
    // Still the one request from playing the news above.
    EXPECT_EQ(panel.timeshiftRequests().size(), 1);
}

TEST(CatchupListing, TheChannelsOwnAccountAndStreamId)
{
    FakeXtreamServer first(QStringLiteral("first"), QStringLiteral("one"));
    FakeXtreamServer second(QStringLiteral("second"), QStringLiteral("two"));
    // The settings name the first panel, so a request that ignored the channel's own account would
    // show up in that panel's count.
    const SettingsFixture settings(first.host(), first.user(), first.pass());
    XtreamServerZones zones;
    TestClock clock(kNow);

    // A channel of the second account, id abc_123 with original_id 123.
    ContentItem channel(QStringLiteral("abc_123"), QStringLiteral("Chaîne"), std::nullopt, QString(), std::nullopt,
                        std::nullopt,
                        {{QStringLiteral("account_host"), second.host()},
                         {QStringLiteral("account_user"), second.user()},
                         {QStringLiteral("account_pass"), second.pass()},
                         {QStringLiteral("original_id"), QStringLiteral("123")},
                         {QStringLiteral("tv_archive"), QStringLiteral("1")}});
    const CatchupListing listing = runTask(loadCatchupListing(channel, settings.settings, zones, clock));
    ASSERT_EQ(listing.entries.size(), 4u); // the recorded table: four programmes before 05:00 UTC
    EXPECT_EQ(listing.entries.front().title, "Overnight Update");
    EXPECT_EQ(second.apiRequests(QStringLiteral("get_simple_data_table")).front().queryItem(QStringLiteral("stream_id")),
              "123");
    EXPECT_EQ(first.http().requestCount(), 0);
    const ContentItemPtr replay = replayOf(catchupReplayItem(channel, listing, listing.entries.front(), kNow));
    ASSERT_TRUE(replay);
    // catchupReplayItem is given no settings, so the host and login come from the channel or its
    // listing.
    EXPECT_TRUE(replay->url.startsWith(second.host() + QStringLiteral("/timeshift/second/two/30/2026-12-17:03-00/")));
    EXPECT_TRUE(replay->url.endsWith(u"/123.ts"));

    // Without an account of its own, the settings' account.
    channel.extra.remove(u"account_host");
    // Losing the host alone is enough to fall back: the channel still has the second account's
    // user and password, yet the first panel gets the request.
    const CatchupListing fallback = runTask(loadCatchupListing(channel, settings.settings, zones, clock));
    EXPECT_EQ(fallback.entries.size(), 4u);
    EXPECT_EQ(first.apiCount(QStringLiteral("get_simple_data_table")), 1);

    // No account at all: an empty listing, no request.
    const SettingsFixture none(std::nullopt, std::nullopt, std::nullopt);
    // Both panels are counted, because the channel still carries part of the second account. The
    // count must be taken after the two loads above.
    const int before = first.http().requestCount() + second.http().requestCount();
    const CatchupListing nothing = runTask(loadCatchupListing(channel, none.settings, zones, clock));
    EXPECT_TRUE(nothing.entries.empty());
    EXPECT_FALSE(nothing.account);
    EXPECT_EQ(first.http().requestCount() + second.http().requestCount(), before);
}

TEST(CatchupListing, AChannelWithoutArchiveSendsNoReplay)
{
    FakeXtreamServer panel;
    // The undefined duration leaves the key out of the channel altogether, while the archive flag
    // stays present as 0.
    panel.setLiveArchive(QStringLiteral("10001"), 0, QJsonValue(QJsonValue::Undefined));
    const ContentItemPtr channel = loadedChannel(panel, QStringLiteral("10001"));
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->extra.value(u"tv_archive"), BoxValue(0));
    EXPECT_FALSE(channel->extra.contains(u"tv_archive_duration"));

    const SettingsFixture settings(std::nullopt, std::nullopt, std::nullopt);
    XtreamServerZones zones;
    TestClock clock(kNow);
    const CatchupListing listing = runTask(loadCatchupListing(*channel, settings.settings, zones, clock));
    // An empty listing would let the loop below pass without checking anything. The programmes are
    // still listed without an archive; it is their replay that is refused.
    ASSERT_FALSE(listing.entries.empty());
    for (const CatchupEntry &e : listing.entries) {
        EXPECT_FALSE(e.inArchive);
        EXPECT_EQ(std::get<ReplayRefusal>(catchupReplayItem(*channel, listing, e, kNow)), ReplayRefusal::NotInArchive);
    }
    EXPECT_TRUE(panel.timeshiftRequests().isEmpty());

    // A server whose reply is no archive table lists nothing.
    panel.answer(QStringLiteral("get_simple_data_table"), FakeXtreamServer::htmlPage(500));
    XtreamApiOptions quick;
    // Returns at once, so a pause asked for through this hook costs the test no time. The return
    // type has to be written out, as a coroutine lambda cannot deduce it.
    quick.wait = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
    EXPECT_TRUE(runTask(loadCatchupListing(*channel, settings.settings, zones, clock, quick)).entries.empty());
}
