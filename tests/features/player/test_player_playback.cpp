// The player with a real engine: its surface plays media made by ffmpeg from the loopback
// server (which answers only the application's User-Agent unless a test says otherwise).

#include "playback/playbacktestsupport.h"
#include "fakeplayerwindow.h"
#include "features/player/playercontroller.h"
#include "playback/playertestsupport.h"

#include "core/resume/resumenotifier.h"
#include "support/testmedia.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QUrl>
#include <QMutex>

#include <gtest/gtest.h>

#include <atomic>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// A film long enough to seek in, cheap to make.
QString servedFilm(LoopbackHttpServer &server, const QString &path, double seconds = 90)
{
    ClipSpec spec;
    spec.seconds = seconds;
    spec.width = 160;
    spec.height = 120;
    spec.fps = 10;
    // Without a window the engine shows no picture: the sound is what plays.
    spec.withAudio = true;
    const auto clip = TestMedia::clip(spec);
    // A fatal assertion cannot be used in a function that returns a value, so a failed clip is
    // reported here and an empty address is returned.
    EXPECT_TRUE(clip.ok()) << clip.errorMessage().toStdString();
    if (!clip)
        return {};
    // Range requests are allowed because the tests seek in the film. The User-Agent check covers
    // every request for it, including those made after a seek.
    server.on(path, requireUserAgent(ScriptedResponse::file(clip.value(), "video/mp4").ranges()));
    return server.url(path);
}

// Plays through a StreamView that belongs to no window and is driven by a PlayerController, with
// the store and container of PlayerFixture behind them.
struct PlayerPlaybackTest : PlayerFixture {
    std::unique_ptr<StreamView> view;
    std::unique_ptr<PlayerController> player;

    void TearDown() override
    {
        // The player was handed the view's raw pointer, so it goes first, then the view, then the
        // container they worked with.
        player.reset();
        view.reset();
        PlayerFixture::TearDown();
    }
    // Builds a new view and player and starts at `index`. A test that calls it twice resets the
    // player in between: assigning the new view destroys the old one, which the old player would
    // still point to.
    PlayerController &play(ContentList items, int index, int timeoutSeconds = 10)
    {
        (void)settings().write(SettingsKeys::controlsHideDelay, qint64(999999));
        view = std::make_unique<StreamView>();
        view->setTimeoutSeconds(timeoutSeconds);
        player = std::make_unique<PlayerController>();
        // The list is opened before the surface is attached, and the engine is started last, when
        // the timeout, the item and the player are all in place.
        player->open(std::move(items), index);
        player->setSurface(view.get());
        view->initStreamView();
        return *player;
    }
    ::testing::AssertionResult playsPast(double seconds, std::chrono::milliseconds timeout = 20s)
    {
        // Positions are in seconds. Passing one shows that playback moved on, which an opened
        // stream alone would not show. On failure the message gives the position reached.
        if (waitFor([&] { return view->currentPosition() > seconds; }, timeout))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "position " << view->currentPosition();
    }
};

// Answers the first request with `first` and every later one with `later`, counting them.
struct CountedRoute {
    // Shared, so that the handler's copy kept by the server and this object count in the same
    // place. It is atomic so that the count holds if requests are answered on another thread.
    std::shared_ptr<std::atomic<int>> served = std::make_shared<std::atomic<int>>(0);
    RequestHandler handler(ScriptedResponse first, ScriptedResponse later) const
    {
        return [first, later, served = served](const RecordedRequest &) {
            // fetch_add returns the value before the addition: 0 for the first request, which gets
            // `first`, then 1, 2 and so on, which get `later`.
            return served->fetch_add(1) == 0 ? first : later;
        };
    }
    int count() const { return served->load(); }
};

} // namespace

