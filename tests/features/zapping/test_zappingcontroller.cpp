// Zapping mode's rules without a window: number entry, the ends of the list, keys and their
// fallbacks, and the automatic steps over failing channels.

#include "features/zapping/zappingchannels.h"
#include "features/zapping/zappingcontroller.h"
#include "playback/playertestsupport.h"

#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/views/hiddenchannels.h"
#include "core/input/keymapping.h"
#include "core/input/logicalkeys.h"
#include "support/waitfor.h"

#include <QElapsedTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Item i, counted from 1, gets the id "c" plus i and an address ending in i and ".ts", so a
// channel's number can be told from its address. Repeated calls give equal addresses; the
// failing-channel test relies on this when it builds its set from further calls.
ContentList channels(int count)
{
    ContentList list;
    for (int i = 1; i <= count; ++i)
        list.push_back(playerItem(QStringLiteral("c%1").arg(i), QStringLiteral("Chaîne %1").arg(i),
                                  QStringLiteral("http://127.0.0.1:9/live/u/p/%1.ts").arg(i), {{"type", "live"}}));
    return list;
}

// The channel's own address, without the reload parameter of this visit.
QString bareUrl(const QString &url)
{
    QUrl u(url);
    // A null query removes the "?" too, so ".../2.ts?reload=5" becomes ".../2.ts" and equals the
    // url that channels() gave the item.
    u.setQuery(QString());
    return u.toString();
}

struct ZappingTest : PlayerFixture {
    std::unique_ptr<ZappingController> zapping;

    void TearDown() override
    {
        // The controller must be destroyed first, while what PlayerFixture set up still stands.
        zapping.reset();
        PlayerFixture::TearDown();
    }
    // Each call replaces the controller and so destroys the previous one. A reference from an
    // earlier call dangles afterwards, which is why tests that open several times take a new
    // reference each time. Every opening starts on channel 1.
    ZappingController &open(int count)
    {
        zapping = std::make_unique<ZappingController>();
        zapping->open(channels(count));
        return *zapping;
    }
};

TEST_F(ZappingTest, TypedNumbersGoToThatChannelAtThreeDigitsOrAfterThePause)
{
    struct Case {
        const char *typed;
        int expectedNumber; // the channel shown afterwards
        bool atOnce;        // committed without waiting for the pause
    };
    const Case cases[] = {
        {"123", 123, true}, // three digits: at once
        {"42", 42, false},  // two: after 1.5 s
        {"0", 1, false},    // 0 alone: cleared, the channel stays
        {"007", 7, true},   // leading zeros count as digits
        {"200", 1, true},   // beyond the list: dropped without a word
    };
    for (const Case &c : cases) {
        // With 150 channels, 123 lies within the list and 200 beyond it. The fresh controller
        // makes 1 the number that "0" and "200" must leave in place.
        ZappingController &z = open(150);
        for (const char *d = c.typed; *d; ++d)
            z.appendZapDigit(*d - '0');
        // The test runs no event loop between the last digit and these checks, so a number that
        // waited for a timer would still be pending and fail here.
        if (c.atOnce) {
            EXPECT_EQ(z.typedNumber(), QString()) << c.typed;
            EXPECT_EQ(z.channelNumber(), c.expectedNumber) << c.typed;
            continue;
        }
        EXPECT_EQ(z.typedNumber(), QString::fromLatin1(c.typed));
        EXPECT_EQ(z.channelNumber(), 1) << c.typed << ": not before the pause";
        ASSERT_TRUE(waitFor([&] { return z.typedNumber().isEmpty(); }, 3s)) << c.typed;
        EXPECT_EQ(z.channelNumber(), c.expectedNumber) << c.typed;
    }
}

TEST_F(ZappingTest, TheListHasEndsAndEveryChannelOpensUnderItsOwnReloadAddress)
{
    ZappingController &z = open(3);
    EXPECT_EQ(z.channelNumber(), 1);
    EXPECT_TRUE(z.session().url().contains(QStringLiteral("reload="))) << "the first channel too";
    z.previousChannel();
    EXPECT_EQ(z.channelNumber(), 1) << "no wrap-around";
    z.nextChannel();
    z.nextChannel();
    EXPECT_EQ(z.channelNumber(), 3);
    // The addresses from channels() carry no query of their own, so reload has to follow directly
    // after a "?".
    EXPECT_TRUE(z.session().url().startsWith(QStringLiteral("http://127.0.0.1:9/live/u/p/3.ts?reload=")));
    z.nextChannel();
    EXPECT_EQ(z.channelNumber(), 3);
    EXPECT_TRUE(z.infoVisible());
}

