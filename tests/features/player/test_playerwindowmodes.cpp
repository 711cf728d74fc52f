// Full screen and the mini player, against a window manager that applies every request at once.

#include "fakeplayerwindow.h"
#include "features/player/playercontroller.h"
#include "playback/playertestsupport.h"

#include "playback/surface/streamview.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Drives full screen and the mini player through a real controller and a fake window that records
// each request and can be changed by hand. The fixture hands that window to the player. A test
// then either runs a change to its end with run(), or starts it with a plain toggle and lets the
// event loop turn, which leaves room for a second press in between. The results are read from
// three places: the mode flags, the window's geometry and list of calls, and the stored pip
// settings. The later tests use PlayerWindowModes alone, with no player and no stores. The player
// goes before the base fixture is torn down, because it works with what that fixture set up.
struct WindowModesTest : PlayerFixture {
    FakePlayerWindow window;
    std::unique_ptr<PlayerController> player;

    void SetUp() override
    {
        PlayerFixture::SetUp();
        (void)settings().write(SettingsKeys::controlsHideDelay, qint64(999999));
        // The setting is written before the controller exists, so the controller starts with it.
        // With so long a delay the controls cannot hide by themselves, and a change of
        // controlsVisible() in a test comes from the mode.
        player = std::make_unique<PlayerController>();
        player->open({playerItem("c1", "News", "http://h/live/1.ts", {{"type", "live"}})}, 0);
        player->setPlayerWindow(&window);
        spinFor(20ms); // the styling after the first frame
    }
    void TearDown() override
    {
        player.reset();
        PlayerFixture::TearDown();
    }
    // Runs the whole change before it returns, so the lines after it can check the final state.
    // Tests about overlapping presses call the plain toggles instead, which return while the
    // change is still going on.
    void run(QCoro::Task<> task) { runTask(std::move(task)); }
    // An empty optional means that nothing was stored, which the tests tell apart from a stored
    // number.
    std::optional<double> pip(const Setting<std::optional<double>> &key) { return settings().read(key).value(); }
};

} // namespace

TEST_F(WindowModesTest, TheMiniPlayerOpensBottomRightThenWhereItWasLeft)
{
    PlayerController &p = *player;
    run(p.windowModes().toggleMiniPlayerTask());
    EXPECT_TRUE(p.windowModes().miniMode());
    EXPECT_FALSE(p.controlsVisible());
    EXPECT_TRUE(p.overlaysHidden());
    EXPECT_TRUE(window.onTop);
    // The bottom right corner of a 1920 x 1080 work area: x = 1920 - 370 = 1550 and y = 1080 - 210
    // = 870, with no margin.
    EXPECT_EQ(window.geometry, QRect(1920 - 370, 1080 - 210, 370, 210));
    EXPECT_EQ(window.minimum, QSize(100, 50));

    // Set on the window itself, past the modes. The values stored on leaving must therefore be
    // measured from the window and not be the ones the modes last asked for.
    window.geometry = QRect(40, 60, 480, 270); // the user moved and resized it
    run(p.windowModes().toggleMiniPlayerTask());
    EXPECT_FALSE(p.windowModes().miniMode());
    EXPECT_TRUE(p.controlsVisible());
    EXPECT_FALSE(window.onTop);
    EXPECT_EQ(window.geometry, QRect(100, 100, 1280, 720)) << "back to the normal window";
    // The mini player lowered the minimum to 100 x 50. It has to go up again, or the normal window
    // could be shrunk to that size.
    EXPECT_EQ(window.minimum, QSize(960, 540));
    EXPECT_EQ(pip(SettingsKeys::pipX), 40.0);
    EXPECT_EQ(pip(SettingsKeys::pipY), 60.0);
    EXPECT_EQ(pip(SettingsKeys::pipW), 480.0);
    EXPECT_EQ(pip(SettingsKeys::pipH), 270.0);

    run(p.windowModes().toggleMiniPlayerTask());
    EXPECT_EQ(window.geometry, QRect(40, 60, 480, 270)) << "second use: the stored place and size";
}