TEST_F(PlayerPlaybackTest, SeeksAddUpAndAForwardSeekBeforeTheDurationIsKnownGoesForward)
{
    LoopbackHttpServer server;
    const QString url = servedFilm(server, "/movie/u/p/1.mp4");
    PlayerController &p = play({playerItem("f", "Film", url, {{"type", "movie"}})}, 0);
    // Made at once, before the engine has said how long the film is.
    p.queueSeek(30);
    // Makes sure the seek is really queued early. Clamping it to a duration of 0 would turn the
    // step of +30 into a jump to the start.
    ASSERT_EQ(p.session().duration(), 0);
    p.performQueuedSeek();
    ASSERT_TRUE(playsPast(29, 20s)) << "not back to 0";
    EXPECT_NEAR(p.session().duration(), 90, 1);

    // From about 30 s the two steps add up to +20, so playback lands near 50. If only the first
    // counted it would be near 60, and if only the second did, near 20; the bounds of 49 and 60
    // tell them apart.
    p.queueSeek(30);
    p.queueSeek(-10);
    ASSERT_TRUE(waitFor([&] { return p.pendingSeekSeconds() == 0; }, 3s));
    ASSERT_TRUE(playsPast(49));
    EXPECT_LT(view->currentPosition(), 60);

    // From about 50 s this asks for -250, and the next step asks for about 300 in a film of 90 s.
    // Both have to stop at the film's ends.
    p.queueSeek(-300);
    ASSERT_TRUE(waitFor([&] { return view->currentPosition() < 5; }, 10s)) << "clamped at 0";
    p.queueSeek(300);
    ASSERT_TRUE(waitFor([&] { return view->currentPosition() > 85; }, 10s)) << "clamped at the end";
    EXPECT_TRUE(everyRequestCarries(server, "User-Agent", StreamUserAgent));
}

TEST_F(PlayerPlaybackTest, AFilmResumesWhereItWasLeftAndSavesItsPlace)
{
    LoopbackHttpServer server;
    const QString url = servedFilm(server, "/movie/u/p/2.mp4");
    (void)resumeBox().put(QStringLiteral("f2"), resumeEntryToMap({27.4, 90, 1}));
    PlayerController &p = play({playerItem("f2", "Film", url, {{"type", "movie"}})}, 0);
    ASSERT_TRUE(playsPast(27, 20s));
    // The stored 27.4 s is shown in whole seconds, rounded down.
    EXPECT_EQ(p.toastText(), "Reprendre la lecture : 0:27");
    // ok() is tested before the value is taken, as the lookup may fail. The wait ends when the
    // stored place has moved from 27.4 to exactly 30.
    ASSERT_TRUE(waitFor([&] { return resumeBox().get(QStringLiteral("f2")).ok()
                                  && resumeEntryFromValue(resumeBox().get(QStringLiteral("f2")).value(), 0)->seconds == 30; },
                        15s))
        << "saved at 0:30, 500 ms later";
}

TEST_F(PlayerPlaybackTest, ADroppedLiveChannelIsReopenedBeforeTheBackupTakesOver)
{
    LoopbackHttpServer server;
    auto live = TestMedia::liveResponse(20);
    ASSERT_TRUE(live.ok()) << live.errorMessage().toStdString();
    ClipSpec spec;
    spec.seconds = 20;
    spec.container = "ts";
    // The clip's size in bytes times 3/20 is about what three of its 20 seconds take, as the bytes
    // are spread fairly evenly.
    const qint64 threeSeconds = QFileInfo(TestMedia::clip(spec).value()).size() * 3 / 20;
    ScriptedResponse dropping = live.value();
    dropping.resetAfter(threeSeconds);
    CountedRoute main;
    // Only the first request gets the stream that breaks off. Each reopening finds a 404, so the
    // tries run out and the backup has its turn.
    server.on("/live/u/p/1.ts", main.handler(dropping, ScriptedResponse::withStatus(404)));
    server.on("/live/u/p/2.ts", requireUserAgent(live.value()));

    PlayerController &p = play({playerItem("a", "Info FHD", server.url("/live/u/p/1.ts"), {{"type", "live"}}),
                                playerItem("b", "Info (backup)", server.url("/live/u/p/2.ts"), {{"type", "live"}})},
                               0, 6);
    ASSERT_TRUE(playsPast(1.2));
    ASSERT_TRUE(waitFor([&] { return p.session().index() == 1; }, 40s)) << "requests: " << main.count();
    // One first open plus three tries makes four. A fifth request would mean the backup came too
    // late, and fewer that the channel was given up too early.
    EXPECT_EQ(main.count(), 4) << "the first open and three tries, then the backup";
    EXPECT_TRUE(p.session().url().endsWith("/live/u/p/2.ts")) << p.session().url().toStdString();
    const double before = view->currentPosition();
    ASSERT_TRUE(waitFor([&] { return view->currentPosition() > before + 1.0 || view->currentPosition() > 1.5; }, 20s));
    EXPECT_TRUE(everyRequestCarries(server, "User-Agent", StreamUserAgent));
}

