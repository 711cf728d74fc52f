// A playback session without the player screen: what zapping, a multi-view slot or a pop-out
// window gets when it owns one. The first tests send the surface's reports themselves; the
// last plays two surfaces side by side on a real engine.

#include "playbacktestsupport.h"
#include "playertestsupport.h"

#include "core/resume/resumenotifier.h"
#include "playback/session/playbacksession.h"
#include "support/testclock.h"
#include "support/testmedia.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

struct SessionTest : PlayerFixture {
    TestClock clock;
    std::unique_ptr<StreamView> view;
    std::unique_ptr<PlaybackSession> session;
    QStringList notices;

    void SetUp() override
    {
        PlayerFixture::SetUp();
        session = makeSession(view);
    }
    void TearDown() override
    {
        session.reset();
        view.reset();
        PlayerFixture::TearDown();
    }
    // A session attached to a surface that is never started.
    std::unique_ptr<PlaybackSession> makeSession(std::unique_ptr<StreamView> &surface)
    {
        surface = std::make_unique<StreamView>();
        auto made = std::make_unique<PlaybackSession>();
        made->setClock(clock);
        made->setSurface(surface.get());
        QObject::connect(made.get(), &PlaybackSession::notice, [this](const QString &text, int) { notices << text; });
        return made;
    }
    QString reload() const { return QStringLiteral("reload=") + QString::number(clock.nowMs()); }
};

ContentList channels()
{
    return {playerItem("c1", "FR: News 24 FHD", "http://h/live/1.ts", {{"type", "live"}}),
            playerItem("c2", "Sport", "http://h/live/2.ts", {{"type", "live"}}),
            playerItem("c3", "News 24 HD (backup)", "http://h/live/3.ts", {{"type", "live"}})};
}

} // namespace

TEST_F(SessionTest, WalksItsListUnderTheUrlRulesWithoutAScreen)
{
    session->open(channels(), 1);
    EXPECT_EQ(session->url(), "http://h/live/2.ts?" + reload());
    EXPECT_EQ(view->url(), session->url()) << "the surface plays what the session says";

    clock.advance(1s);
    EXPECT_TRUE(session->playNextItem());
    EXPECT_EQ(session->index(), 2);
    EXPECT_EQ(view->url(), "http://h/live/3.ts?" + reload()) << "each switch gets a fresh address";
    EXPECT_FALSE(session->playNextItem()) << "no wrap-around at the end";
    EXPECT_EQ(session->index(), 2);
    EXPECT_TRUE(session->playPreviousItem());
    EXPECT_TRUE(session->playPreviousItem());
    EXPECT_FALSE(session->playPreviousItem());
    EXPECT_EQ(session->index(), 0);

    // Items chosen elsewhere, as the guide hands them over.
    const struct {
        const char *what;
        ContentItemPtr picked;
        int index;
        QString url;
    } cases[] = {
        {"a replay plays as it is, the list position kept",
         playerItem("r", "Replay", "http://h/timeshift/9.ts", {{"type", "replay"}, {"is_replay", true}}), 0,
         "http://h/timeshift/9.ts"},
        {"an item of the list plays by its index under a fresh address",
         playerItem("c2", "Sport", "http://h/live/2.ts", {{"type", "live"}}), 1, "http://h/live/2.ts?" + reload()},
        {"an item from outside plays as it is, the list position kept",
         playerItem("x", "Other", "http://h/live/77.ts", {{"type", "live"}}), 1, "http://h/live/77.ts"},
    };
    for (const auto &c : cases) {
        session->playPickedItem(c.picked);
        EXPECT_EQ(session->index(), c.index) << c.what;
        EXPECT_EQ(session->url(), c.url) << c.what;
        EXPECT_EQ(session->itemName(), c.picked->name) << c.what;
    }
}