TEST_F(WindowModesTest, TwoQuickPressesCannotStoreTheWrongSize)
{
    PlayerController &p = *player;
    window.full = true;
    window.normalGeometry = QRect(100, 100, 1280, 720);
    // While full, the window measures as large as the work area. A size taken before full screen
    // is really left would be saved as the normal one.
    window.geometry = window.workArea;
    // The first press leaves full screen and waits before it measures; the second comes meanwhile.
    p.windowModes().toggleMiniPlayer();
    spinFor(20ms);
    p.windowModes().toggleMiniPlayer();
    ASSERT_TRUE(waitFor([&] { return p.windowModes().miniMode(); }, 2s));
    // Time for a second press that was queued instead of dropped to show itself: it would leave
    // the mini player again and store a width.
    spinFor(300ms);
    EXPECT_TRUE(p.windowModes().miniMode()) << "the second press was ignored";
    EXPECT_EQ(pip(SettingsKeys::pipW), std::nullopt) << "nothing stored while the first change ran";

    // Pressed again at once after the mini window appeared: still one change at a time.
    p.windowModes().toggleMiniPlayer();
    p.windowModes().toggleMiniPlayer();
    ASSERT_TRUE(waitFor([&] { return !p.windowModes().miniMode(); }, 2s));
    spinFor(300ms);
    EXPECT_FALSE(p.windowModes().miniMode());
    // Nobody moved or resized the mini window this time, so leaving stores its default size.
    EXPECT_EQ(pip(SettingsKeys::pipW), 370.0);
    EXPECT_EQ(pip(SettingsKeys::pipH), 210.0);
    EXPECT_EQ(p.windowModes().savedWindowSize(), QSize(1280, 720)) << "the normal size, not the full-screen one";
    EXPECT_EQ(window.geometry.size(), QSize(1280, 720));
}

// The width holds a text where a number is expected, so the stored place cannot be read. The
// change must still come to an end with both flags down, and not leave the player marked as mini
// or full.
TEST_F(WindowModesTest, AStoredPlaceOfAnotherKindResetsTheFlagsOnly)
{
    (void)store->box(BoxNames::settings).value()->put(QStringLiteral("pip_w"), BoxValue(QStringLiteral("big")));
    run(player->windowModes().toggleMiniPlayerTask());
    EXPECT_FALSE(player->windowModes().miniMode());
    EXPECT_FALSE(player->windowModes().fullScreen());
}

TEST_F(WindowModesTest, FullScreenTogglesOnceAtATimeAndLeavesToAUsableSize)
{
    PlayerController &p = *player;
    p.windowModes().toggleFullscreen();
    // The plain toggle raises the cover before it returns, without a turn of the event loop. That
    // is what lets the very next press be refused.
    EXPECT_TRUE(p.windowModes().transitionCover());
    p.windowModes().toggleFullscreen(); // ignored while the cover shows
    ASSERT_TRUE(waitFor([&] { return !p.windowModes().transitionCover(); }, 2s));
    EXPECT_TRUE(p.windowModes().fullScreen());
    EXPECT_TRUE(window.full);
    // The flags alone would not show a repeated request, so the calls are counted.
    EXPECT_EQ(window.calls.count("fullscreen on"), 1);

    window.normalGeometry = QRect(0, 0, 300, 200); // what full screen left behind
    window.minimum = QSize(0, 0);
    run(p.windowModes().toggleFullscreenTask());
    EXPECT_FALSE(p.windowModes().fullScreen());
    // The centre of the work area: (1920 - 1280) / 2 = 320 and (1080 - 720) / 2 = 180.
    EXPECT_EQ(window.geometry, QRect(320, 180, 1280, 720)) << "too small: 1280 x 720, centred";
}