TEST_F(PlayerPlaybackTest, TryAgainReallyOpensTheStreamAgain)
{
    LoopbackHttpServer server;
    server.on("/live/u/p/1.ts", ScriptedResponse::withStatus(404));
    CountedRoute backup;
    // Both addresses answer 404, so there is no working channel to settle on and the player has to
    // keep offering to try again.
    server.on("/live/u/p/2.ts", backup.handler(ScriptedResponse::withStatus(404), ScriptedResponse::withStatus(404)));
    PlayerController &p = play({playerItem("a", "Info", server.url("/live/u/p/1.ts"), {{"type", "live"}}),
                                playerItem("b", "Info HD", server.url("/live/u/p/2.ts"), {{"type", "live"}})},
                               0);
    ASSERT_TRUE(waitFor([&] { return p.session().index() == 1 && backup.count() >= 1; }, 20s));
    ASSERT_TRUE(waitFor([&] { return p.toastText() == "Pas de backup disponible. Réessayer..."; }, 20s));
    // Only the path is compared, because the player may add a changing query to the address.
    const QString current = QUrl(p.session().url()).path();
    // Counted after the message has appeared, so the requests that led up to it do not pass for
    // the new try.
    const int before = server.requestCount(current);
    ASSERT_TRUE(waitFor([&] { return server.requestCount(current) > before; }, 10s))
        << "the same address is requested again: " << current.toStdString();
}

// A film inside an M3U list: no type, no film-like address; its stream's fixed duration
// makes it a film.
TEST_F(PlayerPlaybackTest, AFilmOfAnM3uListSeeksAndResumesAndIsNoLastChannel)
{
    LoopbackHttpServer server;
    const QString url = servedFilm(server, "/films/le_film.mp4");
    const ContentList list{playerItem("m3u-film", "Le Film (2019)", url, {})};
    PlayerController &p = play(list, 0);
    ASSERT_TRUE(playsPast(0.5));
    // The item carries no type, so the answer is waited for: it depends on the duration, which is
    // known only once the stream is open.
    ASSERT_TRUE(waitFor([&] { return !p.session().isLiveItem(); }, 10s));
    EXPECT_TRUE(p.vodLayout()) << "the seek bar and the minute steps";
    p.queueSeek(30);
    p.performQueuedSeek();
    ASSERT_TRUE(playsPast(31.5)) << "it seeks";
    p.exitPlayer();
    // The old player goes before play() builds the next view. What is read below comes from the
    // resume notifier and not from the player.
    player.reset();
    const double left = container->get(resumeProvider).savedSeconds("m3u-film");
    // Playback had passed 31.5 s when the player was left, so at least 31 has to be stored. A
    // value of 30 would be the periodic save and not the one made on leaving.
    EXPECT_GE(left, 31) << "saved where it was left, not at the 30-second mark";
    EXPECT_EQ(settings().read(SettingsKeys::lastChannelId).value(), std::nullopt) << "not a channel to start with";

    PlayerController &again = play(list, 0);
    // The exact second varies with the time taken to leave, so the text is compared up to 0:3,
    // which fits 0:30 to 0:39.
    ASSERT_TRUE(waitFor([&] { return again.toastText().startsWith("Reprendre la lecture : 0:3"); }, 20s))
        << again.toastText().toStdString();
    ASSERT_TRUE(playsPast(left)) << "resumed";
}

namespace {

// A live route whose server can go down (503) and come back, remembering when each request came.
struct FlakyLiveRoute {
    // The state is held by shared pointers, so the handler kept by the server and the test's own
    // copy see the same switch, clock and list.
    std::shared_ptr<std::atomic<bool>> up = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<QMutex> mutex = std::make_shared<QMutex>();
    std::shared_ptr<std::vector<qint64>> times = std::make_shared<std::vector<qint64>>();
    std::shared_ptr<QElapsedTimer> clock = std::make_shared<QElapsedTimer>();

