/*
 * Checks how a chosen guide programme becomes a replay playlist, or is refused with a reason. The
 * first three tests call buildGuideReplay with a fixed time and panel in the context, so they need
 * no network. The last one runs prepareGuideReplay against two fake servers, where the account
 * comes from the channel or the settings and the zone from the panel itself. Small helpers build
 * programmes and channels and unwrap the plan, and each test then compares the playlist's URLs,
 * order and start index, or the refusal.
 */
#include "catalogue/guide/guidereplay.h"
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

const QTimeZone utc("UTC");

// Gives epoch milliseconds for a UTC wall time, so the instants in the tests do not move with the
// zone of the machine or with a ScopedTimeZone.
qint64 utcMs(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), utc).toMSecsSinceEpoch();
}

// The offset is that of the guide's own timestamps, in minutes. Leaving it out is not the same as
// passing 0: an absent offset lets the start fall back to local time, while 0 means the guide
// wrote +0000.
EpgProgramme programme(qint64 start, qint64 end, const QString &title, std::optional<qint16> offset = std::nullopt)
{
    EpgProgramme p{QStringLiteral("c"), start, end, title, std::nullopt};
    p.startOffsetMinutes = offset;
    return p;
}

// By default the channel has a seven-day archive, so a test that is not about the archive is not
// refused because of it. Without an account the account_ keys are absent, and the panel must then
// come from the context or the settings. The number after the underscore in the id is what the
// expected URLs carry as the stream: prof_42 gives 42.
ContentItem channel(const QString &id, std::optional<XtreamAccount> account = std::nullopt, ExtraMap archive = {
                        {QStringLiteral("tv_archive"), 1}, {QStringLiteral("tv_archive_duration"), 7}})
{
    ContentItem item(id, QStringLiteral("Chaîne"), QStringLiteral("G"), QStringLiteral("http://x/live.ts"),
                     QStringLiteral("http://x/logo.png"), QStringLiteral("c"), std::move(archive));
    if (account) {
        item.extra.insert(QStringLiteral("account_host"), account->host);
        item.extra.insert(QStringLiteral("account_user"), account->user);
        item.extra.insert(QStringLiteral("account_pass"), account->pass);
    }
    return item;
}

const XtreamAccount panel{QStringLiteral("http://panel.example"), QStringLiteral("u"), QStringLiteral("p")};

// ADD_FAILURE records the refusal without stopping the test, since a fatal assertion cannot be
// used in a function that returns a value. The caller then goes on with an empty plan, so check
// the size with ASSERT before indexing into items.
GuideReplayPlan planOf(const std::variant<GuideReplayPlan, ReplayRefusal> &outcome)
{
    if (const auto *refusal = std::get_if<ReplayRefusal>(&outcome)) {
        ADD_FAILURE() << "refused: " << int(*refusal);
        return {};
    }
    return std::get<GuideReplayPlan>(outcome);
}

QStringList urls(const GuideReplayPlan &plan)
{
    QStringList out;
    for (const ContentItemPtr &item : plan.items)
        out << item->url;
    return out;
}

} // namespace

