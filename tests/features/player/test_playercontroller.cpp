// The player screen's behaviour without a window or an engine: the surface is a StreamView
// that is never started, whose reports the tests send themselves.

#include "fakeplayerwindow.h"
#include "features/player/playercontroller.h"
#include "playback/playertestsupport.h"

#include "catalogue/contentlist/contentlistnotifier.h"
#include "core/input/keymapping.h"
#include "core/parental/parentalnotifier.h"
#include "core/input/logicalkeys.h"
#include "core/resume/resumenotifier.h"
#include "playback/surface/streamview.h"
#include "support/waitfor.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Runs a PlayerController against a surface that plays nothing, so each test takes both sides: it
// acts as the user through keys, taps, drags and buttons, and as the engine by emitting the
// surface's own signals. open() wires the two together, and report() stands for playback progress.
// Results are read from the session, the toast, the controls, the navigator and the stored
// settings. Work that runs on a timer is awaited with waitFor, while spinFor lets time pass where
// nothing may happen or a step must still be pending.
struct PlayerControllerTest : PlayerFixture {
    std::unique_ptr<PlayerController> player;
    std::unique_ptr<StreamView> view;

    // 999999 lies above the 100000 from which the controls never hide by themselves, so a check of
    // their visibility does not race a timer. Tests about hiding write their own delay over it.
    void SetUp() override
    {
        PlayerFixture::SetUp();
        // The controls stay unless a test wants them to hide.
        (void)settings().write(SettingsKeys::controlsHideDelay, qint64(999999));
    }
    void TearDown() override
    {
        // The controller goes before the surface, because setSurface() gave it a plain pointer to
        // an object that the fixture owns.
        player.reset();
        view.reset();
        PlayerFixture::TearDown();
    }
    // The surface is attached before the list opens, so the first address already has somewhere to
    // go and a test can read it from the view on the next line. The returned reference ends with
    // player.reset() or with the next open().
    PlayerController &open(ContentList items, int index)
    {
        view = std::make_unique<StreamView>();
        player = std::make_unique<PlayerController>();
        player->setSurface(view.get());
        player->open(std::move(items), index);
        return *player;
    }
    // The duration goes out first so that the position is measured against it: 599.5 means the end
    // only once 600 is known. The other way round, the position would be judged by the previous
    // item's length.
    void report(double position, double duration)
    {
        Q_EMIT view->duration(duration);
        Q_EMIT view->position(position);
    }
    // This is the notifier's state in memory, which changes as soon as a position is reported.
    // resumeBox() is the stored side and follows later, so tests wait for that one.
    ResumeNotifier &resume() { return container->get(resumeProvider); }
};

// Ids count from 1 and list positions from 0, so episodes(5) opened at 2 starts on ep3.
ContentList episodes(int n)
{
    ContentList list;
    for (int i = 1; i <= n; ++i)
        list.push_back(playerItem(QStringLiteral("ep%1").arg(i), QStringLiteral("Episode %1").arg(i),
                                  QStringLiteral("http://h/series/u/p/%1.mkv").arg(i), {{"type", "series_episode"}}));
    return list;
}

// The first and third names both come down to "News 24" once the country prefix, the quality tag
// and "(backup)" are set aside, while "Sport" matches neither. The backup for position 0 is
// therefore position 2 and not simply the next item.
ContentList channels()
{
    return {playerItem("c1", "FR: News 24 FHD", "http://h/live/u/p/1.ts", {{"type", "live"}}),
            playerItem("c2", "Sport", "http://h/live/u/p/2.ts", {{"type", "live"}}),
            playerItem("c3", "News 24 HD (backup)", "http://h/live/u/p/3.ts", {{"type", "live"}})};
}

} // namespace

TEST_F(PlayerControllerTest, OpensWithTheRightUrlAndMovesThroughTheList)
{
    PlayerController &p = open(episodes(3), 0);
    EXPECT_EQ(p.session().url(), "http://h/series/u/p/1.mkv") << "an episode opens without the parameter";
    EXPECT_EQ(view->url(), p.session().url()) << "the surface got it";
    EXPECT_TRUE(p.vodLayout());

    p.playPreviousItem();
    EXPECT_EQ(p.session().index(), 0) << "nothing before the first";
    p.playNextItem();
    EXPECT_EQ(p.session().index(), 1);
    // The reload value differs from run to run, so a pattern stands in for a fixed string. It is
    // anchored at both ends, so a missing, shorter or doubled parameter fails.
    EXPECT_TRUE(QRegularExpression("^http://h/series/u/p/2\\.mkv\\?reload=\\d{13}$").match(p.session().url()).hasMatch())
        << p.session().url().toStdString();
    p.session().playItemAt(2);
    p.playNextItem();
    EXPECT_EQ(p.session().index(), 2) << "nothing after the last";
    EXPECT_FALSE(p.session().hasNext());
}

