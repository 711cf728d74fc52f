// The downloads screen as a user drives it, by keys, over the real queue: jobs stored by an
// earlier run (one of them from a hostile backup) and a real ffmpeg download from the loopback
// server.
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/records/recordadapters.h"
#include "core/settings/settingskeys.h"
#include "core/state/statecontainer.h"
#include "recording/downloads/downloadjob.h"
#include "recording/downloads/downloadsnotifier.h"

#include "support/fakenavigator.h"
#include "support/loopbackhttpserver.h"
#include "support/qmlharness.h"
#include "support/tempdatafolder.h"
#include "support/testmedia.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// The members' order matters, since C++ destroys them from last to first: the QML page goes before
// the container whose queue it shows, the container before the store it points to, and the store
// before the folder it was opened on. A new member that uses another belongs below it.
struct DownloadsScreenTest : ::testing::Test {
    TempDataFolder folder;
    BoxStore store;
    std::unique_ptr<StateContainer> container;
    InstalledNavigator nav;
    QmlHarness h;

    // A fatal failure here keeps gtest from running the test body, so the tests can rely on an
    // open settings box and a container. The container gets its store before anything asks it for
    // the queue.
    void SetUp() override
    {
        store.initialise(folder.dataFolder());
        ASSERT_TRUE(registerRecordAdapters(store).ok());
        ASSERT_TRUE(store.open(BoxNames::settings).ok());
        container = std::make_unique<StateContainer>();
        container->setBoxStore(&store);
    }
    QString downloadFolder() const { return folder.documentsFolder() + QStringLiteral("/KELM_Downloads"); }
    // Writes the list as an earlier run would have left it, so it has to run before load() and
    // before the first queue(). Waiting for the writes means the stored list is settled when the
    // page comes up.
    void storeJobs(const std::vector<DownloadJob> &jobs)
    {
        BoxValue::List list;
        for (const DownloadJob &job : jobs)
            list.push_back(downloadJobToValue(job));
        (void)Settings(&store).write(SettingsKeys::downloadsList, std::move(list));
        store.waitForWrites();
    }
    DownloadsNotifier &queue() { return container->get(downloadsProvider); }
    // Puts the screen and the sidebar's badge under one root, so a test can check both against the
    // same queue. The first arg() fills %1 and the second %2: load(960, 540) gives width 960 and
    // height 540. A failed ASSERT leaves this helper alone, not the test that called it.
    void load(int width = 1280, int height = 720)
    {
        h.window()->resize(width, height);
        ASSERT_TRUE(h.load(QStringLiteral(R"qml(
import QtQuick
import Kelm.Downloads
Item {
    width: %1; height: %2
    DownloadsScreen { objectName: "screen"; anchors.fill: parent }
    DownloadsToolBadge { objectName: "badge"; anchors.right: parent.right; anchors.bottom: parent.bottom }
}
)qml").arg(width).arg(height).toUtf8()))
            << h.error().toStdString();
        // The screen sits inside a plain Item, so it is given the focus explicitly; the tests' key
        // presses go to whatever holds it.
        h.find("screen")->forceActiveFocus();
    }
    // Rows count down the screen, across its sections, and not along the queue. A row's job
    // changes as jobs move between sections, so look the card up again after any wait instead of
    // keeping the pointer.
    QQuickItem *card(int row) const { return h.find(QStringLiteral("downloadCard_%1").arg(row)); }
    // Every card uses the same object names for its parts, so the search starts at one card. The
    // result is null when nothing has that name or when what has it is no QQuickItem.
    QQuickItem *in(QQuickItem *parent, const char *name) const
    {
        return qobject_cast<QQuickItem *>(QmlHarness::findObject(parent, QString::fromLatin1(name)));
    }
    // A missing item and a hidden one both count as not shown, so the tests hold whether a card
    // hides a button or never creates it. isVisible() is also false when a parent is hidden.
    bool shows(QQuickItem *parent, const char *name) const
    {
        QQuickItem *item = in(parent, name);
        return item && item->isVisible();
    }
    // A missing item gives an empty string too, so expecting an empty text does not prove that the
    // item exists.
    QString textOf(QQuickItem *parent, const char *name) const
    {
        QQuickItem *item = in(parent, name);
        return item ? item->property("text").toString() : QString();
    }
    void save(const QString &name)
    {
        const QString dir = QStringLiteral(KELM_BUILD_DIR) + QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        EXPECT_TRUE(h.window()->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

// The cid differs from the id ("a" gives "film-a"), which lets a test tell which of the two
// reaches the player. Path, size, progress and error stay at their defaults for the caller to fill
// in. The tests pass only ended statuses, and ts is the same for every job.
DownloadJob storedJob(const QString &id, const QString &name, DownloadStatus status)
{
    DownloadJob job;
    job.id = id;
    job.cid = QStringLiteral("film-") + id;
    job.name = name;
    job.url = QStringLiteral("http://127.0.0.1:9/") + id + QStringLiteral(".mp4");
    job.status = status;
    job.ts = 1'700'000'000'000;
    return job;
}

TEST_F(DownloadsScreenTest, AnEmptyQueueShowsOnlyItsHint)
{
    load();
    EXPECT_TRUE(h.find("emptyState")->isVisible());
    EXPECT_EQ(h.find("emptyText")->property("text").toString(), QStringLiteral("Aucun téléchargement"));
    EXPECT_FALSE(h.find("cleanButton")->isVisible());
    EXPECT_FALSE(h.find("activeBadge")->isVisible());
    EXPECT_FALSE(h.find("jobList")->isVisible());
    EXPECT_FALSE(h.find("badge")->isVisible()) << "the sidebar shows no activity";
    // No card can hold the focus here, so this also checks that the screen itself answers the key.
    h.key(Qt::Key_Escape);
    EXPECT_EQ(nav->routes, QStringList{QStringLiteral("pop")});
}

// Finished, failed and cancelled jobs of an earlier run, one of them restored from a backup
// that points at a file outside the download folder: each card offers what its status allows,
// the player opens the finished file by a percent-encoded address, and the keys reach it all.
TEST_F(DownloadsScreenTest, EachJobOffersWhatItsStatusAllowsAndTheKeysReachIt)
{
    ClipSpec spec;
    spec.seconds = 1;
    const Result<QString> clip = TestMedia::clip(spec);
    ASSERT_TRUE(clip.ok()) << clip.errorMessage().toStdString();
    // QFile::copy creates no folders, so the download folder has to exist first.
    ASSERT_TRUE(QDir().mkpath(downloadFolder()));
    // Blanks, a hash and an accent: each must be encoded for the player's address.
    const QString file = downloadFolder() + QStringLiteral("/DL_Mon film #1 été_20260115_210509.mp4");
    ASSERT_TRUE(QFile::copy(*clip, file));

    DownloadJob done = storedJob("a", "Mon film #1 été", DownloadStatus::completed);
    done.path = file;
    done.progress = 1.0;
    done.size = QFileInfo(file).size();
    DownloadJob failed = storedJob("b", "Cassé", DownloadStatus::failed);
    failed.error = QStringLiteral("FFmpeg code: 1");
    DownloadJob cancelled = storedJob("c", "Arrêté", DownloadStatus::cancelled);
    DownloadJob foreign = storedJob("d", "Restauré", DownloadStatus::completed);
    foreign.path = folder.root() + QStringLiteral("/ailleurs/secret.mp4");
    // 1,073,741,824 bytes are 1024 × 1024 × 1024, which the card shows as "1.00 Go".
    foreign.size = 1'073'741'824;
    // Stored with the sections mixed, so that the grouping shows: b, a, c, d in the queue become
    // a, d (done), then b, c (failed or cancelled) on the screen.
    storeJobs({failed, done, cancelled, foreign});

    load();
    ASSERT_EQ(h.find("jobList")->property("count").toInt(), 4);
    EXPECT_FALSE(h.find("emptyState")->isVisible());
    EXPECT_TRUE(h.find("cleanButton")->isVisible());
    EXPECT_FALSE(h.find("activeBadge")->isVisible()) << "nothing runs";
    EXPECT_FALSE(h.find("badge")->isVisible());
    EXPECT_TRUE(h.find("sectionTitle_done"));
    EXPECT_TRUE(h.find("sectionTitle_failed"));
    EXPECT_FALSE(h.find("sectionTitle_active")) << "no section without jobs";
    EXPECT_EQ(h.find("sectionTitle_failed")->property("text").toString(), QStringLiteral("Échoués / Annulés"));

    // Sections in order (done, then failed), queue order inside each.
    const struct {
        const char *name;
        const char *status;
        bool play, stop, remove;
        // Empty means not compared: the first row's size depends on the clip and is checked after
        // the loop, and the failed and cancelled jobs are given none.
        const char *size;
    } rows[] = {
        {"Mon film #1 été", "Terminé", true, false, true, ""},
        {"Restauré", "Terminé", false, false, true, "1.00 Go"},
        {"Cassé", "Échec", false, false, true, ""},
        {"Arrêté", "Annulé", false, false, true, ""},
    };
    for (int row = 0; row < 4; ++row) {
        QQuickItem *c = card(row);
        ASSERT_TRUE(c) << row;
        EXPECT_EQ(textOf(c, "jobName"), QString::fromUtf8(rows[row].name)) << row;
        EXPECT_EQ(textOf(c, "statusText"), QString::fromUtf8(rows[row].status)) << row;
        EXPECT_EQ(shows(c, "playButton"), rows[row].play) << rows[row].name;
        EXPECT_EQ(shows(c, "stopButton"), rows[row].stop) << rows[row].name;
        EXPECT_EQ(shows(c, "deleteButton"), rows[row].remove) << rows[row].name;
        if (*rows[row].size)
            EXPECT_EQ(textOf(c, "sizeText"), QString::fromUtf8(rows[row].size));
    }
    EXPECT_FALSE(textOf(card(0), "sizeText").isEmpty());
    EXPECT_EQ(textOf(card(2), "errorText"), QStringLiteral("FFmpeg code: 1"));
    EXPECT_TRUE(in(card(0), "progressBar")->isVisible()) << "a finished job's bar is full";
    EXPECT_EQ(in(card(0), "progressBar")->property("value").toDouble(), 1.0);
    EXPECT_FALSE(in(card(2), "progressBar")->isVisible()) << "a failed job has no bar";
    save(QStringLiteral("downloads_finished_1280x720"));

    // The screen opens on the first job's first button: play.
    ASSERT_TRUE(waitFor([&] { return in(card(0), "playButton")->hasActiveFocus(); }));
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return nav->players.size() == 1u; })) << "select plays the finished file";
    const ContentItem &played = *nav->players[0].first.at(0);
    EXPECT_EQ(played.url, QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
    // Left bare, the hash would start the address's fragment and cut the file name short; " #1 "
    // has to arrive as %20%231%20.
    EXPECT_TRUE(played.url.contains(QStringLiteral("%20%231%20")) && !played.url.contains(QLatin1Char('#')))
        << played.url.toStdString();
    // The player gets the job's cid, not its id, which is "a".
    EXPECT_EQ(played.id, QStringLiteral("film-a"));
    EXPECT_EQ(played.group, QStringLiteral("Downloads"));
    EXPECT_EQ(played.type(), QStringLiteral("movie"));

    // Right goes to the same job's delete button, down to the next job's.
    h.key(Qt::Key_Right);
    EXPECT_TRUE(in(card(0), "deleteButton")->hasActiveFocus());
    h.key(Qt::Key_Down);
    ASSERT_TRUE(waitFor([&] { return in(card(1), "deleteButton")->hasActiveFocus(); }));
    // The restored job goes; the file outside the download folder it named stays untouched.
    ASSERT_TRUE(QDir().mkpath(folder.root() + QStringLiteral("/ailleurs")));
    // Created before the delete key is pressed, so that there is a file the deletion could wrongly
    // remove.
    QFile outside(*foreign.path);
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    // Some platforms refuse to delete an open file; left open, it could survive for that reason
    // alone.
    outside.close();
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return h.find("jobList")->property("count").toInt() == 3; }));
    EXPECT_FALSE(queue().findJob(QStringLiteral("d")));
    EXPECT_TRUE(QFile::exists(*foreign.path));