TEST_F(WindowModesTest, FullScreenFromTheMiniPlayerGoesThroughTheNormalWindow)
{
    PlayerController &p = *player;
    run(p.windowModes().toggleMiniPlayerTask());
    ASSERT_TRUE(p.windowModes().miniMode());
    // Drops the calls made on the way into the mini player, so that both positions looked up below
    // belong to this one change.
    window.calls.clear();
    run(p.windowModes().toggleFullscreenTask());
    EXPECT_FALSE(p.windowModes().miniMode());
    EXPECT_TRUE(p.windowModes().fullScreen());
    const qsizetype restored = window.calls.indexOf("size 1280x720");
    const qsizetype full = window.calls.indexOf("fullscreen on");
    // indexOf gives -1 for a call that never came. Without this check a missing restore would
    // still pass the order check that follows.
    ASSERT_GE(restored, 0);
    EXPECT_GT(full, restored) << window.calls.join(", ").toStdString();

    // The mini player from full screen ends in the normal window.
    run(p.windowModes().toggleMiniPlayerTask());
    EXPECT_FALSE(window.full);
    run(p.windowModes().toggleMiniPlayerTask());
    EXPECT_FALSE(p.windowModes().fullScreen());
    EXPECT_FALSE(window.full);
}

TEST_F(WindowModesTest, LeavingThePlayerPutsTheWindowBackOnlyWhenItChangedIt)
{
    // Forgets what was called while the player opened. What remains is due to leaving, and a
    // player that never changed the window must ask for nothing.
    window.calls.clear();
    player->exitPlayer();
    EXPECT_TRUE(window.calls.isEmpty()) << window.calls.join(", ").toStdString();

    player = std::make_unique<PlayerController>();
    player->open({playerItem("c1", "News", "http://h/live/1.ts", {{"type", "live"}})}, 0);
    player->setPlayerWindow(&window);
    run(player->windowModes().toggleMiniPlayerTask());
    // Back (Escape) in the mini player, after the user moved it: the home gets the normal window
    // again, and the mini player's place is kept for next time.
    window.geometry.moveTopLeft(QPoint(40, 50));
    window.calls.clear();
    player->exitPlayer();
    // The list compares order as well as content: size and place come first, then the flags and
    // style, and the minimum last.
    EXPECT_EQ(window.calls, (QStringList{"size 1280x720", "move 100,100", "fullscreen off", "not on top", "style",
                                         "minimum 960x540"}));
    EXPECT_EQ(window.geometry, QRect(100, 100, 1280, 720));
    EXPECT_EQ(pip(SettingsKeys::pipX), 40);
    EXPECT_EQ(pip(SettingsKeys::pipY), 50);
    EXPECT_EQ(pip(SettingsKeys::pipW), 370);
    EXPECT_EQ(pip(SettingsKeys::pipH), 210);
    // One "pop" for each of the two players left in this test.
    EXPECT_EQ(navigator->routes, (QStringList{"pop", "pop"}));
}

TEST_F(WindowModesTest, WindowEventsReachTheSurfaceAndTheFlags)
{
    StreamView view;
    player->setSurface(&view);
    // The signals are sent by hand, with no request from the player before them. The flags must
    // follow changes that the window manager or the user makes, and at once, as no event loop runs
    // in between.
    Q_EMIT window.fullScreenEntered();
    EXPECT_TRUE(player->windowModes().fullScreen());
    Q_EMIT window.fullScreenLeft();
    EXPECT_FALSE(player->windowModes().fullScreen());
    Q_EMIT window.closing();
    EXPECT_TRUE(view.isDisposed());
}

// The window modes on their own, as a screen other than the player (or one without the app's
// stores, like a pop-out window) would hold them.