TEST_F(SessionTest, ANamesakeFoundForAFailedItemGivesWayToTheUsersOwnChoice)
{
    for (const bool next : {true, false}) {
        session->open(channels(), next ? 0 : 2);
        Q_EMIT view->error("tcp: Connection refused");
        ASSERT_EQ(notices.last(), next ? "Backup trouvé : News 24 HD (backup)" : "Backup trouvé : FR: News 24 FHD");
        // Within the half second before the switch, the user moves to another channel.
        next ? session->playNextItem() : session->playPreviousItem();
        EXPECT_FALSE(session->backupBusy()) << "the pending switch is dropped at once";
        // The channel the user chose fails straight away: it looks for its own namesake.
        Q_EMIT view->timeout();
        EXPECT_EQ(notices.last(), "Pas de backup disponible");
        spinFor(800ms);
        EXPECT_EQ(session->index(), 1);
        EXPECT_EQ(session->itemName(), "Sport") << "the namesake of the channel left behind does not take over";
    }
}

// The place in a film is kept when the viewer leaves it, not only on the 30-second marks.
TEST_F(SessionTest, LeavingAFilmKeepsItsPlaceToTheSecond)
{
    ResumeNotifier &resume = container->get(resumeProvider);
    const ContentList films{playerItem("f1", "Film", "http://h/movie/1.mp4", {{"type", "movie"}}),
                            playerItem("f2", "Other", "http://h/movie/2.mp4", {{"type", "movie"}})};
    session->open(films, 0);
    Q_EMIT view->duration(600);
    Q_EMIT view->position(43.7);
    session->playNextItem();
    EXPECT_EQ(resume.value().value("f1").seconds, 43) << "switching item saves";

    Q_EMIT view->duration(600);
    Q_EMIT view->position(125.2);
    session.reset();
    EXPECT_EQ(resume.value().value("f2").seconds, 125) << "closing saves";

    // Leaving within the half second before the resume seek, or before the seek has landed
    // (the reports still tell the first seconds), keeps the saved place.
    session = makeSession(view);
    session->open(films, 1);
    Q_EMIT view->duration(600);
    Q_EMIT view->position(0.4);
    session->close();
    EXPECT_EQ(resume.value().value("f2").seconds, 125);
    session = makeSession(view);
    session->open(films, 1);
    Q_EMIT view->duration(600);
    ASSERT_TRUE(waitFor([&] { return notices.contains("Reprendre la lecture : 2:05"); }, 2s));
    session->close();
    EXPECT_EQ(resume.value().value("f2").seconds, 125);
    session = makeSession(view);
    session->open(films, 1);
    Q_EMIT view->duration(600);
    ASSERT_TRUE(waitFor([&] { return notices.count("Reprendre la lecture : 2:05") == 2; }, 2s));
    Q_EMIT view->position(1.6);
    session->close();
    EXPECT_EQ(resume.value().value("f2").seconds, 125);

    // Channels keep nothing.
    session = makeSession(view);
    session->open(channels(), 0);
    Q_EMIT view->position(61);
    session->close();
    EXPECT_FALSE(resume.value().contains("c1"));
}

// An item typed as a channel whose stream has a fixed duration is a film: it seeks and keeps
// its place. A stream whose duration grows as it arrives stays a channel.
TEST_F(SessionTest, AStreamWithAFixedDurationIsPlayedAsAFilm)
{
    ResumeNotifier &resume = container->get(resumeProvider);
    const ContentList m3u{playerItem("m1", "Film (2019)", "http://h/films/1.mkv", {}),
                          playerItem("m2", "Channel", "http://h/live/2.ts", {{"type", "live"}})};
    session->open(m3u, 0);
    QStringList liveChanges;
    QObject::connect(session.get(), &PlaybackSession::liveItemChanged,
                     [&] { liveChanges << (session->isLiveItem() ? "live" : "film"); });
    EXPECT_TRUE(session->isLiveItem()) << "nothing known yet";
    EXPECT_FALSE(session->seekBy(10));
    Q_EMIT view->duration(5400);
    EXPECT_FALSE(session->isLiveItem());
    EXPECT_TRUE(session->seekBy(10));
    Q_EMIT view->position(30.1);
    EXPECT_EQ(resume.value().value("m1").seconds, 30) << "the 30-second mark";
    Q_EMIT view->position(47.5);
    session->playNextItem();
    EXPECT_EQ(resume.value().value("m1").seconds, 47);

    // What has arrived of a channel, a few seconds ahead of its position.
    Q_EMIT view->position(12);
    Q_EMIT view->duration(14.5);
    Q_EMIT view->position(13);
    Q_EMIT view->duration(15.8);
    EXPECT_TRUE(session->isLiveItem());
    Q_EMIT view->duration(100);
    Q_EMIT view->duration(100.6);
    EXPECT_FALSE(session->isLiveItem());
    Q_EMIT view->duration(101.8);
    EXPECT_TRUE(session->isLiveItem()) << "a duration that moves is a live stream's";
    Q_EMIT view->position(60);
    EXPECT_FALSE(resume.value().contains("m2"));
    EXPECT_EQ(liveChanges, (QStringList{"film", "live", "live", "film", "live"}));

    // The film is offered its place when it comes back.
    session->playPreviousItem();
    Q_EMIT view->duration(5400);
    EXPECT_TRUE(waitFor([&] { return notices.contains("Reprendre la lecture : 0:47"); }, 2s));
}