TEST(GuideReplay, FromTheChosenProgrammeToTheOneOnAir)
{
    // 23:10, with 20:00-21:00, 21:00-22:30, 22:30-23:30 and 23:30-00:30 on the channel, listed
    // out of order as a guide may list them.
    const ProgrammeList list{programme(utcMs(2024, 3, 5, 21, 0), utcMs(2024, 3, 5, 22, 30), QStringLiteral("Deux")),
                             programme(utcMs(2024, 3, 5, 20, 0), utcMs(2024, 3, 5, 21, 0), QStringLiteral("Un")),
                             programme(utcMs(2024, 3, 5, 23, 30), utcMs(2024, 3, 6, 0, 30), QStringLiteral("Plus tard")),
                             programme(utcMs(2024, 3, 5, 22, 30), utcMs(2024, 3, 5, 23, 30), QStringLiteral("Trois"))};
    // Neither a panel zone nor a guide offset is given here, so starts are written in local time.
    // The literal times below match the UTC ones when the process runs in UTC.
    GuideReplayContext context{panel, std::nullopt, QStringLiteral("ts"), utcMs(2024, 3, 5, 23, 10)};
    const ContentItem tf1 = channel(QStringLiteral("prof_42"));

    // The index is a position in the guide's list, not in time order: 1 is "Un", the earliest. The
    // plan comes out sorted by start and stops at the programme on air, so "Plus tard", which
    // starts 20 minutes after now, is left out.
    const GuideReplayPlan plan = planOf(buildGuideReplay(tf1, list, 1, context));
    EXPECT_EQ(plan.startIndex, 0);
    EXPECT_EQ(urls(plan), QStringList({
                              "http://panel.example/timeshift/u/p/60/2024-03-05:20-00/42.ts",
                              "http://panel.example/timeshift/u/p/90/2024-03-05:21-00/42.ts",
                              // On air: its whole length.
                              "http://panel.example/timeshift/u/p/60/2024-03-05:22-30/42.ts",
                          }));
    const ContentItem &first = *plan.items.front();
    EXPECT_EQ(first.id, "prof_42_replay_2024-03-05:20-00");
    EXPECT_EQ(first.name, "REPLAY: Un");
    EXPECT_EQ(first.group, "Replay");
    EXPECT_EQ(first.logo, tf1.logo);
    // The guide id is dropped although the channel has one, and the extra map is compared whole,
    // so the channel's tv_archive keys must not carry over to the replay item.
    EXPECT_EQ(first.epgId, std::nullopt);
    EXPECT_EQ(first.extra, ExtraMap({{QStringLiteral("type"), QStringLiteral("replay")},
                                     {QStringLiteral("is_replay"), true},
                                     {QStringLiteral("original_id"), QStringLiteral("prof_42")}}));

    // The programme on air alone; the middle one starts the list at its own place.
    EXPECT_EQ(planOf(buildGuideReplay(tf1, list, 3, context)).items.size(), 1u);
    // Index 0 is "Deux" at 21:00, so the plan holds it and "Trois". The earlier "Un" is not
    // included, which is why the start index is still 0.
    const GuideReplayPlan middle = planOf(buildGuideReplay(tf1, list, 0, context));
    EXPECT_EQ(middle.items.size(), 2u);
    EXPECT_EQ(middle.startIndex, 0);
    EXPECT_EQ(std::get<ReplayRefusal>(buildGuideReplay(tf1, list, 2, context)), ReplayRefusal::NotStarted);

    // Two programmes with the chosen one's start both play, in the guide's order; the chosen
    // one (the same programme, not an equal one) is where the player starts.
    ProgrammeList twins = list;
    // Appended last, the twin has index 4 and the same 20:00 start as "Un". The plan is then Un,
    // Un bis, Deux, Trois, and playback starts at 1.
    twins.append(programme(utcMs(2024, 3, 5, 20, 0), utcMs(2024, 3, 5, 20, 30), QStringLiteral("Un bis")));
    const GuideReplayPlan both = planOf(buildGuideReplay(tf1, twins, 4, context));
    EXPECT_EQ(both.items.size(), 4u);
    EXPECT_EQ(both.items[0]->name, "REPLAY: Un");
    EXPECT_EQ(both.items[1]->name, "REPLAY: Un bis");
    EXPECT_EQ(both.startIndex, 1);

    // replay_format gives the extension, when it is a plain one.
    context.format = QStringLiteral("m3u8");
    for (const QString &url : urls(planOf(buildGuideReplay(tf1, list, 1, context))))
        EXPECT_TRUE(url.endsWith(u"/42.m3u8")) << url.toStdString();
    // The format ends up in the URL path, so a value with separators is not used at all and the
    // extension falls back to ts.
    context.format = QStringLiteral("m3u8/../../x");
    for (const QString &url : urls(planOf(buildGuideReplay(tf1, list, 1, context))))
        EXPECT_TRUE(url.endsWith(u"/42.ts")) << url.toStdString();
}

