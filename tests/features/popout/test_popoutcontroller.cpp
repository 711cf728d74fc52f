// The pop-out window's rules without a window: the channel shown and its steps round the list,
// what a channel without a name or an address shows, the overlay's timing, full screen, the
// close icon and the error log.

#include "features/popout/popoutcontroller.h"
#include "playback/playbacktestsupport.h"

#include "support/waitfor.h"

#include <QSignalSpy>
#include <QWindow>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Checks the pop-out controller through its public state and signals, mostly with no window at
// all. The two helpers build the channels and arguments it starts from, and a field left out of a
// channel is simply absent from its map. Each test then steps, shows or hides the overlay, or
// reports an error, and reads the result back. The full-screen test alone hands over a real
// QWindow, because there the window and not the controller's flag decides. Timing is checked
// through the remaining time, so that no test has to sit through a long delay.
PopoutChannel channel(std::initializer_list<std::pair<const char *, const char *>> fields)
{
    PopoutChannel c;
    for (const auto &[key, value] : fields)
        c.fields.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    return c;
}

// The start index is passed on as given, even when it lies outside the list. One test needs that
// to see the controller correct it.
PopoutArguments arguments(std::vector<PopoutChannel> channels, int startIndex = 0)
{
    PopoutArguments a;
    a.channels = std::move(channels);
    a.startIndex = startIndex;
    return a;
}

} // namespace