TEST_F(PlayerControllerTest, PerStreamHeadersOfThePlaylistEntryReachTheSurfaceBeforeItsAddress)
{
    // The two entries carry their headers differently: the first in its metadata, the second
    // behind a pipe in the address itself. Nothing of the first may survive into the second.
    ContentList list{playerItem("c1", "A", "http://h/live/1.ts",
                                {{"type", "live"}, {"http_user_agent", "Agent/2"}, {"http_referrer", "http://ref/"}}),
                     playerItem("c2", "B", "http://h/live/2.ts|User-Agent=Other", {{"type", "live"}})};
    PlayerController &p = open(list, 0);
    EXPECT_EQ(view->httpUserAgent(), "Agent/2");
    EXPECT_EQ(view->httpReferrer(), "http://ref/");

    QStringList seen;
    // The user agent is sampled at the moment the address changes, which proves the order of the
    // two steps. Reading both after the switch would also pass if the old header were cleared too
    // late.
    QObject::connect(view.get(), &StreamView::urlChanged, [&] { seen << view->httpUserAgent() + " " + view->url(); });
    p.playNextItem();
    ASSERT_EQ(seen.size(), 1);
    // The leading space is the separator after an empty user agent. The reload parameter has to
    // sit before the pipe, as in 2.ts?reload=...|User-Agent=Other, or it would become part of the
    // header.
    EXPECT_TRUE(seen[0].startsWith(" http://h/live/2.ts?reload=")) << "the previous item's headers are gone first";
    EXPECT_TRUE(seen[0].endsWith("|User-Agent=Other")) << seen[0].toStdString();
}

TEST_F(PlayerControllerTest, KeysRunTheirBoundActions)
{
    ContentList list = episodes(3);
    // With the channel in front the positions are 0 live, 1 ep1, 2 ep2 and 3 ep3, so one press of
    // Up goes from an item that cannot seek to one that can.
    list.insert(list.begin(), playerItem("live", "Live", "http://h/live/1.ts", {{"type", "live"}}));
    PlayerController &p = open(list, 0);

    // On a live channel the arrows that seek do nothing; up plays the next item.
    EXPECT_TRUE(p.onPlayerKey(Qt::Key_Left, Qt::NoModifier, false));
    // The key still counts as handled, since it is bound; only its effect is missing on a channel.
    EXPECT_EQ(p.pendingSeekSeconds(), 0);
    EXPECT_FALSE(p.toastVisible());
    EXPECT_TRUE(p.onPlayerKey(Qt::Key_Up, Qt::NoModifier, false));
    EXPECT_EQ(p.session().index(), 1);
    EXPECT_FALSE(p.onPlayerKey(Qt::Key_Up, Qt::NoModifier, true)) << "repeats of a held key do not count";
    EXPECT_EQ(p.session().index(), 1);

    // On an episode they seek.
    p.onPlayerKey(Qt::Key_Left, Qt::NoModifier, false);
    EXPECT_EQ(p.pendingSeekSeconds(), -10);
    EXPECT_EQ(p.toastText(), "Seek: -10s");

    // A changed binding applies at once: W now plays the next item, Up no longer does.
    KeyMapping mapping = defaultKeyBindings();
    // The binding holds 119 while Qt::Key_W is 87, so the press has to be translated before it is
    // compared with the mapping.
    mapping[AppAction::up] = {119, QStringLiteral("W")};
    container->get(keyMappingProvider).publish(mapping);
    EXPECT_FALSE(p.onPlayerKey(Qt::Key_Up, Qt::NoModifier, false));
    EXPECT_TRUE(p.onPlayerKey(Qt::Key_W, Qt::NoModifier, false));
    EXPECT_EQ(p.session().index(), 2);
    EXPECT_FALSE(p.onPlayerKey(Qt::Key_Q, Qt::NoModifier, false)) << "unbound";

    EXPECT_TRUE(p.onPlayerKey(Qt::Key_Escape, Qt::NoModifier, false));
    EXPECT_TRUE(p.isClosed());
    // Exactly one "pop" is expected, so closing must not navigate twice.
    EXPECT_EQ(navigator->routes, QStringList{"pop"});
}