    FlakyLiveRoute() { clock->start(); }
    RequestHandler handler(ScriptedResponse first, ScriptedResponse later) const
    {
        // The members are captured by name as copies of their pointers, so the handler does not
        // depend on this object staying alive.
        return [=, up = up, mutex = mutex, times = times, clock = clock](const RecordedRequest &) {
            QMutexLocker lock(mutex.get());
            // The time is noted before the switch is looked at, so refused requests count too. It
            // also means that a first request answered with 503 uses up `first`, and later ones
            // get `later`.
            times->push_back(clock->elapsed());
            if (!up->load())
                return ScriptedResponse::withStatus(503);
            return times->size() == 1 ? first : later;
        };
    }
    int count() const
    {
        QMutexLocker lock(mutex.get());
        return int(times->size());
    }
    std::vector<qint64> requestTimes() const
    {
        // The list may grow while the test reads it, so both readers take the lock. requestTimes()
        // returns a copy that stays still afterwards.
        QMutexLocker lock(mutex.get());
        return *times;
    }
};

} // namespace

TEST_F(PlayerPlaybackTest, ADroppedChannelIsSaidUnavailableAndPlaysAgainOnItsOwn)
{
    LoopbackHttpServer server;
    auto live = TestMedia::liveResponse(60);
    ASSERT_TRUE(live.ok()) << live.errorMessage().toStdString();
    ClipSpec spec;
    spec.seconds = 60;
    spec.container = "ts";
    ScriptedResponse dropping = live.value();
    // Three of the clip's 60 seconds, in bytes: the first connection breaks off there while later
    // ones run on.
    dropping.resetAfter(QFileInfo(TestMedia::clip(spec).value()).size() * 3 / 60);
    FlakyLiveRoute route;
    server.on("/live/u/p/1.ts", route.handler(dropping, live.value()));

    PlayerController &p = play({playerItem("a", "Info", server.url("/live/u/p/1.ts"), {{"type", "live"}})}, 0, 6);
    ASSERT_TRUE(playsPast(1.2));
    // Switched off while the first connection still plays, so that the reopenings after the break
    // are refused with 503.
    route.up->store(false);
    ASSERT_TRUE(waitFor([&] { return p.session().streamUnavailable(); }, 40s));
    // It keeps trying while the server is down.
    const int atUnavailable = route.count();
    ASSERT_TRUE(waitFor([&] { return route.count() >= atUnavailable + 3; }, 20s));
    EXPECT_TRUE(p.session().streamUnavailable());

    route.up->store(true);
    QElapsedTimer back;
    back.start();
    ASSERT_TRUE(waitFor([&] { return !p.session().streamUnavailable(); }, 20s));
    // The 13 s allow for one longest wait of 10 s plus the time to open the stream.
    EXPECT_LT(back.elapsed(), 13000) << "the next try comes at most 10 s later";
    const double resumedAt = view->currentPosition();
    ASSERT_TRUE(playsPast(resumedAt + 1.0)) << "it plays";

    // The tries come further and further apart, never more than 10 s.
    const std::vector<qint64> times = route.requestTimes();
    // Starts with the gap between the first two requests made after the channel was called
    // unavailable. The extra 500 ms over 10 s allow for timer and connection delays.
    for (std::size_t i = std::size_t(atUnavailable) + 1; i < times.size(); ++i)
        EXPECT_LE(times[i] - times[i - 1], 10500) << "request " << i;
    ASSERT_GE(times.size(), std::size_t(atUnavailable) + 3);
    // Compares the second gap with the first. With five requests at the time of the message, that
    // is times[7] - times[6] against times[6] - times[5]; the size check above keeps these indices
    // valid.
    EXPECT_GT(times[std::size_t(atUnavailable) + 2] - times[std::size_t(atUnavailable) + 1],
              times[std::size_t(atUnavailable) + 1] - times[std::size_t(atUnavailable)]);
}

