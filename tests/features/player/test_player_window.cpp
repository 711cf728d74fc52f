// The player screen drawn for real at 1280 x 720 on an X server of its own: an episode plays
// with its controls, keys typed through the X server seek and leave, the countdown shows at
// the end, and the mini player shrinks the window. The window runs in a child process (this
// test program again, on its own display); its pictures go to <build>/screenshots/player-*.png.

#include "fakeplayerwindow.h"
#include "features/player/playercontroller.h"
#include "playback/playertestsupport.h"

#include "playback/surface/streamview.h"
#include "support/loopbackhttpserver.h"
#include "support/screenwindow.h"
#include "support/testmedia.h"
#include "support/waitfor.h"
#include "support/xvfbdisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Serves two purposes: its presence tells the program that it is the child, and its value is the
// folder for the pictures.
const char *const ChildVariable = "KELM_PLAYER_WINDOW";

QString screenshotFolder()
{
    return QStringLiteral(KELM_BUILD_DIR) + QStringLiteral("/screenshots");
}

// Pixels of the picture that are neither black nor grey: the video shows.
int colouredPixels(const QImage &image, QRect area)
{
    // Looks at every fourth pixel in both directions. For the 480 x 300 area used below that is
    // 120 x 75 = 9000 points, of which more than 200 must be coloured.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); y += 4)
        for (int x = area.left(); x <= area.right(); x += 4) {
            const QColor c = image.pixelColor(x, y);
            // The comparison adds 1 or 0. (200, 120, 120) has a spread of 80 and counts; (130,
            // 120, 110) has one of 20 and does not.
            n += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60;
        }
    return n;
}

// Holds the whole scenario that runs in the child. The steps build on one another: each leaves the
// player where the next expects it, so their order matters.
class PlayerWindowChild : public PlayerFixture {
public:
    void TestBody() override
    {
        (void)settings().write(SettingsKeys::controlsHideDelay, qint64(999999));
        LoopbackHttpServer server;
        ClipSpec spec;
        spec.seconds = 8;
        spec.width = 640;
        spec.height = 360;
        const auto clip = TestMedia::clip(spec);
        ASSERT_TRUE(clip.ok()) << clip.errorMessage().toStdString();
        server.on("/series/u/p/1.mp4", ScriptedResponse::file(clip.value(), "video/mp4"));
        server.on("/series/u/p/2.mp4", ScriptedResponse::file(clip.value(), "video/mp4"));
        const ContentList episodes{
            playerItem("e1", "La Série S01E01", server.url("/series/u/p/1.mp4"), {{"type", "series_episode"}}),
            playerItem("e2", "La Série S01E02", server.url("/series/u/p/2.mp4"), {{"type", "series_episode"}})};

        ScreenWindow shown;
        ASSERT_TRUE(shown.open(QStringLiteral("qrc:/qt/qml/Kelm/Player/PlayerScreen.qml"),
                               {{QStringLiteral("playlist"), QVariant::fromValue(episodes)},
                                {QStringLiteral("startIndex"), 0}}));
        QQuickWindow &window = shown.window;
        // A reference to the owning pointer and not a copy, so it still names the current screen
        // after replace() has put in another.
        std::unique_ptr<QQuickItem> &screen = shown.screen;

        auto *player = screen->property("controller").value<PlayerController *>();
        auto *view = screen->findChild<StreamView *>(QStringLiteral("playerSurface"));
        ASSERT_TRUE(player && view);
        // Ten rendered frames and no buffering mean that the picture is really running before the
        // first screenshot is taken.
        ASSERT_TRUE(waitFor([&] { return view->renderedFrames() > 10 && !player->session().buffering(); }, 30s));
        const QString folder = qEnvironmentVariable(ChildVariable);
        QDir().mkpath(folder);
        const auto shoot = [&](const QString &name) {
            const QImage shot = window.grabWindow();
            EXPECT_TRUE(shot.save(folder + QStringLiteral("/player-") + name + QStringLiteral(".png")));
            return shot;
        };
        // The key press comes from another process through the X server, so it takes the same way
        // as a real keyboard, focus included. The call blocks until xdotool ends; the effect is
        // then waited for separately.
        const auto key = [&](const char *name) {
            QProcess xdotool;
            xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(name)});
            EXPECT_TRUE(xdotool.waitForFinished(10000));
        };

        EXPECT_TRUE(player->controlsVisible());
        EXPECT_FALSE(player->overlaysHidden()) << "the window is active";
        const QImage playing = shoot(QStringLiteral("episode"));
        EXPECT_GT(colouredPixels(playing, QRect(400, 200, 480, 300)), 200) << "the picture shows";

        // The keyboard, through the X server. Down under the seek bar goes into the row of
        // buttons, marked where it is; up comes back without changing the episode.
        screen->forceActiveFocus();
        // Looks the button up anew each time and gives false when it is not there, so it can be
        // polled.
        const auto marked = [&](const char *name) {
            QQuickItem *button = screen->findChild<QQuickItem *>(QString::fromLatin1(name));
            return button && button->property("marked").toBool();
        };
        key("Down");
        ASSERT_TRUE(waitFor([&] { return marked("playPauseButton"); }, 5s));
        key("Right");
        ASSERT_TRUE(waitFor([&] { return marked("forwardButton"); }, 5s));
        shoot(QStringLiteral("row"));
        key("Up");
        ASSERT_TRUE(waitFor([&] { return !player->controlRow().isActive(); }, 5s));
        EXPECT_EQ(player->session().index(), 0);
        // Right was pressed while the row was active, so it had to move the mark and leave the
        // playback position alone.
        EXPECT_EQ(player->pendingSeekSeconds(), 0) << "walking the row did not seek";

        // A forward step.
        key("Right");
        // The same key as before, but the row is no longer active, so it now seeks by 10 s.
        ASSERT_TRUE(waitFor([&] { return player->toastText() == QStringLiteral("Seek: +10s"); }, 5s))
            << player->toastText().toStdString();
        shoot(QStringLiteral("seek"));

        // The end of the episode: the countdown, then the next episode.
        ASSERT_TRUE(waitFor([&] { return player->countdownActive(); }, 20s));
        // Gives the countdown time to be drawn before the picture is taken.
        spinFor(300ms);
        shoot(QStringLiteral("countdown"));
        ASSERT_TRUE(waitFor([&] { return player->session().index() == 1; }, 10s));

        // The mini player and back.
        player->windowModes().toggleMiniPlayer();
        // The window starts 1280 wide. Less than 500 shows that it was really shrunk and not only
        // the mode changed; on the way back it must reach 960 again.
        ASSERT_TRUE(waitFor([&] { return player->windowModes().miniMode() && window.width() < 500; }, 5s)) << window.width();
        spinFor(500ms);
        shoot(QStringLiteral("mini"));
        player->windowModes().toggleMiniPlayer();
        ASSERT_TRUE(waitFor([&] { return !player->windowModes().miniMode() && window.width() >= 960; }, 5s));

        key("Escape");
        ASSERT_TRUE(waitFor([&] { return player->isClosed(); }, 5s));
        // Exactly one pop: leaving must not go back twice.
        EXPECT_EQ(navigator->routes, QStringList{QStringLiteral("pop")});
        screen.reset();

        // A live channel: no seek bar, the programme line, and the SOS button's switch.
        const auto live = TestMedia::serveLive(server, QStringLiteral("/live/u/p/1.ts"), 60);
        const auto backup = TestMedia::serveLive(server, QStringLiteral("/live/u/p/2.ts"), 60);
        ASSERT_TRUE(live.ok() && backup.ok());
        // The unrelated channel sits between the two, so reaching index 2 shows that the backup
        // was found by its name and is not just the next entry.
        const ContentList channels{playerItem("l1", "FR: Info 24 FHD", live.value(), {{"type", "live"}}),
                                   playerItem("l2", "Sport", live.value(), {{"type", "live"}}),
                                   playerItem("l3", "Info 24 (backup)", backup.value(), {{"type", "live"}})};
        ASSERT_TRUE(shown.replace({{QStringLiteral("playlist"), QVariant::fromValue(channels)},
                                   {QStringLiteral("startIndex"), 0}}));
        // The old controller and surface went with the old screen, so both pointers have to be
        // fetched again before they are used.
        player = screen->property("controller").value<PlayerController *>();
        view = screen->findChild<StreamView *>(QStringLiteral("playerSurface"));
        ASSERT_TRUE(waitFor([&] { return view->renderedFrames() > 10 && !player->session().buffering(); }, 30s));
        EXPECT_FALSE(player->vodLayout());
        EXPECT_EQ(player->nowPlayingText(), QStringLiteral("Aucun programme"));
        shoot(QStringLiteral("live"));

        auto *sos = screen->findChild<QQuickItem *>(QStringLiteral("sosButton"));
        ASSERT_TRUE(sos);
        // The button's centre is turned into window coordinates, so the click goes through the
        // window's normal event handling and would miss a covered button.
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier,
                          sos->mapToScene(QPointF(sos->width() / 2, sos->height() / 2)).toPoint());
        ASSERT_TRUE(waitFor([&] { return player->toastText().startsWith(QStringLiteral("Backup trouvé")); }, 5s))
            << player->toastText().toStdString();
        shoot(QStringLiteral("sos"));
        ASSERT_TRUE(waitFor([&] { return player->session().index() == 2; }, 5s));
        // Counted from the switch on: ten more frames show that the backup's picture moves, where
        // the total alone would include earlier ones.
        const quint64 frames = view->renderedFrames();
        ASSERT_TRUE(waitFor([&] { return view->renderedFrames() > frames + 10; }, 20s)) << "the backup plays";
        screen.reset();
    }
};

