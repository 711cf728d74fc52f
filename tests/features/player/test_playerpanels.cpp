// The player's side panels, tracks sheet and picture format without a window: what the
// programme panel lists, how the panels and the controls agree, the track rows and choices,
// and the schedule of a coming programme.

#include "fakeplayerwindow.h"
#include "features/player/playercontroller.h"
#include "features/player/playerpanels.h"
#include "features/player/playertracks.h"
#include "features/player/programmepanel.h"
#include "features/player/programmepanelmodel.h"
#include "playback/playertestsupport.h"

#include "catalogue/guide/epgcache.h"
#include "catalogue/guide/epgprovider.h"
#include "core/records/scheduledrecording.h"
#include "recording/schedules/schedulesnotifier.h"
#include "playback/surface/streamview.h"
#include "support/testclock.h"
#include "support/waitfor.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// A fixed evening hour from which the programme times here are counted, so results don't depend on
// when the tests run. The plain tests hand values to static functions or to a bare PlayerPanels
// and compare what comes back. The fixture tests put a PlayerController on a StreamView and follow
// a choice through session, panel model and store. Much of that work ends later than the call that
// starts it, so these tests wait for a condition, or let the event loop run for a while before
// they check that nothing happened.
const QDateTime kNow(QDate(2026, 1, 15), QTime(20, 0), Qt::UTC);
constexpr qint64 Minute = 60'000;

// Start and end are minutes from kNow, and extraMs lengthens the end alone. For example (-30, 0,
// 1) runs from 19:30 to one millisecond past 20:00.
EpgProgramme programme(const QString &title, qint64 startMinutes, qint64 endMinutes, qint64 extraMs = 0)
{
    EpgProgramme p;
    p.channelId = QStringLiteral("tf1.fr");
    p.title = title;
    p.start = kNow.toMSecsSinceEpoch() + startMinutes * Minute;
    p.end = kNow.toMSecsSinceEpoch() + endMinutes * Minute + extraMs;
    return p;
}

// Wraps the programmes as a loaded guide in the order given, so any sorting seen in a result was
// done by the code under test.
GuideState guideOf(const ProgrammeList &programmes)
{
    GuideMap map;
    map.insertOrReplace(QStringLiteral("tf1.fr"), programmes);
    // A channel listed under its name: found by no item without an epg id.
    map.insertOrReplace(QStringLiteral("TF1"), {programme(QStringLiteral("Sous le nom"), -10, 50)});
    return GuideState{GuideState::Kind::Data, std::make_shared<const Guide>(std::move(map)), {}};
}