TEST_F(SessionTest, HoldersChooseWhetherFailuresSwitchAndPositionsAreKept)
{
    (void)resumeBox().put(QStringLiteral("f"), resumeEntryToMap({300, 600, 1}));
    const ContentList film{playerItem("f", "Film", "http://h/movie/1.mp4", {{"type", "movie"}})};
    ResumeNotifier &resume = container->get(resumeProvider);

    // A multi-view slot: no switch, no history.
    session->setSwitchesToBackup(false);
    session->setKeepsResume(false);
    session->open(channels(), 0);
    Q_EMIT view->error("x");
    Q_EMIT view->timeout();
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(session->triedUrls().isEmpty());
    EXPECT_EQ(session->index(), 0);

    int ends = 0;
    QObject::connect(session.get(), &PlaybackSession::itemEnded, [&] { ++ends; });
    session->open(film, 0);
    Q_EMIT view->duration(600);
    Q_EMIT view->position(30.2);
    spinFor(700ms);
    EXPECT_TRUE(notices.isEmpty()) << "no resume offer";
    EXPECT_EQ(resume.value().value("f").seconds, 300) << "no save at 0:30";
    Q_EMIT view->position(599.4);
    Q_EMIT view->position(599.6);
    EXPECT_EQ(ends, 1) << "the end is still told, once";
    EXPECT_EQ(resume.value().value("f").seconds, 300) << "but not marked finished";

    // The player's own session keeps them.
    std::unique_ptr<StreamView> playerView;
    std::unique_ptr<PlaybackSession> player = makeSession(playerView);
    player->open(film, 0);
    Q_EMIT playerView->duration(600);
    Q_EMIT playerView->position(599.5);
    EXPECT_EQ(resume.value().value("f").seconds, -1);
}

// What the session tells while a channel with nowhere else to go is down; the reopening
// itself is shown on a real engine in the player's playback tests.
TEST_F(SessionTest, AChannelWithNowhereElseToGoIsUnavailableUntilItPlaysAgain)
{
    session->open(channels(), 1); // "Sport" has no namesake
    Q_EMIT view->timeout();
    EXPECT_EQ(notices.last(), "Pas de backup disponible");
    EXPECT_TRUE(session->streamUnavailable());
    Q_EMIT view->position(12.0);
    EXPECT_TRUE(session->streamUnavailable()) << "one report is no playback";
    Q_EMIT view->position(12.8);
    EXPECT_FALSE(session->streamUnavailable()) << "positions that advance: it plays again";

    // Failing again within the pause after the fruitless search still counts.
    Q_EMIT view->error("tcp: Connection refused");
    EXPECT_TRUE(session->streamUnavailable());
    session->playNextItem();
    EXPECT_FALSE(session->streamUnavailable()) << "another channel starts afresh";

    // A holder that switches nothing (a multi-view slot) recovers its channel too; a film does not
    // turn into an unavailable channel.
    session->setSwitchesToBackup(false);
    Q_EMIT view->error("x");
    EXPECT_TRUE(session->streamUnavailable());
    session->open({playerItem("f", "Film", "http://h/movie/1.mp4", {{"type", "movie"}})}, 0);
    EXPECT_FALSE(session->streamUnavailable());
    Q_EMIT view->error("x");
    EXPECT_FALSE(session->streamUnavailable());
}