// The row of buttons by remote: the way in is an arrow with no other use while the controls
// show, the arrows walk the row, select presses, up or back come out; outside the row every key
// keeps its player action, and the controls stay as long as the remote is in their row.
TEST_F(PlayerControllerTest, TheRemoteWalksTheControlRowAndLeavesThePlayersKeysAlone)
{
    FakePlayerWindow window;
    PlayerController &p = open(channels(), 0);
    p.setPlayerWindow(&window);
    PlayerControlRow &row = p.controlRow();
    // The order of this list is the order in which the arrows walk. playPauseButton, where the
    // remote enters, is third of nine.
    const QStringList shown{"previousButton", "rewindButton", "playPauseButton", "forwardButton", "nextButton",
                            "sosButton",      "sidePanelButton", "recordButton", "guideButton"};
    row.setButtons(shown);
    QStringList pressed;
    QObject::connect(&row, &PlayerControlRow::pressed, [&](const QString &b) { pressed << b; });
    const auto key = [&](Qt::Key k) { return p.onPlayerKey(k, Qt::NoModifier, false); };
    ASSERT_TRUE(p.controlsVisible());

    // A channel zaps with up and down while the controls show, and the row stays out of it.
    key(Qt::Key_Up);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(p.session().index(), 0) << "next, previous, and nothing before the first";
    EXPECT_FALSE(row.isActive());

    // Right on a channel (which does not seek) goes into the row at play/pause.
    EXPECT_TRUE(key(Qt::Key_Right));
    EXPECT_EQ(row.focused(), "playPauseButton");
    EXPECT_FALSE(p.toastVisible()) << "no seek";
    // Six steps lead from playPauseButton to guideButton; the other four must stay there and
    // neither wrap round nor leave the row.
    for (int i = 0; i < 10; ++i)
        key(Qt::Key_Right);
    EXPECT_EQ(row.focused(), "guideButton") << "the row's end holds";
    // One step back from guideButton is recordButton, the first press recorded. Seven more steps
    // reach previousButton, and the rest of the ten again hold at the end.
    key(Qt::Key_Left);
    key(Qt::Key_Return);
    for (int i = 0; i < 10; ++i)
        key(Qt::Key_Left);
    EXPECT_EQ(row.focused(), "previousButton");
    key(Qt::Key_Return);
    EXPECT_EQ(pressed, (QStringList{"recordButton", "previousButton"}));

    // In the row, down and back change nothing else: no channel, no leaving the player.
    key(Qt::Key_Down);
    EXPECT_EQ(p.session().index(), 0);
    EXPECT_TRUE(row.isActive());
    key(Qt::Key_Escape);
    EXPECT_FALSE(row.isActive()) << "back leaves the row";
    EXPECT_FALSE(p.isClosed()) << "and only the row";

    // The controls stay while the remote is in the row, and their time starts when it leaves.
    key(Qt::Key_Left);
    ASSERT_TRUE(row.isActive());
    (void)settings().write(SettingsKeys::controlsHideDelay, qint64(0));
    // The timer is asked for explicitly while the remote is in the row. With a delay of 0 the
    // controls would be gone at the next turn, so still seeing them after 200 ms shows that the
    // row holds them.
    p.armControlsAutoHide();
    spinFor(200ms);
    EXPECT_TRUE(p.controlsVisible());
    key(Qt::Key_Up);
    EXPECT_FALSE(row.isActive());
    EXPECT_EQ(p.session().index(), 0) << "up only left the row";
    ASSERT_TRUE(waitFor([&] { return !p.controlsVisible(); }, 2s));

    // Hidden controls have no row: the arrows are the player's again.
    EXPECT_TRUE(key(Qt::Key_Right));
    EXPECT_FALSE(row.isActive());
    key(Qt::Key_Up);
    EXPECT_EQ(p.session().index(), 1);

    // Info while in the row hides the controls and takes the remote out with them.
    (void)settings().write(SettingsKeys::controlsHideDelay, qint64(999999));
    p.showControls();
    key(Qt::Key_Left);
    ASSERT_TRUE(row.isActive());
    key(Qt::Key_F1);
    EXPECT_FALSE(p.controlsVisible());
    EXPECT_FALSE(row.isActive());

    // So does the mini player.
    p.showControls();
    key(Qt::Key_Left);
    ASSERT_TRUE(row.isActive());
    p.windowModes().toggleMiniPlayer();
    // The change to the mini player finishes later, so the row is checked only once the mode is
    // reached.
    ASSERT_TRUE(waitFor([&] { return p.windowModes().miniMode(); }, 2s));
    EXPECT_FALSE(row.isActive());
}