TEST_F(ZappingTest, KeysRunTheirBoundActionsAndTheArrowsKeepTheirMeaningWhenUnbound)
{
    ZappingController &z = open(10);
    EXPECT_TRUE(z.onZappingKey(Qt::Key_Up, Qt::NoModifier, false));
    EXPECT_EQ(z.channelNumber(), 2);
    EXPECT_TRUE(z.onZappingKey(Qt::Key_5, Qt::KeypadModifier, false)) << "a keypad digit";
    EXPECT_EQ(z.typedNumber(), QStringLiteral("5"));
    // Committing by hand skips the pause, so the typed 5 takes effect at once.
    z.commitZapNumber();
    EXPECT_EQ(z.channelNumber(), 5);
    EXPECT_FALSE(z.onZappingKey(Qt::Key_Up, Qt::NoModifier, true)) << "a held key's repeats do nothing";
    EXPECT_EQ(z.channelNumber(), 5);

    KeyMappingNotifier &mapping = container->get(keyMappingProvider);
    // The binding holds the lower-case letter while Qt::Key_W is the code of "W", so the pressed
    // key has to be translated before it can match.
    mapping.setKeyBinding(AppAction::up, 'w');
    mapping.setKeyBinding(AppAction::select, LogicalKey::f1 + 3);
    EXPECT_TRUE(z.onZappingKey(Qt::Key_W, Qt::NoModifier, false));
    EXPECT_EQ(z.channelNumber(), 6);
    EXPECT_TRUE(z.onZappingKey(Qt::Key_Up, Qt::NoModifier, false)) << "the fallback of an unbound Arrow Up";
    EXPECT_EQ(z.channelNumber(), 7);
    EXPECT_TRUE(z.onZappingKey(Qt::Key_ChannelDown, Qt::NoModifier, false));
    EXPECT_EQ(z.channelNumber(), 6);

    // Enter, no longer select, shows the overlay once it has faded.
    ASSERT_TRUE(waitFor([&] { return !z.infoVisible(); }, 6s));
    // The wait above is needed: an overlay still visible from the last step would let the next
    // check pass whatever this key did.
    EXPECT_TRUE(z.onZappingKey(Qt::Key_Return, Qt::NoModifier, false));
    EXPECT_TRUE(z.infoVisible());
    EXPECT_EQ(z.channelNumber(), 6);

    z.onZappingKey(Qt::Key_Left, Qt::NoModifier, false);
    EXPECT_EQ(z.channelNumber(), 6) << "left does nothing here";
    EXPECT_TRUE(z.onZappingKey(Qt::Key_Escape, Qt::NoModifier, false));
    EXPECT_TRUE(z.isClosed());
    EXPECT_EQ(navigator->routes, QStringList{QStringLiteral("pop")});
}

TEST_F(ZappingTest, GesturesCloseOrStepOnlyAboveTheirSpeeds)
{
    ZappingController &z = open(5);
    // The sign gives the direction and the size decides whether it counts: 250 is ignored, 350
    // steps by one channel, up or down.
    z.onVerticalFling(-250);
    EXPECT_EQ(z.channelNumber(), 1) << "too slow";
    z.onVerticalFling(-350);
    EXPECT_EQ(z.channelNumber(), 2) << "upwards: next";
    z.onVerticalFling(350);
    EXPECT_EQ(z.channelNumber(), 1);
    // Sideways flings close the screen instead of stepping: 450 is not enough, 550 is.
    z.onHorizontalFling(450);
    EXPECT_FALSE(z.isClosed());
    z.onHorizontalFling(-550);
    EXPECT_TRUE(z.isClosed());
}

// Channels whose address fails report it as the surface would, once or several times; the
// screen steps over each of them once and stops on the first that plays.
TEST_F(ZappingTest, FailingChannelsAreSteppedOverOnceEachUntilOneThatPlays)
{
    ZappingController &z = open(6);
    // Channels 1 to 3 fail, so 4 is the first that plays. The set holds bare addresses because the
    // session's url carries the reload parameter.
    const QSet<QString> failing{channels(6)[0]->url, channels(6)[1]->url, channels(6)[2]->url};
    QElapsedTimer clock;
    clock.start();
    QList<qint64> stepTimes;
    // Connected before reportFailures, and Qt calls slots in connection order, so each step's time
    // is noted before the new channel reports its failure.
    QObject::connect(&z, &ZappingController::channelChanged, [&] { stepTimes << clock.elapsed(); });
    const auto reportFailures = [&] {
        if (failing.contains(bareUrl(z.session().url()))) {
            // Two error messages from one failing address move one channel on.
            z.onStreamError();
            z.onStreamError();
        }
    };
    // Channel 1 was opened before anything was connected, so its failure is reported by hand; the
    // connection below covers the channels after it.
    reportFailures();
    QObject::connect(&z, &ZappingController::channelChanged, reportFailures);
    ASSERT_TRUE(waitFor([&] { return z.channelNumber() == 4; }, 10s)) << z.channelNumber();
    // This outlasts the 2 s an error takes to move on, so a step left over from a doubled error
    // would show up as channel 5.
    spinFor(2500ms);
    EXPECT_EQ(z.channelNumber(), 4) << "the channel that plays stays";
    // The steps are 1 to 2, 2 to 3 and 3 to 4; a channel skipped or stepped over twice would
    // change the count.
    ASSERT_EQ(stepTimes.size(), 3);
    // The missing 100 ms leave room for timer inaccuracy.
    EXPECT_GE(stepTimes[0], 1900) << "an error moves on after 2 s";
}

