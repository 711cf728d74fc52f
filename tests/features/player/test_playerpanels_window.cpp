// The player's record button, side panel, item list, tracks sheet and format button drawn for
// real on an X server of its own, with a live channel from the loopback server: a recording
// started from the player leaves a file that plays, and the panels are driven by keys. The
// window runs in a child process (this test program again); pictures go to
// <build>/screenshots/panels-*.png.

#include "features/player/playercontroller.h"
#include "playback/playertestsupport.h"

#include "catalogue/guide/epgcache.h"
#include "catalogue/guide/epgprovider.h"
#include "playback/surface/streamview.h"
#include "support/loopbackhttpserver.h"
#include "support/screenwindow.h"
#include "support/testmedia.h"
#include "support/waitfor.h"
#include "support/windowchild.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// The name of the environment variable that tells the two roles of this program apart and carries
// the picture folder to the child. The test at the end starts the child, where the variable is
// set, and a static initializer there registers the test that opens the window. That test fills
// settings, guide and store, serves a stream, loads the player screen and then works through one
// long scenario with mouse and keys. Each stage starts from the state the one before it left, such
// as the focus, the channel index and the closed panels, so stages can't be reordered freely.
const char *const ChildVariable = "KELM_PLAYER_PANELS_WINDOW";

EpgProgramme programme(const QString &title, const QDateTime &start, const QDateTime &end)
{
    EpgProgramme p;
    // The same id serves as the guide's key and as the channel's epgId, which is how the panel
    // finds these programmes.
    p.channelId = QStringLiteral("info.fr");
    p.title = title;
    p.start = start.toMSecsSinceEpoch();
    p.end = end.toMSecsSinceEpoch();
    return p;
}