TEST_F(PlayerControllerTest, AnEpisodeEntersTheRowWithDownUnderItsSeekBarAndSeeksWithTheSideArrows)
{
    // Starting at position 1 makes a mistake visible: if Down also meant the previous episode, the
    // index would drop to 0.
    PlayerController &p = open(episodes(3), 1);
    PlayerControlRow &row = p.controlRow();
    row.setButtons({"minus5Button", "previousButton", "rewindButton", "playPauseButton", "forwardButton",
                    "nextButton", "plus5Button", "tracksButton", "sidePanelButton"});
    const auto key = [&](Qt::Key k) { return p.onPlayerKey(k, Qt::NoModifier, false); };

    key(Qt::Key_Right);
    EXPECT_EQ(p.pendingSeekSeconds(), 10) << "the side arrows seek";
    EXPECT_FALSE(row.isActive());
    key(Qt::Key_Down);
    EXPECT_EQ(row.focused(), "playPauseButton");
    EXPECT_EQ(p.session().index(), 1) << "down went into the row, not to the previous episode";
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    EXPECT_EQ(row.focused(), "nextButton");
    // No turn of the event loop lies between these keys, so the 10 seconds from the first Right
    // are still pending and any further seek would show in the sum.
    EXPECT_EQ(p.pendingSeekSeconds(), 10) << "walking the row does not seek";

    // A button that goes away hands the remote to its nearest neighbour on the left.
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    ASSERT_EQ(row.focused(), "tracksButton");
    // plus5Button disappears together with tracksButton, so the search to the left has to pass
    // over it as well and ends at nextButton.
    row.setButtons({"minus5Button", "previousButton", "rewindButton", "playPauseButton", "forwardButton",
                    "nextButton", "sidePanelButton"});
    EXPECT_EQ(row.focused(), "nextButton");

    // With the controls hidden, down is the previous episode again.
    key(Qt::Key_Up);
    // The remote must leave the row with Up first; only then does hiding the controls test Down as
    // a plain player key.
    p.toggleControls();
    ASSERT_FALSE(p.controlsVisible());
    key(Qt::Key_Down);
    EXPECT_EQ(p.session().index(), 0);
}

TEST_F(PlayerControllerTest, MouseButtonsRunTheirBindingsAndThePrimaryButtonIsNoneOfThem)
{
    // Bindings for the mouse live in the same mapping as the keys. This one is published before
    // the player opens, so here the controller has to pick up a state that already exists.
    KeyMapping mapping = defaultKeyBindings();
    mapping[AppAction::info] = {MouseCode::secondaryButton, QStringLiteral("Clic Droit")};
    mapping[AppAction::back] = {MouseCode::backButton, QStringLiteral("Souris (Retour)")};
    container->get(keyMappingProvider).publish(mapping);
    PlayerController &p = open(channels(), 0);
    ASSERT_TRUE(p.controlsVisible());

    EXPECT_FALSE(p.onPlayerPointerDown(Qt::LeftButton));
    // The right button alone runs info, but together with the left one it is a different set and
    // matches nothing. The controls are still visible afterwards, which the next press relies on.
    EXPECT_FALSE(p.onPlayerPointerDown(Qt::RightButton | Qt::LeftButton)) << "only exact button sets count";
    EXPECT_TRUE(p.onPlayerPointerDown(Qt::RightButton));
    EXPECT_FALSE(p.controlsVisible()) << "info toggled the controls";
    EXPECT_FALSE(p.onPlayerPointerDown(Qt::MiddleButton)) << "unbound";

    EXPECT_TRUE(p.onPlayerPointerDown(Qt::BackButton));
    EXPECT_TRUE(p.isClosed());
    EXPECT_EQ(navigator->routes, QStringList{"pop"});
}