TEST(WindowModesAlone, WithoutStoresTheMiniPlayerStartsAtItsDefaultPlaceAndStoresNothing)
{
    // A container left over from an earlier test would give the modes stores to read and write,
    // and the case would no longer be the one meant here.
    ASSERT_EQ(StateContainer::current(), nullptr);
    FakePlayerWindow window;
    PlayerWindowModes modes;
    modes.setWindow(&window);
    QStringList told;
    QObject::connect(&modes, &PlayerWindowModes::miniModeEntered, [&] { told << "entered"; });
    QObject::connect(&modes, &PlayerWindowModes::miniModeLeft, [&] { told << "left"; });

    runTask(modes.toggleMiniPlayerTask());
    EXPECT_TRUE(modes.miniMode());
    EXPECT_EQ(window.geometry, QRect(1920 - 370, 1080 - 210, 370, 210));
    window.geometry.moveTopLeft(QPoint(10, 20));
    runTask(modes.toggleMiniPlayerTask());
    EXPECT_FALSE(modes.miniMode());
    EXPECT_EQ(window.geometry, QRect(100, 100, 1280, 720));
    runTask(modes.toggleMiniPlayerTask());
    // The move to 10,20 is lost: without stores the next opening is at 1550,870 again.
    EXPECT_EQ(window.geometry, QRect(1920 - 370, 1080 - 210, 370, 210)) << "nowhere to remember the place";
    EXPECT_EQ(told, (QStringList{"entered", "left", "entered"}));
}

TEST(WindowModesAlone, TheWindowsOwnChangesCountUntilTheScreenLeaves)
{
    FakePlayerWindow window;
    window.full = true;
    PlayerWindowModes modes;
    modes.setWindow(&window);
    // The window is already full, but the flag is not read in setWindow(). It stays down until the
    // event loop has run.
    EXPECT_FALSE(modes.fullScreen());
    spinFor(20ms);
    EXPECT_TRUE(modes.fullScreen()) << "read once the first frame is there";
    EXPECT_EQ(window.calls, QStringList{"style"});

    Q_EMIT window.fullScreenLeft();
    EXPECT_FALSE(modes.fullScreen());
    Q_EMIT window.fullScreenEntered();
    EXPECT_TRUE(modes.fullScreen());

    modes.leave();
    EXPECT_TRUE(window.calls.contains("fullscreen off"));
    Q_EMIT window.fullScreenEntered();
    // Of the two signals this one carries the proof. The flag was up already, so the first could
    // not show a difference, while this one would lower it.
    Q_EMIT window.fullScreenLeft();
    EXPECT_TRUE(modes.fullScreen()) << "a screen that left changes no flag";
}

TEST(WindowModesAlone, AChainOutlivesNeitherTheScreenNorTheModes)
{
    FakePlayerWindow window;
    auto modes = std::make_unique<PlayerWindowModes>();
    modes->setWindow(&window);
    modes->toggleFullscreen();
    ASSERT_TRUE(modes->transitionCover());
    modes->leave();
    // Longer than the change needs, so a step that still ran after leave() would have raised the
    // flag by now.
    spinFor(400ms);
    EXPECT_FALSE(modes->fullScreen()) << "the screen left while the window changed";

    modes = std::make_unique<PlayerWindowModes>();
    modes->setWindow(&window);
    runTask(modes->toggleMiniPlayerTask());
    ASSERT_TRUE(modes->miniMode());
    window.calls.clear();
    modes->toggleMiniPlayer(); // leaving: the last step comes after a wait
    // Destroys the modes while their own chain is waiting. When the wait ends, the chain must stop
    // without touching them; the call for the normal minimum, its last step, would show that it
    // went on.
    modes.reset();             // gone meanwhile
    spinFor(300ms);
    EXPECT_FALSE(window.calls.contains("minimum 960x540")) << window.calls.join(", ").toStdString();

    // With no window both tasks must still finish, and they may not leave a flag or the cover up.
    PlayerWindowModes windowless;
    runTask(windowless.toggleFullscreenTask());
    runTask(windowless.toggleMiniPlayerTask());
    EXPECT_FALSE(windowless.fullScreen() || windowless.miniMode() || windowless.transitionCover());
}