TEST(ProgrammePanel, ListsFromTwoHoursBackByStartWithEachProgrammesTiming)
{
    const qint64 now = kNow.toMSecsSinceEpoch();
    // Out of order in the guide, as guides often are.
    const GuideState guide = guideOf({
        programme(QStringLiteral("Ensuite"), 0, 45),          // starts exactly now: coming
        programme(QStringLiteral("Il y a 119 min"), -179, -119),
        programme(QStringLiteral("Il y a 2 h"), -180, -120),  // ended two hours ago: gone
        programme(QStringLiteral("En cours"), -30, 0, 1),     // a millisecond left
        programme(QStringLiteral("Flash"), 45, 45, 30'000),   // 30 seconds long
    });
    // By start the five run -180, -179, -30, 0, 45. The one that ended exactly 120 minutes ago
    // drops out and the one that ended 119 minutes ago stays, so the two-hour limit itself is
    // excluded.
    const ProgrammePanelView view = programmePanelView(guide, QStringLiteral("tf1.fr"), now);
    ASSERT_EQ(view.state, ProgrammePanelView::State::List);
    const struct {
        const char *title;
        ProgrammePanelView::Timing timing;
        // Whole minutes, rounded down: 30 minutes and 1 ms count as 30, and 30 seconds count as 0.
        qint64 minutes;
    } expected[] = {
        {"Il y a 119 min", ProgrammePanelView::Timing::Past, 60},
        {"En cours", ProgrammePanelView::Timing::Current, 30},
        {"Ensuite", ProgrammePanelView::Timing::Coming, 45},
        {"Flash", ProgrammePanelView::Timing::Coming, 0},
    };
    // Stops the test on a wrong count, because the loop below uses the card's index to read the
    // expected array.
    ASSERT_EQ(view.cards.size(), std::size(expected));
    for (size_t i = 0; i < view.cards.size(); ++i) {
        EXPECT_EQ(view.cards[i].programme.title, QString::fromUtf8(expected[i].title)) << i;
        EXPECT_EQ(view.cards[i].timing, expected[i].timing) << expected[i].title;
        EXPECT_EQ(view.cards[i].lengthMinutes, expected[i].minutes) << expected[i].title;
    }
    // Progress can be full while the programme is still current: its last millisecond does not
    // count as a minute.
    EXPECT_DOUBLE_EQ(view.cards[1].progress, 1.0) << "30 whole minutes of 30";

    // The states before a list.
    const struct {
        GuideState guide;
        std::optional<QString> epgId;
        ProgrammePanelView::State state;
    } states[] = {
        {GuideState{}, QStringLiteral("tf1.fr"), ProgrammePanelView::State::Loading},
        {GuideState{GuideState::Kind::Error, nullptr, QStringLiteral("404")}, QStringLiteral("tf1.fr"),
         ProgrammePanelView::State::Error},
        {guide, std::nullopt, ProgrammePanelView::State::NoGuide},
        {guide, QString(), ProgrammePanelView::State::NoGuide},
        {guide, QStringLiteral("m6.fr"), ProgrammePanelView::State::NoProgramme},
    };
    // A missing id and an empty id both mean that the channel has no guide, while an id the guide
    // does not hold means that there is no programme.
    for (const auto &c : states)
        EXPECT_EQ(programmePanelView(c.guide, c.epgId, now).state, c.state) << c.epgId.value_or("none").toStdString();
}

TEST(ProgrammePanel, ProgressCountsWholeMinutesAndStaysEmptyForAProgrammeUnderAMinute)
{
    const qint64 now = kNow.toMSecsSinceEpoch();
    // 15 minutes gone of 60 give 0.25.
    EXPECT_DOUBLE_EQ(programmeProgress(programme(QStringLiteral("a"), -15, 45), now), 0.25);
    // 15 minutes and 59.999 seconds are still 15 whole minutes, so the bar does not move before
    // the next minute is complete.
    EXPECT_DOUBLE_EQ(programmeProgress(programme(QStringLiteral("a"), -15, 45), now + 59'999), 0.25)
        << "whole minutes only";
    // The programme lasts 50 seconds, which is 0 whole minutes, and the time asked for is its very
    // end. The result must be 0 and not a division by zero.
    EXPECT_DOUBLE_EQ(programmeProgress(programme(QStringLiteral("a"), -1, -1, 50'000), now - 10'000), 0.0);
    // 200 minutes gone of 100 would give 2.0, so the value is capped at 1.
    EXPECT_DOUBLE_EQ(programmeProgress(programme(QStringLiteral("a"), -200, -100), now), 1.0);
}

TEST(PlayerPanels, TheItemListScrollsTheCurrentRowToTheMiddleWithinItsRange)
{
    // Index 40 of a long list in a window 720 px high.
    EXPECT_EQ(PlayerPanels::itemListScrollFor(40, 720, 200 * 60, 650), 2040);
    // Row 40 above gives 40 * 60 - 720 / 2 = 2040. Row 3 gives 180 - 360 = -180, which is raised
    // to 0.
    EXPECT_EQ(PlayerPanels::itemListScrollFor(3, 720, 200 * 60, 650), 0) << "near the top";
    // Row 199 gives 11940 - 360 = 11580, past the last possible offset of 12000 - 650 = 11350, so
    // it is cut to that.
    EXPECT_EQ(PlayerPanels::itemListScrollFor(199, 720, 200 * 60, 650), 200 * 60 - 650) << "near the end";
    // Here the last offset would be 300 - 650, a negative number, so the range must not end below
    // 0.
    EXPECT_EQ(PlayerPanels::itemListScrollFor(5, 720, 300, 650), 0) << "a list shorter than its view";
}

TEST(PlayerPanels, TheFormatButtonCyclesThroughThreeFitsWithTheirToasts)
{
    PlayerPanels panels;
    // A braced list evaluates its elements from left to right, so the three presses happen in the
    // order of the expected toasts.
    const QStringList toasts{panels.cycleAspectFormat(), panels.cycleAspectFormat(), panels.cycleAspectFormat()};
    EXPECT_EQ(toasts, (QStringList{QStringLiteral("Format : Plein Écran (Zoom)"), QStringLiteral("Format : Étiré"),
                                   QStringLiteral("Format : Original")}));
    EXPECT_EQ(panels.fit(), VideoFit::Contain) << "three presses return to the start";
}

TEST(PlayerPanels, TheItemListClosesOnlyAfterThePointerStayedAwayForItsDelay)
{
    PlayerPanels panels;
    panels.openItemList();
    panels.pointerEnteredItemList();
    EXPECT_TRUE(panels.pointerOverItemList());
    panels.pointerLeftItemList();
    spinFor(150ms);
    // Coming back must cancel the pending close. The longer wait that follows gives a timer left
    // running the time to fire.
    panels.pointerEnteredItemList(); // back in time
    spinFor(400ms);
    EXPECT_TRUE(panels.itemListOpen());
    panels.pointerLeftItemList();
    ASSERT_TRUE(waitFor([&] { return !panels.itemListOpen(); }, 2s));

    // A screen that closed meanwhile changes nothing.
    panels.openItemList();
    panels.pointerLeftItemList();
    // Closing the panels cancels the pending close but does not shut the list itself, so the list
    // still reads as open after the wait.
    panels.close();
    spinFor(400ms);
    EXPECT_TRUE(panels.itemListOpen());
}

// Tests call open() first, since view and player are null until then.
struct PlayerPanelsControllerTest : PlayerFixture {
    std::unique_ptr<StreamView> view;
    std::unique_ptr<PlayerController> player;

    void TearDown() override
    {
        // The player was given the view's bare address, so it goes before the view, and both go
        // before the base fixture is torn down.
        player.reset();
        view.reset();
        PlayerFixture::TearDown();
    }
    // The delay is written before the controller is built, so the controller starts with it. The
    // returned reference is valid until TearDown or another open().
    PlayerController &open(qint64 hideDelaySeconds)
    {
        (void)settings().write(SettingsKeys::controlsHideDelay, hideDelaySeconds);
        view = std::make_unique<StreamView>();
        player = std::make_unique<PlayerController>();
        player->setSurface(view.get());
        player->open({playerItem("c1", "TF1", "http://h/live/u/p/1.ts", {{"type", "live"}}),
                      playerItem("c2", "M6", "http://h/live/u/p/2.ts", {{"type", "live"}})},
                     0);
        return *player;
    }
};

// While the side panel is open the controls stay, info closes the panel instead of hiding the
// controls, a tap closes it, and the wheel leaves the volume alone.
TEST_F(PlayerPanelsControllerTest, TheSidePanelHoldsTheControlsAndTakesInfoTapAndWheel)
{
    PlayerController &p = open(0);
    ASSERT_TRUE(waitFor([&] { return !p.controlsVisible(); })) << "a delay of 0 hides at once";
    PlayerPanels &panels = p.panels();
    panels.toggleSidePanel();
    EXPECT_TRUE(panels.sidePanelOpen());
    EXPECT_TRUE(p.controlsVisible()) << "the side panel button shows the controls";
    // With a delay of 0 this would hide the controls at once if the open panel did not hold them.
    p.armControlsAutoHide();
    spinFor(100ms);
    EXPECT_TRUE(p.controlsVisible()) << "no auto-hide while the panel is open";

    const double volume = p.session().volume();
    p.stepVolume(120);
    EXPECT_EQ(p.session().volume(), volume) << "the wheel over the panel";

    p.dispatchPlayerAction(AppAction::info);
    EXPECT_FALSE(panels.sidePanelOpen());
    EXPECT_TRUE(p.controlsVisible()) << "info closed the panel, it did not toggle the controls";

    panels.toggleSidePanel();
    // The tap is used up by closing the panel. The long wait leaves room for a toggle of the
    // controls that would come late.
    p.onPlayerTap();
    EXPECT_FALSE(panels.sidePanelOpen());
    spinFor(800ms);
    EXPECT_TRUE(p.controlsVisible()) << "the tap that closed the panel does not toggle the controls";

    // The item list under the pointer keeps the wheel away from the volume too.
    panels.openItemList();
    panels.pointerEnteredItemList();
    p.stepVolume(120);
    EXPECT_EQ(p.session().volume(), volume);
    // Once the pointer is gone the same step of 120 reaches the volume and takes 5 off it, which
    // shows that the steps before were really held back.
    panels.pointerLeftItemList();
    p.stepVolume(120);
    EXPECT_EQ(p.session().volume(), volume - 5);

    // The mini player closes the side panel.
    FakePlayerWindow window;
    p.setPlayerWindow(&window);
    // The panel is opened first, so that finding it closed afterwards can be put down to the
    // switch to mini mode.
    panels.toggleSidePanel();
    p.windowModes().toggleMiniPlayer();
    ASSERT_TRUE(waitFor([&] { return p.windowModes().miniMode(); }, 2s));
    EXPECT_FALSE(panels.sidePanelOpen());
    EXPECT_EQ(panels.items()->rowCount(), 2) << "both panels list the items played";
}

TEST(PlayerTracks, RowsReadAsTheEngineReportsThemPseudoTracksIncluded)
{
    // A stream with no real track: the two pseudo-tracks in each list.
    const EngineTracks none;
    const auto texts = [](const QVariantList &rows) {
        QStringList out;
        for (const QVariant &row : rows)
            out << row.toMap().value(QStringLiteral("text")).toString();
        return out;
    };
    // A missing language reads as "Inconnu", and a missing title is replaced by the row's number
    // in the list.
    EXPECT_EQ(texts(PlayerTracks::audioRowsOf(none)),
              (QStringList{QStringLiteral("Inconnu - Piste 1"), QStringLiteral("Inconnu - Piste 2")}));
    // Subtitles get an extra first row that turns them off, with the id "no" checked below. An
    // untitled subtitle keeps an empty title and gets no number.
    EXPECT_EQ(texts(PlayerTracks::subtitleRowsOf(none)),
              (QStringList{QStringLiteral("Désactivé"), QStringLiteral("Inconnu - "), QStringLiteral("Inconnu - ")}));
    EXPECT_EQ(PlayerTracks::subtitleRowsOf(none).at(0).toMap().value(QStringLiteral("id")), QStringLiteral("no"));

    const auto track = [](const char *id, const char *title, const char *language) {
        EngineTrack t;
        t.id = QString::fromUtf8(id);
        t.title = QString::fromUtf8(title);
        t.language = QString::fromUtf8(language);
        return t;
    };
    EngineTracks real;
    // Real tracks are added after the two pseudo-tracks. The audio check therefore skips two rows,
    // and the untitled English track, second of the real ones, is numbered 4.
    real.audio << track("1", "Stéréo", "fre") << track("2", "", "eng");
    real.subtitle << track("1", "", "fre");
    EXPECT_EQ(texts(PlayerTracks::audioRowsOf(real)).mid(2),
              (QStringList{QStringLiteral("fre - Stéréo"), QStringLiteral("eng - Piste 4")}));
    EXPECT_EQ(texts(PlayerTracks::subtitleRowsOf(real)).last(), QStringLiteral("fre - "));

    EngineTracks noSubtitles;
    // Clearing removes the pseudo-tracks too, and then even the row that turns subtitles off is
    // left out.
    noSubtitles.subtitle.clear();
    EXPECT_TRUE(PlayerTracks::subtitleRowsOf(noSubtitles).isEmpty()) << "no section without subtitle entries";
}

// A choice the engine could not take says so; it never claims the track changed.
TEST_F(PlayerPanelsControllerTest, ATrackChoiceWithoutAnEngineShowsTheErrorNotItsToast)
{
    // The huge delay keeps the hiding of the controls out of the test.
    PlayerController &p = open(999999);
    PlayerTracks tracks;
    tracks.setSession(&p.session());
    QSignalSpy toasts(&tracks, &PlayerTracks::toast);
    tracks.selectAudio(QStringLiteral("2"));
    tracks.selectSubtitle(QStringLiteral("1"));
    // Both choices answer later, so the toasts are read only after two have arrived.
    ASSERT_TRUE(waitFor([&] { return toasts.size() == 2; }));
    for (const QList<QVariant> &toast : toasts) {
        EXPECT_TRUE(toast.at(0).toString().startsWith(QStringLiteral("Error: "))) << toast.at(0).toString().toStdString();
        EXPECT_NE(toast.at(0).toString(), QStringLiteral("Audio Changé"));
    }
}

// The record button of a coming programme schedules it on the playing channel under its
// catalogue address; the toast says so only once the record is stored.
TEST_F(PlayerPanelsControllerTest, ARecordButtonSchedulesTheComingProgrammeAndSaysSoOnlyOnceStored)
{
    // The panel gets the same time that the programmes are counted from, which makes row 0 the
    // current one and row 1 the coming one.
    TestClock clock(kNow);
    GuideMap map;
    map.insertOrReplace(QStringLiteral("tf1.fr"), {programme(QStringLiteral("En cours"), -10, 20),
                                                   programme(QStringLiteral("Le film"), 20, 140)});
    // The guide takes the cache's way in: it is written to a file and then loaded by the provider,
    // before the panel asks for it.
    ASSERT_TRUE(writeEpgCacheFile(data.filePath(QStringLiteral("epg_cache.json")), map).ok());
    ASSERT_TRUE(runTask(container->get(epgProvider).loadEpgCache()));

    PlayerController &p = open(999999);
    ContentItemPtr channel = playerItem("c9", "TF1 HD", "http://h/live/u/p/9.ts", {{"type", "live"}});
    channel->epgId = QStringLiteral("tf1.fr");
    p.session().open({channel}, 0);
    // A condition for the address check at the end: if both addresses were equal, that check could
    // not tell which one was stored.
    ASSERT_NE(p.session().url(), channel->url) << "the player plays a cache-busting address";

    ProgrammePanelModel panel(*container, clock);
    panel.setSession(&p.session());
    EXPECT_EQ(panel.rowCount(), 0) << "a hidden panel reads no guide";
    panel.setActive(true);
    ASSERT_EQ(panel.state(), QStringLiteral("list"));
    ASSERT_EQ(panel.rowCount(), 2);
    EXPECT_EQ(panel.currentRow(), 0);
    EXPECT_EQ(panel.data(panel.index(1), ProgrammePanelModel::TimingRole), QStringLiteral("coming"));
    // From 20 to 140 minutes after kNow makes 120 minutes.
    EXPECT_EQ(panel.data(panel.index(1), ProgrammePanelModel::LengthTextRole), QStringLiteral("120 min"));

    QSignalSpy toasts(&panel, &ProgrammePanelModel::toast);
    // Without schedulesBox the record cannot be stored: the error, not the success.
    panel.scheduleRecording(1);
    ASSERT_TRUE(waitFor([&] { return toasts.size() == 1; }));
    EXPECT_TRUE(toasts.at(0).at(0).toString().startsWith(QStringLiteral("Error: ")))
        << toasts.at(0).at(0).toString().toStdString();

    ASSERT_TRUE(store->open(BoxNames::schedules).ok());
    // The provider was already used while the box was closed, so it is refreshed to work with the
    // open one.
    container->refresh(schedulesProvider);
    // Had this call stored anything, the count of one record below would fail.
    panel.scheduleRecording(0); // the current programme has no record button
    panel.scheduleRecording(1);
    ASSERT_TRUE(waitFor([&] { return toasts.size() == 2; }));
    EXPECT_EQ(toasts.at(1).at(0).toString(), QStringLiteral("Enregistrement programmé !"));
    // Lets pending writes finish before the box is read.
    store->waitForWrites();
    const std::vector<BoxValue> stored = store->box(BoxNames::schedules).value()->values().value();
    ASSERT_EQ(stored.size(), 1u);
    // The stored value is opened in two checked steps, first as a record and then as a
    // ScheduledRecording, and either pointer is null if the kind is wrong.
    const BoxValue::RecordPtr *stake = stored[0].as<BoxValue::RecordPtr>();
    ASSERT_TRUE(stake);
    const auto record = std::dynamic_pointer_cast<ScheduledRecording>(*stake);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->channelName, QStringLiteral("TF1 HD"));
    EXPECT_EQ(record->channelUrl, channel->url);
    // 20:00 plus 20 minutes is 20:20, and the end is 22:20, exactly the programme's own times with
    // no margin added.
    EXPECT_EQ(record->start.msSinceEpoch, kNow.toMSecsSinceEpoch() + 20 * Minute);
    EXPECT_EQ(record->end.msSinceEpoch, kNow.toMSecsSinceEpoch() + 140 * Minute);

    // A channel without an epg id shows the no-guide text.
    p.session().open({playerItem("c1", "TF1", "http://h/live/u/p/1.ts", {{"type", "live"}})}, 0);
    // The panel follows the session's new item by itself, without being activated again.
    EXPECT_EQ(panel.state(), QStringLiteral("noGuide"));
}

} // namespace