TEST_F(ZappingTest, AStepMeantForAChannelTheUserLeftOrAClosedScreenNeverComes)
{
    {
        ZappingController &z = open(5);
        z.onStreamTimeout();
        z.nextChannel(); // the user moves on first
        // A time-out steps after 1 s, so a stale step would have come by now and made the number
        // 3.
        spinFor(1500ms);
        EXPECT_EQ(z.channelNumber(), 2) << "the time-out's step was for channel 1";
    }
    {
        ZappingController &z = open(5);
        z.onStreamError();
        z.close();
        // An error steps after 2 s, so the wait has to be longer here than for a time-out.
        spinFor(2500ms);
        EXPECT_EQ(z.channelNumber(), 1);
        // This destroys the controller, so z must not be used past this line.
        zapping.reset(); // and with the screen gone
    }
    {
        ZappingController &z = open(2);
        z.nextChannel();
        z.onStreamTimeout();
        spinFor(1500ms);
        EXPECT_EQ(z.channelNumber(), 2) << "the last channel stays, failing";
    }
    {
        // A timeout moves on after one second; coming back to the channel gives it a new chance.
        ZappingController &z = open(3);
        z.onStreamTimeout();
        ASSERT_TRUE(waitFor([&] { return z.channelNumber() == 2; }, 3s));
        // Going back opens channel 1 under a new reload address, so its second failure is not
        // taken for a repeat of the one already stepped over.
        z.previousChannel();
        z.onStreamTimeout();
        ASSERT_TRUE(waitFor([&] { return z.channelNumber() == 2; }, 3s)) << "a new visit, a new address";
    }
}

TEST_F(ZappingTest, TheSidebarOpensZappingOverTheShownChannelsOnly)
{
    EXPECT_FALSE(zappingRoute(*container)) << "no catalogue yet";
    ContentListNotifier &list = container->get(contentListProvider);
    list.publish(ContentListState::data({playerItem("f", "Film", "http://x/f", {{"type", "movie"}})}));
    EXPECT_FALSE(zappingRoute(*container)) << "films only";

    // Items without a type count as channels, so "b" is missing from the result only because it is
    // hidden, while "f" is missing because it is a film.
    list.publish(ContentListState::data({playerItem("a", "A", "http://x/a", {{"type", "live"}}),
                                         playerItem("f", "Film", "http://x/f", {{"type", "movie"}}),
                                         playerItem("b", "B", "http://x/b"), playerItem("c", "C", "http://x/c")}));
    container->get(hiddenChannelsProvider).hideItem(QStringLiteral("b"));
    const std::optional<Route> route = zappingRoute(*container);
    ASSERT_TRUE(route);
    EXPECT_EQ(route->id, RouteId::Zapping);
    QStringList ids;
    // std::get throws if the route carries another kind of arguments, which fails the test as
    // well.
    for (const ContentItemPtr &item : std::get<ZappingArguments>(route->arguments).channels)
        ids << item->id;
    EXPECT_EQ(ids, (QStringList{QStringLiteral("a"), QStringLiteral("c")})) << "in order, the hidden one left out";
}

TEST(ZappingChannels, OnlyLiveItemsAndItemsWithoutTypeAreSurfed)
{
    EXPECT_TRUE(isZappingItem(*playerItem("a", "A", "http://x/a", {{"type", "live"}})));
    EXPECT_TRUE(isZappingItem(*playerItem("b", "B", "http://x/b")));
    EXPECT_FALSE(isZappingItem(*playerItem("c", "C", "http://x/c", {{"type", "movie"}})));
    EXPECT_FALSE(isZappingItem(*playerItem("d", "D", "http://x/d", {{"type", "series"}})));
}

} // namespace