TEST_F(PlayerControllerTest, RelativeSeeksAddUpAndRunOnce)
{
    PlayerController &p = open(episodes(2), 0);
    QStringList toasts;
    QObject::connect(&p, &PlayerController::toastChanged, [&] {
        // The signal may come again with the same text, so only a text that differs from the last
        // one is kept.
        if (p.toastVisible() && (toasts.isEmpty() || toasts.last() != p.toastText()))
            toasts << p.toastText();
    });
    p.queueSeek(30);
    spinFor(300ms);
    p.queueSeek(30);
    spinFor(300ms);
    p.queueSeek(30);
    EXPECT_EQ(toasts, (QStringList{"Seek: +30s", "Seek: +60s", "Seek: +90s"}));
    // The check falls 1200 ms after the first step but only 600 ms after the last. A timer that
    // was not restarted by each step would have fired at 800 ms and reset the sum.
    spinFor(600ms);
    EXPECT_EQ(p.pendingSeekSeconds(), 90) << "still waiting: 800 ms after the last step";
    ASSERT_TRUE(waitFor([&] { return p.pendingSeekSeconds() == 0; }, 2s));
    EXPECT_FALSE(p.toastVisible());

    // The steps cancel out to 0, yet the toast still appears, and zero is written without a plus
    // sign.
    p.queueSeek(-10);
    p.queueSeek(10);
    EXPECT_EQ(p.toastText(), "Seek: 0s");
}

TEST_F(PlayerControllerTest, WheelAndDragChangeTheVolumeWithinItsRange)
{
    PlayerController &p = open(channels(), 0);
    EXPECT_EQ(p.session().volume(), 50);
    // A positive delta lowers the volume by 5, from 50 to 45. The next two calls go up to 50 and,
    // with a delta of 0, back down to 45.
    p.stepVolume(120);
    EXPECT_EQ(p.session().volume(), 45);
    EXPECT_EQ(p.toastText(), "Volume : 45%");
    EXPECT_EQ(view->volume(), 45) << "handed to the surface";
    p.stepVolume(-120);
    p.stepVolume(0);
    EXPECT_EQ(p.session().volume(), 45) << "a zero delta counts as down";

    // The second argument is the vertical movement and negative means up. From 45, a drag of 80
    // overshoots and stops at 100; later 140 downwards takes it from 100 to 0.
    p.dragVolume(2, -80);
    EXPECT_EQ(p.session().volume(), 100) << "dragging up raises it, clamped";
    // The sideways part, 30, outweighs the vertical 10, so the gesture is left alone. The volume
    // already stands at its upper limit here.
    p.dragVolume(30, -10);
    EXPECT_EQ(p.session().volume(), 100) << "a mostly sideways drag is no volume change";
    p.dragVolume(0, 140);
    EXPECT_EQ(p.session().volume(), 0);

    // The sign gives the direction and the size has to pass a threshold, which these values place
    // between 400 and 700.
    p.flingToItem(-900);
    EXPECT_EQ(p.session().index(), 1) << "a leftward fling plays the next item";
    p.flingToItem(400);
    EXPECT_EQ(p.session().index(), 1) << "too slow";
    p.flingToItem(700);
    EXPECT_EQ(p.session().index(), 0);
}

TEST_F(PlayerControllerTest, TheControlsHideAfterTheStoredDelayOrNever)
{
    (void)settings().write(SettingsKeys::controlsHideDelay, qint64(0));
    PlayerController &p = open(channels(), 0);
    ASSERT_TRUE(waitFor([&] { return !p.controlsVisible(); }, 1s)) << "0 hides at the next turn";

    (void)settings().write(SettingsKeys::controlsHideDelay, qint64(1));
    // Showing the controls starts their timer with the delay stored at that moment, so each new
    // value is written first.
    p.showControls();
    EXPECT_TRUE(p.controlsVisible());
    ASSERT_TRUE(waitFor([&] { return !p.controlsVisible(); }, 3s));

    (void)settings().write(SettingsKeys::controlsHideDelay, qint64(100000));
    p.toggleControls();
    spinFor(1500ms);
    EXPECT_TRUE(p.controlsVisible()) << "100000 and more: never by themselves";
}

TEST_F(PlayerControllerTest, ASingleTapTogglesTheControlsLaterAndADoubleTapOnlyChangesFullScreen)
{
    FakePlayerWindow window;
    PlayerController &p = open(channels(), 0);
    p.setPlayerWindow(&window);
    ASSERT_TRUE(p.controlsVisible());

    p.onPlayerTap();
    EXPECT_TRUE(p.controlsVisible()) << "not at once";
    ASSERT_TRUE(waitFor([&] { return !p.controlsVisible(); }, 2s));

    // The controls are hidden at this point. A first tap that wrongly survived the double tap
    // would bring them back, which the last check would see.
    p.onPlayerTap();
    spinFor(100ms);
    p.onPlayerDoubleTap();
    ASSERT_TRUE(waitFor([&] { return p.windowModes().fullScreen() && !p.windowModes().transitionCover(); }, 2s));
    // This outlasts the wait after which a single tap acts, so a toggle still pending would have
    // run by now.
    spinFor(900ms);
    EXPECT_FALSE(p.controlsVisible()) << "the first tap of the double tap toggled nothing";
}

