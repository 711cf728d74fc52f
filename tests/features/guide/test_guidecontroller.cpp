// The guide screen's behaviour without a window: what the body shows, the keys, taps, the
// preview, the refusal bar, the replay and the picker's answer.

#include "guidefixture.h"

#include "catalogue/guide/grid/guidegeometry.h"
#include "core/input/appaction.h"
#include "features/guide/guidecontroller.h"
#include "playback/session/playbacksession.h"
#include "support/fakextreamserver.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

struct GuideControllerTest : GuideFixture {
    std::unique_ptr<GuideController> guide;

    void open(ContentItemPtr preview = nullptr, bool picker = false)
    {
        guide = std::make_unique<GuideController>();
        guide->setClock(clock);
        guide->setPreview(QVariant::fromValue(preview ? ContentList{preview} : ContentList{}));
        guide->setPicksForPlayer(picker);
        guide->setScreen(guide.get());
    }

    // The focused programme's title ("" on a gap).
    QString focusedTitle()
    {
        const EpgProgramme *p = guide->grid().programmeAt(guide->grid().focus());
        return p ? p->title : QString();
    }
    bool focusOnScreen()
    {
        const GuideCellRef f = guide->grid().focus();
        const GuideViewport v = guide->viewport();
        const GuideCell &cell = guide->grid().row(f.row).cells()[size_t(f.cell)];
        const double top = f.row * GuideGeometry::RowHeight;
        return top >= v.y && top + GuideGeometry::RowHeight <= v.y + v.height
            && cell.x * GuideGeometry::PixelsPerMinute < v.x + v.width
            && cell.end() * GuideGeometry::PixelsPerMinute > v.x;
    }
    // The row and grid x of a programme's middle.
    std::pair<int, double> where(int row, qint64 ms) const
    {
        return {row, double(guide->grid().window().minutesFromStart(ms)) * GuideGeometry::PixelsPerMinute};
    }
};

} // namespace

TEST_F(GuideControllerTest, ShowsTheSpinnerUntilTheGuideLoadsThenTheGridOrWhyNot)
{
    open();
    EXPECT_EQ(guide->body(), GuideController::Loading) << "no guide yet: only the spinner";
    loadGuide();
    EXPECT_EQ(guide->body(), GuideController::Grid);
    EXPECT_EQ(guide->grid().rowCount(), 30);
    EXPECT_EQ(guide->channels()->count(), 30);

    // The catalogue view empties: the guide says there is no channel.
    container->get(contentListProvider).publish(ContentListState::data(ContentList{}));
    EXPECT_TRUE(waitFor([&] { return guide->body() == GuideController::NoChannel; }));
}

TEST_F(GuideControllerTest, OpensOnTheWatchedChannelAtNowAndKeepsTheFocusOnScreen)
{
    loadGuide();
    open(channels[1]); // Sport, row 1
    QSignalSpy scrolled(guide.get(), &GuideController::scrollRequested);
    guide->setViewport(0, 0, 1200, 600);
    guide->openAtNow();
    ASSERT_FALSE(scrolled.isEmpty());
    // Now stands a third of the width from the left edge.
    const double nowX = double(guide->grid().window().minutesFromStart(at(15))) * GuideGeometry::PixelsPerMinute;
    EXPECT_DOUBLE_EQ(guide->viewport().x, nowX - 400);
    EXPECT_EQ(guide->focusRow(), 1);
    EXPECT_EQ(focusedTitle(), QStringLiteral("Match"));

    // Arrows go programme to programme, up and down keep the time column.
    struct Step {
        int key;
        int row;
        const char *title;
    };
    const Step steps[] = {
        {Qt::Key_Left, 1, "Avant-match"},
        {Qt::Key_Up, 0, "Midi"},      // the column at the left edge of what is shown
        {Qt::Key_Right, 0, "Le direct"},
        {Qt::Key_Right, 0, "Météo"},
        {Qt::Key_Down, 1, "Match"},
        {Qt::Key_Down, 2, ""},        // the film's row without programmes: passed through
        {Qt::Key_Down, 3, "c4 à 15h"},
        {Qt::Key_PageDown, 13, "c14 à 15h"}, // a screenful: ten rows of 60 in 600
        {Qt::Key_PageDown, 23, "c24 à 15h"},
        {Qt::Key_PageDown, 29, "c30 à 15h"}, // the last row, not beyond
        {Qt::Key_PageUp, 19, "c20 à 15h"},
    };
    for (const Step &s : steps) {
        EXPECT_TRUE(guide->moveKey(s.key, Qt::NoModifier)) << s.key;
        EXPECT_EQ(guide->focusRow(), s.row) << "after key " << s.key;
        EXPECT_EQ(focusedTitle(), QString::fromUtf8(s.title)) << "after key " << s.key;
        EXPECT_TRUE(focusOnScreen()) << "after key " << s.key;
    }
    EXPECT_FALSE(guide->moveKey(Qt::Key_A, Qt::NoModifier)) << "an unbound key is not the grid's";

    // Far to the right along a row: the viewport follows.
    const double before = guide->viewport().x;
    for (int i = 0; i < 8; ++i)
        guide->moveKey(Qt::Key_Right, Qt::NoModifier);
    EXPECT_GT(guide->viewport().x, before);
    EXPECT_TRUE(focusOnScreen());
}