// Written as a plain class with its own TestBody instead of TEST_F, which would register it in the
// parent process too.
class PlayerPanelsWindowChild : public PlayerFixture {
public:
    void TestBody() override
    {
        (void)settings().write(SettingsKeys::controlsHideDelay, qint64(999999));
        // The folder is set before the screen exists, and the recorded file is looked for in it
        // later.
        const QString recordings = data.root() + QStringLiteral("/Enregistrements");
        (void)settings().write(SettingsKeys::recordingPath, recordings);
        ASSERT_TRUE(store->open(BoxNames::schedules).ok());

        // The guide of the channel around now: the programme on air and the next one.
        const QDateTime now = QDateTime::currentDateTime();
        // The real clock is used here. The programme on air has twenty minutes left, so it stays
        // row 0 for the whole run.
        GuideMap map;
        map.insertOrReplace(QStringLiteral("info.fr"),
                            {programme(QStringLiteral("Le journal"), now.addSecs(-600), now.addSecs(1200)),
                             programme(QStringLiteral("La météo"), now.addSecs(1200), now.addSecs(1500)),
                             programme(QStringLiteral("Le film du soir"), now.addSecs(1500), now.addSecs(7200))});
        ASSERT_TRUE(writeEpgCacheFile(data.filePath(QStringLiteral("epg_cache.json")), map).ok());
        ASSERT_TRUE(runTask(container->get(epgProvider).loadEpgCache()));

        // Declared before the window, so it is destroyed after it and the stream has a server for
        // as long as the screen lives.
        LoopbackHttpServer server;
        const auto live = TestMedia::serveLive(server, QStringLiteral("/live/u/p/1.ts"), 60);
        ASSERT_TRUE(live.ok()) << live.errorMessage().toStdString();
        ContentItemPtr channel = playerItem("l1", "FR: Info 24 FHD", live.value(), {{"type", "live"}});
        channel->epgId = QStringLiteral("info.fr");
        // Both channels share one address, so the checks tell them apart by the session's index.
        const ContentList channels{channel, playerItem("l2", "Sport", live.value(), {{"type", "live"}})};

        ScreenWindow shown;
        ASSERT_TRUE(shown.open(QStringLiteral("qrc:/qt/qml/Kelm/Player/PlayerScreen.qml"),
                               {{QStringLiteral("playlist"), QVariant::fromValue(channels)},
                                {QStringLiteral("startIndex"), 0}}));
        QQuickWindow &window = shown.window;
        // A reference to the owner, not a copy, so the reset at the end destroys the screen
        // itself.
        std::unique_ptr<QQuickItem> &screen = shown.screen;

        auto *player = screen->property("controller").value<PlayerController *>();
        auto *view = screen->findChild<StreamView *>(QStringLiteral("playerSurface"));
        // Either lookup gives null if the screen does not provide it, and what follows uses both
        // pointers.
        ASSERT_TRUE(player && view);
        // Wait for real playback: some frames must be drawn and buffering must be over before the
        // record button is pressed.
        ASSERT_TRUE(waitFor([&] { return view->renderedFrames() > 10 && !player->session().buffering(); }, 30s));
        const QString folder = qEnvironmentVariable(ChildVariable);
        QDir().mkpath(folder);
        const auto shoot = [&](const QString &name) {
            EXPECT_TRUE(window.grabWindow().save(folder + QStringLiteral("/panels-") + name + QStringLiteral(".png")));
        };
        const auto find = [&](const char *name) {
            return screen->findChild<QQuickItem *>(QString::fromLatin1(name));
        };
        // Clicks the middle of the item in window coordinates: a 40 by 40 button at (100, 600) is
        // hit at (120, 620). A failed assertion in here leaves only this lambda, and the test goes
        // on.
        const auto click = [&](const char *name) {
            QQuickItem *item = find(name);
            ASSERT_TRUE(item && item->isVisible()) << name;
            QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier,
                              item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };
        const auto key = [&](Qt::Key k) { QTest::keyClick(&window, k); };
        const auto toast = [&] { return player->toastText(); };

        // The record button: the engine records the stream it plays; a second press stops it.
        click("recordButton");
        ASSERT_TRUE(waitFor([&] { return player->session().recording(); }, 10s)) << toast().toStdString();
        EXPECT_EQ(toast(), QStringLiteral("🔴 Enregistrement démarré (interne)"));
        shoot(QStringLiteral("recording"));
        // Records for about 3.5 seconds, which leaves a wide margin over the 1.5 seconds asked of
        // the file.
        spinFor(3500ms);
        click("recordButton");
        // The file is looked for only after the closing toast, when the recording has ended.
        ASSERT_TRUE(waitFor([&] { return toast() == QStringLiteral("Enregistrement terminé"); }, 10s))
            << toast().toStdString();
        EXPECT_FALSE(player->session().recording());
        // The colon of "FR: Info 24 FHD" is dropped in the file name, and the star stands for the
        // part that varies.
        const QStringList files = QDir(recordings).entryList({QStringLiteral("REC_FR Info 24 FHD_*.mp4")}, QDir::Files);
        ASSERT_EQ(files.size(), 1) << QDir(recordings).entryList().join(u',').toStdString();
        const auto info = TestMedia::probe(recordings + u'/' + files.first());
        ASSERT_TRUE(info.ok()) << info.errorMessage().toStdString();
        EXPECT_TRUE(info->hasVideo);
        EXPECT_GT(info->durationSeconds, 1.5) << "what played while recording is in the file";

        // The side panel, opened by the remote: Right on a channel goes into the row of buttons
        // at play/pause, the arrows walk it with the button marked, select presses it.
        screen->forceActiveFocus();
        // The tracks button is expected among the row's buttons below, so the walk starts once it
        // is shown.
        ASSERT_TRUE(waitFor([&] { return find("tracksButton")->isVisible(); })) << "tracks reported";
        const auto marked = [&](const char *name) { return find(name)->property("marked").toBool(); };
        PlayerControlRow &row = player->controlRow();
        key(Qt::Key_Right);
        ASSERT_TRUE(marked("playPauseButton"));
        EXPECT_EQ(player->session().index(), 0);
        // The limit of 20 presses makes a button that can't be reached fail the next check instead
        // of looping for ever.
        for (int i = 0; i < 20 && row.focused() != QStringLiteral("sidePanelButton"); ++i)
            key(Qt::Key_Right);
        ASSERT_TRUE(marked("sidePanelButton")) << row.focused().toStdString();
        EXPECT_FALSE(marked("playPauseButton"));
        const QStringList reached = row.buttons();
        for (const char *name : {"previousButton", "rewindButton", "forwardButton", "nextButton", "sosButton",
                                 "tracksButton", "sidePanelButton", "recordButton", "guideButton", "decoderButton",
                                 "formatButton", "miniButton", "fullScreenButton"})
            EXPECT_TRUE(reached.contains(QString::fromLatin1(name))) << name;
        shoot(QStringLiteral("row"));
        key(Qt::Key_Return);
        // The programmes, the current one first in view, driven by keys.
        QQuickItem *panel = find("sidePanel");
        ASSERT_TRUE(panel);
        ASSERT_TRUE(waitFor([&] { return panel->isVisible(); })) << "select pressed the side panel button";
        QQuickItem *list = find("programmeList");
        // Keys go to the item that has the focus, so the test waits for the list to have it, along
        // with its three rows, before pressing any.
        ASSERT_TRUE(waitFor([&] { return list->hasActiveFocus() && list->property("count").toInt() == 3; }))
            << "the panel takes the keys";
        EXPECT_EQ(list->property("currentIndex").toInt(), 0);
        shoot(QStringLiteral("programmes"));
        key(Qt::Key_Return); // the programme on air has no record button
        // Gives a wrongly made schedule the time to reach the box before the count is checked.
        spinFor(300ms);
        EXPECT_EQ(store->box(BoxNames::schedules).value()->length().valueOr(0), 0);
        key(Qt::Key_Down);
        // Two presses go from row 0 to row 2, the evening film, which is still to come and can be
        // scheduled.
        key(Qt::Key_Down);
        EXPECT_EQ(list->property("currentIndex").toInt(), 2) << "down moves in the panel, not to another channel";
        EXPECT_EQ(player->session().index(), 0);
        key(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return toast() == QStringLiteral("Enregistrement programmé !"); }))
            << toast().toStdString();
        store->waitForWrites();
        EXPECT_EQ(store->box(BoxNames::schedules).value()->length().valueOr(0), 1);
        key(Qt::Key_Escape);
        EXPECT_FALSE(panel->isVisible()) << "back closes the panel";
        EXPECT_FALSE(player->isClosed()) << "and only the panel";
        EXPECT_TRUE(navigator->routes.isEmpty());
        // The remote is back on the button that opened the panel; up leaves the row, and the
        // arrows zap again.
        ASSERT_TRUE(waitFor([&] { return screen->hasActiveFocus(); }));
        EXPECT_TRUE(marked("sidePanelButton"));
        // The first Up only leaves the row of buttons, with the index still 0. The second one
        // changes the channel, from 0 to 1, and Down brings it back to 0.
        key(Qt::Key_Up);
        EXPECT_FALSE(row.isActive());
        EXPECT_EQ(player->session().index(), 0);
        key(Qt::Key_Up);
        ASSERT_TRUE(waitFor([&] { return player->session().index() == 1; }));
        key(Qt::Key_Down);
        ASSERT_TRUE(waitFor([&] { return player->session().index() == 0; }));
        // Changing channel started playback anew, so wait for it to settle before the tracks are
        // used.
        ASSERT_TRUE(waitFor([&] { return view->renderedFrames() > 10 && !player->session().buffering(); }, 30s));

        // The tracks sheet: the audio rows, chosen by keys.
        ASSERT_TRUE(waitFor([&] { return find("tracksButton")->isVisible(); }));
        click("tracksButton");
        QQuickItem *sheet = find("tracksSheet");
        QQuickItem *audio = find("audioTracks");
        ASSERT_TRUE(waitFor([&] { return sheet->isVisible(); }));
        ASSERT_TRUE(waitFor([&] { return audio->hasActiveFocus(); }));
        // At least three rows are needed for the two presses of Down to have somewhere to go.
        ASSERT_GE(audio->property("count").toInt(), 3) << "auto, no and the stream's own";
        shoot(QStringLiteral("tracks"));
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return !sheet->isVisible(); }));
        ASSERT_TRUE(waitFor([&] { return toast() == QStringLiteral("Audio Changé"); })) << toast().toStdString();
        // Opened a second time to show that Escape closes the sheet without choosing a track and
        // without closing the player.
        click("tracksButton");
        ASSERT_TRUE(waitFor([&] { return sheet->isVisible(); }));
        key(Qt::Key_Escape);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_FALSE(player->isClosed());

        // The picture format.
        click("formatButton");
        EXPECT_EQ(toast(), QStringLiteral("Format : Plein Écran (Zoom)"));
        // The toast alone would not prove it: the chosen fit must also have reached the surface
        // that draws the picture.
        EXPECT_EQ(view->fit(), VideoFit::Cover);

        // The item list from the left edge, once the controls are hidden.
        player->toggleControls();
        ASSERT_TRUE(waitFor([&] { return !find("playerControls")->isVisible(); }));
        // The pointer is first put well inside the window, so that the next move really enters the
        // strip at the left edge.
        QTest::mouseMove(&window, QPoint(600, 360));
        QTest::mouseMove(&window, QPoint(5, 360));
        ASSERT_TRUE(waitFor([&] { return player->panels().itemListOpen(); })) << "the strip opens it";
        QQuickItem *itemPanel = find("itemListPanel");
        // Wait until the panel stands at the edge, so the picture shows it fully open.
        ASSERT_TRUE(waitFor([&] { return itemPanel->x() == 0; }));
        shoot(QStringLiteral("itemlist"));
        QTest::mouseMove(&window, QPoint(900, 360));
        ASSERT_TRUE(waitFor([&] { return !player->panels().itemListOpen(); }, 2s)) << "it closes when left";
        // The screen is destroyed here, while the window and the server still exist.
        screen.reset();
    }
};

// Runs during static initialization, before the tests are started, as a registration must. Without
// the variable it registers nothing, so the parent has no such test to run. Only the side effect
// counts, hence the unused constant.
[[maybe_unused]] const bool childRegistered = [] {
    if (qEnvironmentVariableIsEmpty(ChildVariable))
        return false;
    ::testing::RegisterTest("PlayerPanelsWindowChild", "RecordsAndDrivesThePanels", nullptr, nullptr, __FILE__,
                            __LINE__, []() -> ::testing::Test * { return new PlayerPanelsWindowChild; });
    return true;
}();

} // namespace

TEST(PlayerPanelsWindow, ARecordingFromThePlayerPlaysAndThePanelsFollowTheKeys)
{
    // The filter names the suite registered above, so the child runs the window scenario and not
    // this test again, which would start yet another child.
    EXPECT_TRUE(runWindowChild(ChildVariable, QStringLiteral("PlayerPanelsWindowChild.*"), {1280, 720}, 180000));
}