TEST_F(PlayerControllerTest, ResumeAtTheSavedPositionOnlyPastTenSeconds)
{
    (void)resumeBox().put(QStringLiteral("ep1"), resumeEntryToMap({11.6, 1200, 1}));
    (void)resumeBox().put(QStringLiteral("ep2"), resumeEntryToMap({8, 1200, 1}));
    PlayerController &p = open(episodes(2), 0);
    report(0, 1200);
    ASSERT_TRUE(waitFor([&] { return p.toastVisible(); }, 2s));
    // Fractions are cut off, not rounded: 11.6 seconds reads as 0:11.
    EXPECT_EQ(p.toastText(), "Reprendre la lecture : 0:11");

    p.playNextItem();
    report(0, 1200);
    spinFor(800ms);
    // The toast keeps its last text after it has gone, so an unchanged text means that no second
    // offer was made.
    EXPECT_EQ(p.toastText(), "Reprendre la lecture : 0:11") << "8 s starts from the beginning: no new offer";
}

TEST_F(PlayerControllerTest, AResumeMeantForOneItemIsDroppedWhenTheUserMovesOn)
{
    (void)resumeBox().put(QStringLiteral("ep1"), resumeEntryToMap({300, 1200, 1}));
    PlayerController &p = open(episodes(2), 0);
    // The report only schedules the resume, which comes a little later. Moving on straight away
    // leaves it pending while episode 2 is already playing.
    report(0, 1200);
    p.playNextItem();
    spinFor(800ms);
    EXPECT_FALSE(p.toastText().startsWith("Reprendre")) << "episode 2 is not moved to episode 1's place";
}

TEST_F(PlayerControllerTest, FilmsAndReplaysSavePositionsEveryThirtySecondsLiveChannelsNever)
{
    // The replay also has the type "live"; is_replay alone makes its position worth saving.
    ContentList list{playerItem("film", "Film", "http://h/movie/u/p/1.mp4", {{"type", "movie"}}),
                     playerItem("live", "Live", "http://h/live/u/p/1.ts", {{"type", "live"}}),
                     playerItem("replay", "Replay", "http://h/timeshift/1.ts", {{"type", "live"}, {"is_replay", true}})};
    PlayerController &p = open(list, 0);
    // 29.5 is before the first mark. 30.2 and 30.7 both fall into second 30, and the saved value
    // is the whole number.
    report(29.5, 3000);
    EXPECT_FALSE(resume().value().contains("film"));
    report(30.2, 3000);
    report(30.7, 3000);
    EXPECT_EQ(resume().value().value("film").seconds, 30);

    p.session().playItemAt(1);
    report(60.1, 0); // a channel's stream has no duration (one that has is a film's)
    EXPECT_FALSE(resume().value().contains("live"));
    p.session().playItemAt(2);
    report(60.1, 3000);
    EXPECT_EQ(resume().value().value("replay").seconds, 60);

    // Each item keeps its own pending write: the film's is not lost to the replay's.
    ASSERT_TRUE(waitFor([&] { return resumeBox().containsKey(QStringLiteral("film")).value()
                                  && resumeBox().containsKey(QStringLiteral("replay")).value(); }, 2s));
}