TEST_F(GuideControllerTest, ATapSelectsAndOnlyALiveProgrammeMovesThePreview)
{
    loadGuide();
    open(channels[1]);
    ASSERT_TRUE(guide->hasPreview());
    EXPECT_EQ(guide->previewName(), QStringLiteral("Sport"));
    EXPECT_TRUE(guide->previewSession()->url().startsWith(channels[1]->url));
    EXPECT_FALSE(guide->hasSelection());

    QSignalSpy rowsRedrawn(guide.get(), &GuideController::rowChanged);
    // A past programme of another channel: the header only.
    auto [row, x] = where(0, at(13, 30));
    guide->tapAt(row, x);
    EXPECT_EQ(guide->selectedTitle(), QStringLiteral("Midi"));
    EXPECT_EQ(guide->selectedTimes(), QStringLiteral("13:00 - 14:00"));
    EXPECT_EQ(guide->selectedDescription(), QStringLiteral("Le journal"));
    EXPECT_EQ(guide->previewName(), QStringLiteral("Sport"));
    // Only the row it touches is drawn again.
    for (const QList<QVariant> &signal : rowsRedrawn)
        EXPECT_EQ(signal.at(0).toInt(), 0);

    // The live programme of that channel: the preview follows it.
    std::tie(row, x) = where(0, at(14, 30));
    guide->tapAt(row, x);
    EXPECT_EQ(guide->selectedTitle(), QStringLiteral("Le direct"));
    EXPECT_EQ(guide->selectedDescription(), QStringLiteral("Pas de description"));
    EXPECT_EQ(guide->previewName(), QStringLiteral("News"));
    EXPECT_TRUE(guide->previewSession()->url().startsWith(channels[0]->url));

    // A coming programme: the header only.
    std::tie(row, x) = where(0, at(15, 45));
    guide->tapAt(row, x);
    EXPECT_EQ(guide->selectedTitle(), QStringLiteral("Météo"));
    EXPECT_EQ(guide->previewName(), QStringLiteral("News"));
    // What is on air on another channel moves the preview there.
    std::tie(row, x) = where(1, at(16));
    guide->tapAt(row, x);
    EXPECT_EQ(guide->selectedTitle(), QStringLiteral("Match"));
    EXPECT_EQ(guide->previewName(), QStringLiteral("Sport"));
}

TEST_F(GuideControllerTest, ALongPressSaysWhyAProgrammeCannotBeReplayed)
{
    loadGuide();
    open();
    struct Case {
        int row;
        qint64 at;
        const char *bar;
    };
    const Case cases[] = {
        {0, at(15, 45), "Ce programme n'a pas encore commencé."},         // starts in 30 min
        {1, at(13), "Ce programme n'est pas disponible en replay."},      // Sport keeps no archive
        {1, at(15), "Ce programme n'est pas disponible en replay."},      // nor of what is on air
    };
    for (const Case &c : cases) {
        const auto [row, x] = where(c.row, c.at);
        guide->longPressAt(row, x);
        EXPECT_TRUE(guide->barVisible());
        EXPECT_EQ(guide->barText(), QString::fromUtf8(c.bar));
        EXPECT_FALSE(guide->replayDialogOpen()) << c.bar;
    }
    // The bar goes after four seconds.
    EXPECT_TRUE(waitFor([&] { return !guide->barVisible(); }, 6s));

    // A channel without programmes, or a gap: nothing.
    const auto [row, x] = where(2, at(15));
    guide->longPressAt(row, x);
    EXPECT_FALSE(guide->barVisible());
    EXPECT_FALSE(guide->replayDialogOpen());

    // A past programme inside the archive asks first.
    const auto [newsRow, newsX] = where(0, at(13, 10));
    guide->longPressAt(newsRow, newsX);
    EXPECT_FALSE(guide->barVisible());
    ASSERT_TRUE(guide->replayDialogOpen());
    EXPECT_EQ(guide->replayTitle(), QStringLiteral("Midi"));
    EXPECT_TRUE(guide->handleAction(int(AppAction::back))) << "back closes the dialog, not the guide";
    EXPECT_FALSE(guide->replayDialogOpen());
    EXPECT_TRUE(navigator->routes.isEmpty());
}

