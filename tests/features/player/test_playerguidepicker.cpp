// The guide as the player's channel picker and the catch-up button, against a navigator that
// answers the guide's result as the guide screen would.

#include "features/player/playercontroller.h"
#include "features/player/playerguidepicker.h"
#include "playback/playertestsupport.h"
#include "playback/session/playbacksession.h"
#include "playback/surface/streamview.h"
#include "support/testclock.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// A live list of three channels is opened at index 1 on a session driven by a fake clock. The
// first test sets the navigator's answer, runs the guide pick to its end and then reads the
// session's item, index and address. The second builds its own controller and reads the routes it
// pushes. The navigator collects pushes across calls, so the tests clear it before they count
// again.
struct GuidePickerTest : PlayerFixture {
    TestClock clock;
    // Declared before the session, so it is destroyed after the session that was given its
    // address.
    StreamView view;
    PlaybackSession session;

    void SetUp() override
    {
        PlayerFixture::SetUp();
        // The clock goes in before open, so the session and reload() read the same time.
        session.setClock(clock);
        session.setSurface(&view);
        session.open({playerItem("c1", "News", "http://h/live/1.ts", {{"type", "live"}}),
                      playerItem("c2", "Sport", "http://h/live/2.ts", {{"type", "live"}}),
                      playerItem("c3", "Kids", "http://h/live/3.ts", {{"type", "live"}})},
                     1);
    }
    void TearDown() override
    {
        session.close();
        PlayerFixture::TearDown();
    }
    // With the clock at 5000 ms this gives "?reload=5000", the suffix expected after a list item's
    // own address.
    QString reload() const { return QStringLiteral("?reload=") + QString::number(clock.nowMs()); }
};

} // namespace

TEST_F(GuidePickerTest, PlaysWhatTheGuideHandsBackOrTheCurrentItemAgain)
{
    const struct {
        const char *what;
        std::optional<QVariant> answer;
        QString id;
        int index;
        QString url; // "" : the list item's address with a fresh reload
    } cases[] = {
        {"closed without a channel", std::nullopt, "c2", 1, ""},
        {"closed on something that is no channel", QVariant(42), "c2", 1, ""},
        {"closed on the channel playing", QVariant::fromValue(ContentList{playerItem("c2", "Sport", "http://h/live/2.ts")}),
         "c2", 1, ""},
        {"another channel of the list plays by its index",
         QVariant::fromValue(ContentList{playerItem("c3", "Kids", "http://h/live/3.ts")}), "c3", 2, ""},
        {"a channel outside the list plays under its own address",
         QVariant::fromValue(ContentList{playerItem("x", "Other", "http://h/live/77.ts")}), "x", 2,
         "http://h/live/77.ts"},
    };
    // The cases share one session, so their order matters: the first three stay at index 1, the
    // fourth moves to 2, and the last still expects 2 because a channel outside the list leaves
    // the index alone.
    for (const auto &c : cases) {
        clock.advance(1s); // every replay of a list item gets a new address
        navigator->answer = c.answer;
        navigator->pushed.clear();
        runTask(pickChannelFromGuide(&session));
        ASSERT_EQ(navigator->pushed.size(), 1u) << c.what;
        const Route &guide = navigator->pushed.front();
        EXPECT_EQ(guide.id, RouteId::Guide) << c.what;
        const auto *arguments = std::get_if<GuideArguments>(&guide.arguments);
        ASSERT_TRUE(arguments && arguments->picksForPlayer) << c.what;
        EXPECT_TRUE(arguments->preview) << "the guide previews what plays";
        EXPECT_EQ(session.item()->id, c.id) << c.what;
        EXPECT_EQ(session.index(), c.index) << c.what;
        // The clock moved one second since the last case, so an address kept from an earlier play
        // would not match.
        const QString expected = c.url.isEmpty() ? session.items()[size_t(c.index)]->url + reload() : c.url;
        EXPECT_EQ(session.url(), expected) << c.what;
    }
}

TEST_F(GuidePickerTest, TheMenuActionAndTheButtonsOpenTheGuideAndTheArchive)
{
    PlayerController player;
    player.setClock(clock);
    player.open({playerItem("c1", "News", "http://h/live/1.ts",
                            {{"type", "live"}, {"tv_archive", QStringLiteral("1")}}),
                 playerItem("c2", "Sport", "http://h/live/2.ts", {{"type", "live"}, {"tv_archive", 0}})},
                0);
    EXPECT_TRUE(player.catchupOffered());
    player.openCatchupScreen();
    EXPECT_EQ(navigator->routes, QStringList{QStringLiteral("push Catchup")});
    player.dispatchPlayerAction(AppAction::menu);
    EXPECT_EQ(navigator->routes.last(), QStringLiteral("push Guide"));

    player.playNextItem();
    EXPECT_FALSE(player.catchupOffered()) << "tv_archive 0";
    // Drops the two earlier pushes, so an empty list proves that the next call pushed nothing.
    navigator->routes.clear();
    player.openCatchupScreen();
    EXPECT_TRUE(navigator->routes.isEmpty()) << "no archive, no screen";

    // The number 1 and the text "1" both count, while the text "2" does not, so this is no plain
    // test for a non-zero value.
    const struct {
        BoxValue value;
        bool offered;
    } archive[] = {{1, true}, {QStringLiteral("1"), true}, {0, false}, {QStringLiteral("2"), false}};
    for (const auto &a : archive) {
        const ContentItemPtr item = playerItem("c", "C", "http://h/c.ts", {{"tv_archive", a.value}});
        EXPECT_EQ(offersCatchup(item.get()), a.offered);
    }
    EXPECT_FALSE(offersCatchup(nullptr));
}