// Runs before main(). The scenario is registered only when the variable is set, so an ordinary run
// of the program does not list it or try to open a window without its display.
[[maybe_unused]] const bool childRegistered = [] {
    if (qEnvironmentVariableIsEmpty(ChildVariable))
        return false;
    ::testing::RegisterTest("PlayerWindowChild", "PlaysAnEpisode", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test * { return new PlayerWindowChild; });
    return true;
}();

} // namespace

TEST(PlayerWindow, AnEpisodePlaysWithItsControlsKeysCountdownAndMiniPlayer)
{
    XvfbDisplay display({1280, 720});
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    QProcessEnvironment env = display.environment();
    // The child inherits the display's environment and learns from this entry both its role and
    // where to put the pictures.
    env.insert(ChildVariable, screenshotFolder());

    QProcess child;
    child.setProcessEnvironment(env);
    // Both output streams are joined, so a failure message contains the test's report together
    // with what Qt and the engine wrote.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this same program again, limited to the one test that exists only in the child.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=PlayerWindowChild.*")});
    ASSERT_TRUE(child.waitForStarted(10000));
    const bool finished = child.waitForFinished(180000);
    // Read before the child is killed, so that a run cut off after 180 s still shows how far it
    // came.
    const QString output = QString::fromUtf8(child.readAll());
    if (!finished)
        child.kill();
    ASSERT_TRUE(finished) << output.toStdString();
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    // The exit code alone is not enough: a filter that matches no test also ends with 0. This line
    // proves that the scenario ran.
    ASSERT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    EXPECT_FALSE(QImage(screenshotFolder() + QStringLiteral("/player-episode.png")).isNull());
}