// The replay from the player's picker: the guide closes, and 100 ms later the playlist from the
// chosen programme to the one on air takes the player's place. The panel is asked for its zone.
TEST_F(GuideControllerTest, AReplayReplacesThePlayerWithTheProgrammesUpToNow)
{
    FakeXtreamServer panel;
    panel.setTimeZone(QStringLiteral("Europe/Paris"));
    useAccount(panel.host(), panel.user(), panel.pass());
    (void)settings().write(SettingsKeys::replayFormat, QStringLiteral("m3u8"));
    loadGuide();
    open(channels[0], true);

    const auto [row, x] = where(0, at(13, 30));
    guide->longPressAt(row, x);
    ASSERT_TRUE(guide->replayDialogOpen());
    runTask(guide->launchReplay());
    EXPECT_FALSE(guide->replayDialogOpen());
    EXPECT_EQ(navigator->routes, QStringList{QStringLiteral("pop")}) << "the guide closes first";
    EXPECT_TRUE(navigator->replacedPlayers.empty());
    ASSERT_TRUE(waitFor([&] { return !navigator->replacedPlayers.empty(); }, 2s));
    EXPECT_EQ(navigator->routes.last(), QStringLiteral("replace Player"));
    const auto &[items, index] = navigator->replacedPlayers.front();
    ASSERT_EQ(items.size(), 2u) << "Midi and the programme on air, not the coming ones";
    EXPECT_EQ(index, 0);
    EXPECT_EQ(items[0]->name, QStringLiteral("REPLAY: Midi"));
    EXPECT_EQ(items[1]->name, QStringLiteral("REPLAY: Le direct"));
    // The panel in Paris reads 13:00 UTC as 14:00; the whole programme, in the chosen format.
    EXPECT_TRUE(items[0]->url.endsWith(QStringLiteral("/60/2026-01-15:14-00/101.m3u8"))) << items[0]->url.toStdString();
    EXPECT_TRUE(items[1]->url.endsWith(QStringLiteral("/90/2026-01-15:15-00/101.m3u8"))) << items[1]->url.toStdString();
    EXPECT_TRUE(items[0]->extra.isTrue(u"is_replay"));
}

TEST_F(GuideControllerTest, AReplayFromTheSidebarOpensOnTopAndNothingWithoutAnAccount)
{
    loadGuide();
    open();
    const auto [row, x] = where(0, at(14, 10));
    guide->longPressAt(row, x);
    ASSERT_TRUE(guide->replayDialogOpen());
    // No server in the settings, none on the channel: the dialog closes, the guide stays.
    runTask(guide->launchReplay());
    EXPECT_FALSE(guide->replayDialogOpen());
    spinFor(200ms);
    EXPECT_TRUE(navigator->routes.isEmpty());
    EXPECT_TRUE(navigator->players.empty());

    FakeXtreamServer panel;
    useAccount(panel.host(), panel.user(), panel.pass());
    guide->longPressAt(row, x);
    runTask(guide->launchReplay());
    ASSERT_TRUE(waitFor([&] { return !navigator->players.empty(); }, 2s));
    EXPECT_EQ(navigator->routes, QStringList{QStringLiteral("pop")}) << "no player is replaced from the sidebar";
    EXPECT_EQ(navigator->players.front().first.size(), 1u);
    EXPECT_TRUE(navigator->replacedPlayers.empty());
}

TEST_F(GuideControllerTest, ThePreviewGoesBackToThePlayerOrPlaysOnTop)
{
    loadGuide();
    open(channels[1], true);
    guide->choosePreview();
    ASSERT_EQ(navigator->finished.size(), 1u);
    const ContentList picked = navigator->finished.front().value<ContentList>();
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked.front()->id, channels[1]->id);
    guide->close();
    EXPECT_EQ(navigator->routes, QStringList{QStringLiteral("pop")}) << "closed once";

    // With the remote: Enter previews what is on air, Enter again on it picks that channel.
    navigator->routes.clear();
    open(channels[0], true);
    guide->setViewport(0, 0, 1200, 600);
    guide->moveKey(Qt::Key_Down, Qt::NoModifier);
    ASSERT_EQ(focusedTitle(), QStringLiteral("Match"));
    guide->activateFocused();
    EXPECT_EQ(guide->previewName(), QStringLiteral("Sport"));
    EXPECT_EQ(navigator->finished.size(), 1u) << "the first Enter only previews";
    guide->activateFocused();
    ASSERT_EQ(navigator->finished.size(), 2u);
    EXPECT_EQ(navigator->finished.back().value<ContentList>().front()->id, channels[1]->id);

    navigator->routes.clear();
    open(channels[0]);
    guide->choosePreview();
    EXPECT_EQ(navigator->finished.size(), 2u) << "nobody waits for it";
    ASSERT_EQ(navigator->players.size(), 1u);
    EXPECT_EQ(navigator->players.front().first.front()->id, channels[0]->id);
    guide->close();
    EXPECT_EQ(navigator->routes, QStringList{QStringLiteral("pop")});
}