TEST_F(PlayerPlaybackTest, AChannelStartedWithTheServerDownPlaysOnceItIsBack)
{
    LoopbackHttpServer server;
    auto live = TestMedia::liveResponse(30);
    ASSERT_TRUE(live.ok()) << live.errorMessage().toStdString();
    FlakyLiveRoute route;
    // Down before the player opens, so the very first request is refused as well.
    route.up->store(false);
    server.on("/live/u/p/1.ts", route.handler(live.value(), live.value()));

    PlayerController &p = play({playerItem("a", "Info", server.url("/live/u/p/1.ts"), {{"type", "live"}})}, 0);
    ASSERT_TRUE(waitFor([&] { return p.session().streamUnavailable(); }, 15s)) << "said, not a spinner on black";
    // Four requests: the next try would come 8 s after the last one failed.
    ASSERT_TRUE(waitFor([&] { return route.count() >= 4; }, 20s));
    route.up->store(true);
    QElapsedTimer pressed;
    pressed.start();
    p.dispatchPlayerAction(AppAction::select); // the remote's OK: try again
    ASSERT_TRUE(waitFor([&] { return !p.session().streamUnavailable(); }, 15s));
    // The wait already running would be 8 s, so recovery within 6 s can only come from the key
    // press.
    EXPECT_LT(pressed.elapsed(), 6000) << "tried at once, not at the next turn";
    ASSERT_TRUE(playsPast(1.2));
}

TEST_F(PlayerPlaybackTest, HeadersOfTheAddressGoWithEveryRequestAndStayOutOfTheLog)
{
    LoopbackHttpServer server;
    auto live = TestMedia::liveResponse(10);
    ASSERT_TRUE(live.ok());
    server.on("/live/secretuser/secretpass/7.ts", requireUserAgent(live.value(), "Agent Smith/1.0"));
    // Capturing starts before the player opens, so that the lines written while the address is
    // taken apart are covered too.
    LogCapture log;
    // Everything after the bar is a list of headers. The agent is percent-encoded here, while the
    // server asks for the decoded "Agent Smith/1.0", so the stream plays only if it was decoded.
    const QString address = server.url("/live/secretuser/secretpass/7.ts") + "|User-Agent=Agent%20Smith/1.0&Referer=http://portal.example/";
    PlayerController &p = play({playerItem("h", "Header TV", address, {{"type", "live"}})}, 0);
    ASSERT_TRUE(playsPast(1.2));
    EXPECT_TRUE(p.session().url().contains("?reload=")) << "the parameter goes into the address, before the headers";
    const QList<RecordedRequest> requests = server.requests();
    // Without a request the loop below would pass without checking anything.
    ASSERT_FALSE(requests.isEmpty());
    for (const RecordedRequest &r : requests) {
        EXPECT_EQ(r.header("Referer"), "http://portal.example/");
        EXPECT_FALSE(r.queryItem("reload").isEmpty()) << r.target.toStdString();
    }
    for (const QString &line : log.lines()) {
        EXPECT_FALSE(line.contains("secretpass")) << line.toStdString();
        EXPECT_FALSE(line.contains("Agent Smith")) << line.toStdString();
        EXPECT_FALSE(line.contains("portal.example")) << line.toStdString();
    }
}

TEST_F(PlayerPlaybackTest, LocalFilesWithEncodedNamesPlayUnderTheirOwnAddress)
{
    ClipSpec spec;
    spec.seconds = 4;
    const auto clip = TestMedia::clip(spec);
    ASSERT_TRUE(clip.ok());
    // The name holds characters that matter in an address: a bare # would start a fragment and a
    // bare % an escape. Encoded they become %23 and %25.
    const QString path = data.root() + QStringLiteral("/Séries/50% #1 été.mp4");
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(QFile::copy(clip.value(), path));
    const QString encoded = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    // Both entries point to the same file, so the address must be identical before and after the
    // switch, and anything added to it would show.
    ContentList list{playerItem("a", "Autre", encoded, {{"type", "series_episode"}, {"is_local", true}}),
                     playerItem("b", "Épisode", encoded, {{"type", "series_episode"}, {"is_local", true}})};
    PlayerController &p = play(list, 0);
    ASSERT_TRUE(playsPast(0.8));
    p.playNextItem();
    EXPECT_EQ(p.session().url(), encoded) << "no parameter on a local file, even at a switch";
    EXPECT_EQ(view->url(), encoded);
}