TEST(PopoutController, StepsGoRoundTheListAndANewAddressAloneMakesANewSurface)
{
    // The wrap in numbers, for three channels: from index 2 one step forward gives 0, and from
    // index 0 one step back gives 2. With a single channel both steps end on 0 and no new surface
    // is due. The last row moves to another channel with the same address, so the name changes and
    // the stream goes on.
    const struct {
        const char *what;
        std::vector<PopoutChannel> channels;
        int start;
        int step;             // +1 next, -1 previous
        int index;            // after the step
        int surfacesMade;     // channelUrlChanged signals
    } rows[] = {
        {"one channel, next", {channel({{"name", "A"}, {"url", "u"}})}, 0, 1, 0, 0},
        {"one channel, previous", {channel({{"name", "A"}, {"url", "u"}})}, 0, -1, 0, 0},
        {"last to first", {channel({{"url", "a"}}), channel({{"url", "b"}}), channel({{"url", "c"}})}, 2, 1, 0, 1},
        {"first to last", {channel({{"url", "a"}}), channel({{"url", "b"}}), channel({{"url", "c"}})}, 0, -1, 2, 1},
        {"same address twice", {channel({{"name", "A"}, {"url", "u"}}), channel({{"name", "B"}, {"url", "u"}})}, 0, 1, 1, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        PopoutController popout(arguments(row.channels, row.start));
        // Connected after construction, so the address the controller starts with is not counted
        // as a new surface.
        QSignalSpy surfaces(&popout, &PopoutController::channelUrlChanged);
        const QStringList before = popout.surfaceUrls();
        if (row.step > 0)
            popout.nextChannel();
        else
            popout.previousChannel();
        EXPECT_EQ(popout.index(), row.index);
        EXPECT_EQ(surfaces.count(), row.surfacesMade);
        // There is one surface at a time. The list holds the current address alone, and the one
        // before it is gone.
        EXPECT_EQ(popout.surfaceUrls(), QStringList({popout.channelUrl()}));
        if (row.surfacesMade == 0)
            EXPECT_EQ(popout.surfaceUrls(), before) << "the surface keeps playing";
        EXPECT_TRUE(popout.overlayVisible()) << "a step shows the overlay";
    }
}

TEST(PopoutController, AChannelWithoutNameOrAddressAndAListThatHoldsNone)
{
    // The first channel lacks a name and the second an address. The raw string holds quotes and a
    // backslash, which must reach the screen without escaping or trimming.
    PopoutController unnamed(arguments({channel({{"url", "http://h/1.ts"}}), channel({{"name", R"(Le "Direct" \ 2)"}})}));
    EXPECT_EQ(unnamed.channelName(), QStringLiteral("Chaîne"));
    EXPECT_EQ(unnamed.channelUrl(), QStringLiteral("http://h/1.ts"));
    unnamed.nextChannel();
    EXPECT_EQ(unnamed.channelName(), QStringLiteral(R"(Le "Direct" \ 2)")) << "shown unchanged";
    EXPECT_EQ(unnamed.channelUrl(), QString());

    // The command line never gets here with these; the window still does not fail on them.
    PopoutController empty(arguments({}));
    empty.nextChannel();
    empty.previousChannel();
    // Index 0 is reported even though the list is empty, so code that uses the index must not take
    // it as proof that a channel is there.
    EXPECT_EQ(empty.index(), 0);
    EXPECT_EQ(empty.channelName(), QStringLiteral("Chaîne"));
    EXPECT_EQ(empty.channelUrl(), QString());
    // Index 5 in a list of one falls back to the first channel.
    PopoutController outside(arguments({channel({{"name", "A"}, {"url", "u"}})}, 5));
    EXPECT_EQ(outside.index(), 0);
    EXPECT_EQ(outside.channelUrl(), QStringLiteral("u"));
}

TEST(PopoutController, TheOverlayHidesAfterItsTimeAndEveryMoveStartsItAgain)
{
    PopoutController popout(arguments({channel({{"name", "A"}, {"url", "u"}})}));
    EXPECT_FALSE(popout.overlayVisible());
    // -1 stands for no timer running, which differs from 0, a time that has just run out.
    EXPECT_EQ(popout.overlayRemainingMs(), -1);

    // Four seconds by default.
    popout.showOverlay();
    EXPECT_TRUE(popout.overlayVisible());
    // A range and not an exact value, because some milliseconds may pass between showing the
    // overlay and reading the timer.
    EXPECT_GT(popout.overlayRemainingMs(), 3000);
    EXPECT_LE(popout.overlayRemainingMs(), PopoutController::overlayHideMs);

    // A move before the time is up starts the whole time again.
    popout.setOverlayHideMs(100000);
    popout.showOverlay();
    // Waits until more than 1000 ms of the 100000 are used up. A remaining time above 99500 after
    // the second call is then possible only if the timer started afresh.
    ASSERT_TRUE(waitFor([&] { return popout.overlayRemainingMs() < 99000; }, 5s));
    popout.showOverlay();
    EXPECT_GT(popout.overlayRemainingMs(), 99500);

    // The time runs out: hidden.
    popout.setOverlayHideMs(30);
    popout.showOverlay();
    EXPECT_TRUE(waitFor([&] { return !popout.overlayVisible(); }, 5s));

    // The pointer leaves: hidden at once, and no timer left to show or hide anything.
    popout.setOverlayHideMs(100000);
    popout.showOverlay();
    popout.hideOverlay();
    EXPECT_FALSE(popout.overlayVisible());
    // The overlay being hidden does not prove that the timer stopped; this does. One left running
    // could later hide an overlay that was shown again in the meantime.
    EXPECT_EQ(popout.overlayRemainingMs(), -1);
}

TEST(PopoutController, FullScreenFollowsTheWindowAndTheCloseIconEndsWithZero)
{
    PopoutController popout(arguments({channel({{"name", "A"}, {"url", "u"}})}));
    QWindow window;
    popout.showWindow(&window);
    EXPECT_TRUE(popout.ready());
    EXPECT_TRUE(popout.overlayVisible()) << "the overlay shows when the window appears";
    EXPECT_EQ(window.size(), QSize(800, 450));
    EXPECT_TRUE(window.flags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.isVisible());

    // Hidden first, so that the overlay seen after the toggle was shown by the toggle and not by
    // the window's appearance.
    popout.hideOverlay();
    popout.toggleFullScreen();
    EXPECT_TRUE(popout.fullScreen());
    EXPECT_EQ(window.visibility(), QWindow::FullScreen);
    EXPECT_TRUE(popout.overlayVisible());
    popout.toggleFullScreen();
    EXPECT_FALSE(popout.fullScreen());
    EXPECT_NE(window.visibility(), QWindow::FullScreen);

    // Left full screen some other way: the next toggle asks the window, not its own flag.
    window.showFullScreen();
    popout.toggleFullScreen();
    EXPECT_FALSE(popout.fullScreen());
    EXPECT_NE(window.visibility(), QWindow::FullScreen);

    QSignalSpy exit(&popout, &PopoutController::exitRequested);
    popout.close();
    // An assertion that stops the test, because the next line reads the first signal and there
    // must be one.
    ASSERT_EQ(exit.count(), 1);
    EXPECT_EQ(exit.first().first().toInt(), 0);
}

TEST(PopoutController, AnErrorIsLoggedWithTheAccountMasked)
{
    PopoutController popout(arguments({channel({{"name", "A"}, {"url", "http://h:8080/live/jean/s3cret/1.ts"}})}));
    LogCapture log;
    // The account stands twice in the path and once as a token in the query. Each of these parts
    // has to be masked, while the host, the stream's name and the rest of the message stay
    // readable.
    popout.logError(QStringLiteral("Failed to open http://h:8080/live/jean/s3cret/1.ts?token=abc."));
    const QString all = log.lines().join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("Erreur Pop-out: Failed to open http://h:8080/live/***/***/1.ts?token=***"))) << all.toStdString();
    // Looked for in all captured lines, so a second line that gave the address unmasked would fail
    // too.
    EXPECT_FALSE(all.contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(all.contains(QStringLiteral("abc")));
}