TEST_F(SessionTest, ARecordingEndsWithTheItemItRecords)
{
    session->open(channels(), 0);
    int stops = 0;
    session->markRecordingStarted([&] { ++stops; });
    EXPECT_TRUE(session->recording());

    Q_EMIT view->error("x"); // a namesake of the same channel goes on being recorded
    ASSERT_TRUE(waitFor([&] { return session->index() == 2; }, 2s));
    EXPECT_EQ(stops, 0);

    EXPECT_FALSE(session->playNextItem());
    EXPECT_EQ(stops, 0) << "the end of the list: nothing moved";
    session->playPreviousItem();
    EXPECT_EQ(stops, 1) << "stopped once, when another item came";
    EXPECT_FALSE(session->recording());

    session->markRecordingStarted([&] { ++stops; });
    session->markRecordingStarted([&] { stops += 10; });
    EXPECT_EQ(stops, 2) << "a second recording ends the first";
    session.reset();
    EXPECT_EQ(stops, 12) << "the session's end stops the last one";
}

// Two surfaces, each with its own session, on one engine per surface.
TEST_F(SessionTest, TwoSurfacesPlayTheirOwnListsAndSwitchAlone)
{
    LoopbackHttpServer server;
    auto live = TestMedia::liveResponse(30);
    ASSERT_TRUE(live.ok()) << live.errorMessage().toStdString();
    server.on("/a/1.ts", ScriptedResponse::withStatus(404));
    server.on("/a/2.ts", requireUserAgent(live.value()));
    server.on("/b/1.ts", requireUserAgent(live.value()));
    server.on("/b/2.ts", requireUserAgent(live.value()));

    struct Slot {
        HeadlessSurface surface{QString()};
        PlaybackSession session;
        QStringList notices;
        Slot()
        {
            session.setSurface(surface.view.get());
            QObject::connect(&session, &PlaybackSession::notice, [this](const QString &t, int) { notices << t; });
        }
    };
    Slot a, b;
    a.session.open({playerItem("a1", "Info FHD", server.url("/a/1.ts"), {{"type", "live"}}),
                    playerItem("a2", "Info (backup)", server.url("/a/2.ts"), {{"type", "live"}})},
                   0);
    b.session.open({playerItem("b1", "Cinema", server.url("/b/1.ts"), {{"type", "live"}}),
                    playerItem("b2", "Kids", server.url("/b/2.ts"), {{"type", "live"}})},
                   0);
    a.surface.start();
    b.surface.start();

    // A's first channel fails: A alone moves to its namesake.
    ASSERT_TRUE(waitFor([&] { return a.session.index() == 1; }, 20s)) << a.notices.join(" | ").toStdString();
    ASSERT_TRUE(a.surface.playsPast(1.2, 30s));
    ASSERT_TRUE(b.surface.playsPast(1.2, 30s));
    EXPECT_EQ(b.session.index(), 0);
    EXPECT_TRUE(b.notices.isEmpty()) << b.notices.join(" | ").toStdString();
    EXPECT_TRUE(b.session.triedUrls().isEmpty());
    EXPECT_EQ(server.requestCount("/b/2.ts"), 0);

    // B switches: A keeps its stream and goes on playing, unopened again.
    const QString aUrl = a.session.url();
    const int aRequests = server.requestCount("/a/2.ts");
    const double aPosition = a.surface.record.lastPosition();
    const std::size_t mark = b.surface.record.positions.size();
    ASSERT_TRUE(b.session.playNextItem());
    ASSERT_TRUE(waitFor([&] { return server.requestCount("/b/2.ts") >= 1; }, 10s));
    ASSERT_TRUE(waitFor([&] { return b.surface.record.positions.size() > mark; }, 20s));
    const double bStart = b.surface.record.positions[mark];
    ASSERT_TRUE(b.surface.playsPast(bStart + 1.0, 20s)) << "the new channel plays";
    ASSERT_TRUE(a.surface.playsPast(aPosition + 1.0, 20s));
    EXPECT_EQ(a.session.url(), aUrl);
    EXPECT_EQ(a.surface.view->url(), aUrl);
    EXPECT_EQ(a.session.index(), 1);
    EXPECT_EQ(server.requestCount("/a/2.ts"), aRequests);
    EXPECT_TRUE(everyRequestCarries(server, "User-Agent", StreamUserAgent));
}