// Checks the order of precedence for the zone: the panel's, then the guide's offset, then the
// viewer's local time.
TEST(GuideReplay, TheStartIsWrittenInThePanelsWallTime)
{
    // 20:00-21:30 UTC on a winter evening.
    const qint64 start = utcMs(2024, 1, 10, 20, 0);
    const ContentItem item = channel(QStringLiteral("p_7"));
    // Each row is chosen so that a wrong source would show. In the first, New York turns 20:00 UTC
    // into 15:00, while the guide's 60 minutes or Paris would both give 21:00. In the +0000 row,
    // treating 0 as absent would also give 21:00. India and Tokyo cross midnight, so the date must
    // move along with the hour.
    const struct {
        const char *why;
        const char *viewer;
        std::optional<QTimeZone> panelZone;
        std::optional<qint16> guideOffset;
        const char *written;
    } cases[] = {
        {"a New York panel, for a viewer in Paris", "Europe/Paris", QTimeZone("America/New_York"), 60, "2024-01-10:15-00"},
        {"a panel in India", "Europe/Paris", QTimeZone("Asia/Kolkata"), std::nullopt, "2024-01-11:01-30"},
        {"no zone named: the guide's own offset", "Europe/Paris", std::nullopt, -300, "2024-01-10:15-00"},
        {"no zone, guide offset +0000", "Europe/Paris", std::nullopt, 0, "2024-01-10:20-00"},
        {"neither: local time", "Europe/Paris", std::nullopt, std::nullopt, "2024-01-10:21-00"},
        {"neither, viewer in Tokyo", "Asia/Tokyo", std::nullopt, std::nullopt, "2024-01-11:05-00"},
    };
    for (const auto &c : cases) {
        // Declared inside the loop so that each row runs under its own viewer zone.
        const ScopedTimeZone viewer(c.viewer);
        const ProgrammeList list{programme(start, start + 90 * 60'000, QStringLiteral("Film"), c.guideOffset)};
        // Now is three hours after the start, so the 90-minute programme is over and well within
        // the default archive.
        const GuideReplayContext context{panel, c.panelZone, QStringLiteral("ts"), start + 3 * 3600'000};
        const GuideReplayPlan plan = planOf(buildGuideReplay(item, list, 0, context));
        ASSERT_EQ(plan.items.size(), 1u) << c.why;
        EXPECT_EQ(plan.items[0]->url,
                  QStringLiteral("http://panel.example/timeshift/u/p/90/%1/7.ts").arg(QLatin1String(c.written)))
            << c.why;
    }
}

// The first programme began three days ago and the second an hour ago, so a two-day archive
// separates them while a four-day one holds both.
TEST(GuideReplay, OnlyInsideTheChannelsArchive)
{
    const qint64 now = utcMs(2024, 1, 10, 20, 0);
    const ProgrammeList list{programme(now - 3 * 86'400'000LL, now - 3 * 86'400'000LL + 3600'000, QStringLiteral("Old")),
                             programme(now - 3600'000, now - 1800'000, QStringLiteral("Recent"))};
    const GuideReplayContext context{panel, std::nullopt, QStringLiteral("ts"), now};
    // An empty result means that a plan was built, which lets the table write "accepted" as
    // nullopt.
    const auto refusal = [&](const ContentItem &c, int chosen) {
        const auto outcome = buildGuideReplay(c, list, chosen, context);
        return std::holds_alternative<ReplayRefusal>(outcome) ? std::optional(std::get<ReplayRefusal>(outcome))
                                                              : std::nullopt;
    };
    using Extra = ExtraMap;
    // The values may be numbers or text, and both must be understood. An archive flag without a
    // duration sets no limit that would refuse the three-day-old programme.
    const struct {
        const char *why;
        Extra archive;
        std::optional<ReplayRefusal> old, recent;
    } cases[] = {
        {"no tv_archive", Extra{}, ReplayRefusal::NotInArchive, ReplayRefusal::NotInArchive},
        {"tv_archive 0", Extra{{QStringLiteral("tv_archive"), 0}}, ReplayRefusal::NotInArchive, ReplayRefusal::NotInArchive},
        {"two days kept", Extra{{QStringLiteral("tv_archive"), 1}, {QStringLiteral("tv_archive_duration"), 2}},
         ReplayRefusal::NotInArchive, std::nullopt},
        {"text values", Extra{{QStringLiteral("tv_archive"), QStringLiteral("1")}, {QStringLiteral("tv_archive_duration"), QStringLiteral("4")}},
         std::nullopt, std::nullopt},
        {"archive of unknown depth", Extra{{QStringLiteral("tv_archive"), 1}}, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        const ContentItem item = channel(QStringLiteral("p_1"), std::nullopt, c.archive);
        EXPECT_EQ(refusal(item, 0), c.old) << c.why;
        EXPECT_EQ(refusal(item, 1), c.recent) << c.why;
    }
}

TEST(GuideReplay, AsksTheChannelsOwnPanelInItsOwnZone)
{
    const ScopedTimeZone viewer("Europe/Paris");
    FakeXtreamServer first(QStringLiteral("first"), QStringLiteral("one"));
    // The slash and the space in the password must be escaped in the URL path, otherwise the slash
    // would split it into two segments. The server must read back the original text.
    FakeXtreamServer second(QStringLiteral("second"), QStringLiteral("t/w o"));
    second.setTimeZone(QStringLiteral("America/New_York"));
    const SettingsFixture settings(first.host(), first.user(), first.pass());
    // Shared by the calls below, because it is what remembers a panel's zone between replays.
    XtreamServerZones zones;
    TestClock clock(utcMs(2024, 1, 10, 22, 0));

    // A channel of the second account, 20:00-21:30 UTC: its panel reads 15:00.
    const XtreamAccount secondAccount{second.host(), second.user(), second.pass()};
    // With this offset of 60, and with Paris as the viewer, the start would read 21:00. Only the
    // panel's own zone gives 15:00.
    const ProgrammeList list{programme(utcMs(2024, 1, 10, 20, 0), utcMs(2024, 1, 10, 21, 30), QStringLiteral("Film"), 60)};
    const auto outcome = runTask(prepareGuideReplay(channel(QStringLiteral("p2_10000"), secondAccount), list, 0,
                                                    settings.settings, zones, clock));
    const GuideReplayPlan plan = planOf(outcome);
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(second.apiCount(QString()), 1);
    // The settings' account must not be contacted when the channel names its own.
    EXPECT_EQ(first.http().requestCount(), 0);

    // What the player opens reaches the second panel with its own credentials.
    const Result<HttpResponse> reply = runTask(httpGet(HttpProfile::Streams, QUrl(plan.items[0]->url)));
    ASSERT_TRUE(reply.ok()) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply->status, 200);
    const QList<FakeXtreamServer::TimeshiftRequest> asked = second.timeshiftRequests();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].user, "second");
    EXPECT_EQ(asked[0].pass, "t/w o");
    EXPECT_EQ(asked[0].minutes, "90");
    EXPECT_EQ(asked[0].start, "2024-01-10:15-00");
    EXPECT_EQ(asked[0].streamId, "10000");
    EXPECT_EQ(asked[0].extension, "ts");

    // The zone is kept for the run: a second replay asks nothing more.
    (void)runTask(prepareGuideReplay(channel(QStringLiteral("p2_10000"), secondAccount), list, 0, settings.settings,
                                     zones, clock));
    EXPECT_EQ(second.apiCount(QString()), 1);

    // A channel that names no account goes to the settings' panel, whose zone is UTC.
    const GuideReplayPlan fallback = planOf(runTask(
        prepareGuideReplay(channel(QStringLiteral("p1_10000")), list, 0, settings.settings, zones, clock)));
    // The 20-00 in the URL shows that the panel's UTC wins over the guide's +0100, and that the
    // zone kept for the second panel is not applied to this one.
    ASSERT_EQ(fallback.items.size(), 1u);
    EXPECT_TRUE(fallback.items[0]->url.startsWith(first.host() + QStringLiteral("/timeshift/first/one/90/2024-01-10:20-00/")))
        << fallback.items[0]->url.toStdString();

    // A panel naming no known zone: the guide's offset (+0100 here), not the viewer's.
    second.setTimeZone(QStringLiteral("Mars/Olympus_Mons"));
    // A new holder is needed because the other one still has New York for this panel and would not
    // ask again.
    XtreamServerZones fresh;
    const GuideReplayPlan offset = planOf(runTask(prepareGuideReplay(
        channel(QStringLiteral("p2_10000"), secondAccount), list, 0, settings.settings, fresh, clock)));
    ASSERT_EQ(offset.items.size(), 1u);
    EXPECT_TRUE(offset.items[0]->url.contains(u"/90/2024-01-10:21-00/")) << offset.items[0]->url.toStdString();

    // Nothing to ask anybody: no account anywhere, or a programme outside the archive.
    const SettingsFixture none(std::nullopt, std::nullopt, std::nullopt);
    // Counts the requests to both servers, so that the final comparison shows both refusals were
    // decided before anything was sent.
    const int before = first.http().requestCount() + second.http().requestCount();
    EXPECT_EQ(std::get<ReplayRefusal>(runTask(prepareGuideReplay(channel(QStringLiteral("x")), list, 0,
                                                                 none.settings, zones, clock))),
              ReplayRefusal::NoAccount);
    // The empty map replaces the default archive, so the channel has an account but no tv_archive.
    EXPECT_EQ(std::get<ReplayRefusal>(runTask(prepareGuideReplay(channel(QStringLiteral("p2_10000"), secondAccount, {}),
                                                                 list, 0, settings.settings, fresh, clock))),
              ReplayRefusal::NotInArchive);
    EXPECT_EQ(first.http().requestCount() + second.http().requestCount(), before);
}