    // Up from the first job reaches the clean button, which keeps only active jobs (none).
    h.key(Qt::Key_Up);
    h.key(Qt::Key_Up);
    ASSERT_TRUE(waitFor([&] { return h.find("cleanButton")->hasActiveFocus(); }));
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return h.find("emptyState")->isVisible(); }));
    EXPECT_TRUE(QFile::exists(file)) << "cleaning deletes no file";
    const auto stored = Settings(&store).read(SettingsKeys::downloadsList);
    ASSERT_TRUE(stored.ok());
    // Read back from the settings, not from the queue in memory. The list has to be there and hold
    // nothing: a missing entry fails, and so do the four jobs stored at the start.
    EXPECT_TRUE(stored->has_value() && (*stored)->empty()) << "the emptied list is saved";

    h.key(Qt::Key_Escape);
    // Counts the pops alone, so anything else recorded in the routes since the start does not
    // matter.
    ASSERT_TRUE(waitFor([&] { return nav->routes.count(QStringLiteral("pop")) == 1; }));
}

// A film downloaded for real: its card moves from the queue to a moving progress bar, the
// sidebar's badge counts it, stop cancels the next one by key, and the file plays.
TEST_F(DownloadsScreenTest, ARealDownloadMovesItsBarAndEndsPlayable)
{
    ClipSpec spec;
    spec.seconds = 4;
    spec.width = 320;
    spec.height = 240;
    const Result<QString> clip = TestMedia::clip(spec);
    ASSERT_TRUE(clip.ok()) << clip.errorMessage().toStdString();
    LoopbackHttpServer server;
    const qint64 size = QFileInfo(*clip).size();
    // About three seconds on the wire, so that progress shows on the way.
    server.on("/movie/u/p/1.mp4", ScriptedResponse::file(*clip, "video/mp4").throttled(qMax<qint64>(1, size / 3)));
    // Ten times slower than the first, about thirty seconds, so it is still running when the test
    // reaches its stop button. The division is a whole-number one, and qMax keeps the rate from
    // falling to 0.
    server.on("/movie/u/p/2.mp4", ScriptedResponse::file(*clip, "video/mp4").throttled(qMax<qint64>(1, size / 30)));

    // Loaded while the queue is still empty, so the cards and badges below have to appear through
    // live updates.
    load(960, 540);
    ASSERT_TRUE(queue()
                    .enqueueDownload(ContentItem(QStringLiteral("1"), QStringLiteral("Le Film"), QStringLiteral("Films"),
                                                 server.url("/movie/u/p/1.mp4")))
                    .ok());
    ASSERT_TRUE(queue()
                    .enqueueDownload(ContentItem(QStringLiteral("2"), QStringLiteral("La Suite"), QStringLiteral("Films"),
                                                 server.url("/movie/u/p/2.mp4")))
                    .ok());
    ASSERT_TRUE(waitFor([&] { return h.find("activeBadge")->isVisible(); }));
    // The waiting job counts as active along with the running one.
    EXPECT_EQ(h.find("activeBadgeText")->property("text").toString(), QStringLiteral("2 actif(s)"));
    EXPECT_TRUE(h.find("badge")->isVisible());
    EXPECT_EQ(h.find("downloadsActivityCount")->property("text").toString(), QStringLiteral("2"));
    EXPECT_FALSE(h.find("cleanButton")->isVisible());
    QQuickItem *second = card(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(textOf(second, "statusText"), QStringLiteral("File d'attente"));
    EXPECT_TRUE(in(second, "progressBar")->property("indeterminate").toBool()) << "a queued job's bar moves";

    // The running job's bar follows its progress.
    double seen = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            QQuickItem *bar = in(card(0), "progressBar");
            seen = bar ? bar->property("value").toDouble() : 0;
            // Without a bar, seen is 0 and the first comparison ends the test before bar is used.
            // Both ends are excluded: 0 could be a download not yet moving, 1 one already over.
            return seen > 0.0 && seen < 1.0 && !bar->property("indeterminate").toBool();
        },
        15s))
        << "last value " << seen;
    EXPECT_EQ(textOf(card(0), "statusText"), QStringLiteral("Téléchargement"));
    EXPECT_TRUE(shows(card(0), "stopButton"));
    EXPECT_FALSE(shows(card(0), "deleteButton"));
    save(QStringLiteral("downloads_running_960x540"));

    ASSERT_TRUE(waitFor([&] { return h.find("sectionTitle_done") != nullptr; }, 30s));
    // The queue keeps its own order, so the first film is still at index 0 although its card has
    // moved to the done section.
    const std::optional<DownloadJob> first = queue().findJob(queue().value().at(0).id);
    ASSERT_TRUE(first && first->path);
    const Result<MediaInfo> info = TestMedia::probe(*first->path);
    ASSERT_TRUE(info.ok()) << info.errorMessage().toStdString();
    // The file has to last between 3.5 and 4.5 seconds, so a download cut short fails while small
    // differences in the container's duration pass.
    EXPECT_NEAR(info->durationSeconds, 4.0, 0.5);
    EXPECT_TRUE(info->hasVideo && info->hasAudio);

    // The second one runs now; its stop button takes it out of the queue.
    ASSERT_TRUE(waitFor([&] {
        // Active jobs come above finished ones, so row 0, which was the first film's, now belongs
        // to the second. The name is checked so as not to stop the wrong job.
        QQuickItem *c = card(0);
        return c && textOf(c, "jobName") == QStringLiteral("La Suite") && shows(c, "stopButton");
    }));
    // Focused directly, as the way there by the arrows is not what this test is about; the press
    // itself still goes through the keyboard.
    in(card(0), "stopButton")->forceActiveFocus();
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !h.find("activeBadge")->isVisible(); }));
    EXPECT_FALSE(h.find("badge")->isVisible());
    EXPECT_TRUE(h.find("sectionTitle_failed"));
    // Stopping leaves the job in the list at its old index, with its new status.
    EXPECT_EQ(queue().value().at(1).status, DownloadStatus::cancelled);
    save(QStringLiteral("downloads_done_960x540"));
}

} // namespace