TEST_F(PlayerControllerTest, TheEndOfAnEpisodeCountsDownToTheNextOne)
{
    PlayerController &p = open(episodes(5), 2);
    std::vector<int> shown;
    QObject::connect(&p, &PlayerController::countdownChanged, [&] {
        // Changes signalled when no countdown is active are left out, so the list holds just the
        // numbers a user would see.
        if (p.countdownActive())
            shown.push_back(p.countdownSeconds());
    });
    // Less than a second before the end already counts as the end. The entry is then set to -1,
    // which marks the episode as finished instead of giving a place to resume from.
    report(599.2, 600);
    ASSERT_TRUE(p.countdownActive());
    EXPECT_EQ(resume().value().value("ep3").seconds, -1) << "finished at once";
    ASSERT_TRUE(waitFor([&] { return p.session().index() == 3; }, 8s));
    EXPECT_EQ(shown, (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_FALSE(p.countdownActive());

    report(599.5, 600);
    ASSERT_TRUE(p.countdownActive());
    p.cancelCountdown();
    EXPECT_FALSE(p.countdownActive());
    spinFor(1500ms);
    EXPECT_EQ(p.session().index(), 3) << "cancelled: the player stays at the end";

    p.session().playItemAt(1);
    report(599.5, 600);
    ASSERT_TRUE(p.countdownActive());
    p.session().playItemAt(0);
    EXPECT_FALSE(p.countdownActive()) << "a switch ends the countdown";
    // The wait is longer than the whole countdown of five seconds, so one that was only hidden
    // would have moved the player by now.
    spinFor(5500ms);
    EXPECT_EQ(p.session().index(), 0) << "and it never skips the chosen item";

    report(599.5, 600);
    p.launchNextNow();
    EXPECT_EQ(p.session().index(), 1);
}

TEST_F(PlayerControllerTest, TheLastEpisodeEndsWithTheNoticeAndAFilmWithTheControls)
{
    (void)settings().write(SettingsKeys::controlsHideDelay, qint64(0));
    PlayerController &p = open(episodes(2), 1);
    ASSERT_TRUE(waitFor([&] { return !p.controlsVisible(); }, 1s));
    report(599.5, 600);
    EXPECT_TRUE(p.ended());
    EXPECT_FALSE(p.countdownActive());
    EXPECT_TRUE(p.controlsVisible());
    // With a delay of 0 the controls would normally vanish at the next turn, so 300 ms is enough
    // to show that the notice keeps them.
    spinFor(300ms);
    EXPECT_TRUE(p.controlsVisible()) << "they stay while the notice shows";
    p.onPlayPauseButton();
    EXPECT_FALSE(p.ended());

    ContentList films{playerItem("f1", "F1", "http://h/movie/u/p/1.mp4", {{"type", "movie"}}),
                      playerItem("f2", "F2", "http://h/movie/u/p/2.mp4", {{"type", "movie"}})};
    // This replaces the first controller, so p must not be used from here on. A second film
    // follows in the list, yet the end of a film starts no countdown to it.
    PlayerController &film = open(films, 0);
    ASSERT_TRUE(waitFor([&] { return !film.controlsVisible(); }, 1s));
    report(5999.5, 6000);
    EXPECT_TRUE(film.controlsVisible());
    EXPECT_FALSE(film.countdownActive());
    EXPECT_FALSE(film.ended());
}

TEST_F(PlayerControllerTest, ClosingOnALiveChannelRemembersItAndOnAFilmDoesNot)
{
    open(channels(), 1);
    // The channel is stored when the controller is destroyed, so the reset is what closes the
    // player here. The setting can be read only after it.
    player.reset();
    EXPECT_EQ(settings().read(SettingsKeys::lastChannelId).value(), std::optional<QString>("c2"));

    (void)settings().remove(SettingsKeys::lastChannelId);
    open({playerItem("f", "Film", "http://h/movie/1.mp4", {{"type", "movie"}})}, 0);
    player.reset();
    EXPECT_EQ(settings().read(SettingsKeys::lastChannelId).value(), std::nullopt);

    open({playerItem("x", "No type", "http://h/1.ts", {})}, 0);
    player.reset();
    EXPECT_EQ(settings().read(SettingsKeys::lastChannelId).value(), std::optional<QString>("x"));

    // A film of an M3U list has no type either, but its stream has a fixed duration.
    (void)settings().remove(SettingsKeys::lastChannelId);
    PlayerController &film = open({playerItem("m", "Film (2019)", "http://h/films/1.mkv", {})}, 0);
    EXPECT_FALSE(film.vodLayout());
    // The length arrives after opening, so the decision between channel and film can still change
    // while the item plays. 5400 is a fixed length, and the layout follows at once.
    Q_EMIT view->duration(5400);
    EXPECT_TRUE(film.vodLayout()) << "the film's controls";
    player.reset();
    EXPECT_EQ(settings().read(SettingsKeys::lastChannelId).value(), std::nullopt);
}

TEST_F(PlayerControllerTest, AFailingChannelSwitchesToItsNamesakeInTheList)
{
    PlayerController &p = open(channels(), 0);
    // The address is kept as it was played, because that form is what triedUrls() records, not the
    // one in the list.
    const QString first = p.session().url();
    Q_EMIT view->error("tcp: Connection refused");
    spinFor(100ms);
    // The second report arrives while the switch is still under way and must be ignored. Otherwise
    // it would count as a failure of the backup, which has not started yet.
    Q_EMIT view->error("tcp: Connection refused");
    EXPECT_EQ(p.toastText(), "Backup trouvé : News 24 HD (backup)") << "the start message is replaced at once";
    ASSERT_TRUE(waitFor([&] { return !p.session().backupBusy(); }, 2s));
    EXPECT_EQ(p.session().url(), "http://h/live/u/p/3.ts") << "a backup plays without the parameter";
    EXPECT_EQ(p.session().index(), 2);
    EXPECT_EQ(p.session().triedUrls(), QSet<QString>{first}) << "two reports, one switch";

    // The first channel can be chosen back once: its plain URL was never tried.
    Q_EMIT view->timeout();
    EXPECT_EQ(p.toastText(), "Backup trouvé : FR: News 24 FHD");
    ASSERT_TRUE(waitFor([&] { return !p.session().backupBusy(); }, 2s));
    EXPECT_EQ(p.session().index(), 0);

    // Nothing left: the cycle ends with "try again" and starts over.
    Q_EMIT view->error("x");
    EXPECT_EQ(p.toastText(), "Pas de backup disponible. Réessayer...");
    EXPECT_TRUE(p.session().triedUrls().isEmpty());
    ASSERT_TRUE(waitFor([&] { return !p.session().backupBusy(); }, 3s));
}

TEST_F(PlayerControllerTest, ANamesakeFoundOnlyInTheCatalogueLeavesTheListPositionAlone)
{
    // No other entry in the opened list matches "Sport", so the search goes on to the catalogue.
    // "Movies" is there to show that the name decides and not the first entry.
    ContentList catalogue{playerItem("x1", "Movies", "http://h/live/9.ts", {{"type", "live"}}),
                          playerItem("x2", "Sport HD", "http://h/live/8.ts", {{"type", "live"}})};
    container->get(contentListProvider).publish(ContentListState::data(catalogue));
    PlayerController &p = open(channels(), 1);
    p.onSosButton();
    EXPECT_EQ(p.toastText(), "Backup trouvé : Sport HD");
    ASSERT_TRUE(waitFor([&] { return !p.session().backupBusy(); }, 2s));
    EXPECT_EQ(p.session().itemName(), "Sport HD");
    // The backup has no place in the opened list, so the index stays at 1 although another item
    // plays. Next therefore leads to position 2.
    EXPECT_EQ(p.session().index(), 1);
    p.playNextItem();
    EXPECT_EQ(p.session().itemName(), "News 24 HD (backup)") << "next moves from the list position";
}

// The parental lock holds here too: a namesake in a locked group is no backup.
TEST_F(PlayerControllerTest, ANamesakeInALockedGroupIsNoBackup)
{
    // The same item was accepted as a backup in the previous test; only its group differs now.
    ContentItemPtr locked = playerItem("x2", "Sport HD", "http://h/live/8.ts", {{"type", "live"}});
    locked->group = QStringLiteral("Adultes");
    container->get(contentListProvider).publish(ContentListState::data(ContentList{locked}));
    ParentalNotifier &lock = container->get(parentalProvider);
    // Both steps are needed, the group in the locked set and the lock switched on, and both finish
    // before the player opens.
    ASSERT_TRUE(runTask(lock.toggleLockedGroup(QStringLiteral("Adultes"))).ok());
    ASSERT_TRUE(runTask(lock.setParentalActive(true)).ok());
    PlayerController &p = open(channels(), 1);
    p.onSosButton();
    EXPECT_EQ(p.toastText(), "Pas de backup disponible");
    ASSERT_TRUE(waitFor([&] { return !p.session().backupBusy(); }, 3s));
    EXPECT_EQ(p.session().itemName(), "Sport");
}

TEST_F(PlayerControllerTest, NoNamesakeAnywhere)
{
    PlayerController &p = open({playerItem("only", "Lonely TV", "http://h/live/1.ts", {{"type", "live"}})}, 0);
    Q_EMIT view->timeout();
    EXPECT_EQ(p.toastText(), "Pas de backup disponible");
    // The failed address stays in the set here, unlike at the end of a cycle that had found
    // backups, where the set is emptied and the message offers another try.
    EXPECT_EQ(p.session().triedUrls().size(), 1);
    EXPECT_TRUE(p.session().backupBusy());
    // The busy state outlasts the message's first moments, so further errors do not start a new
    // search at once. It ends by itself within the wait that follows.
    spinFor(1500ms);
    EXPECT_TRUE(p.session().backupBusy());
    ASSERT_TRUE(waitFor([&] { return !p.session().backupBusy(); }, 2s));
}
