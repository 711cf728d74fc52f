/*
 * Drives the recording system through its two turning points, the start-up and the way out, and
 * checks what survives between runs. Each test builds a RecordingData, works through the holders
 * in its container and the values in its store, and calls data.restart() to go from one run to the
 * next over the same stored data. startRecordingHolders must pick up stored schedules and
 * downloads by itself, and finishRecordingWork must leave playable files and entries that the next
 * run can take up again. A loopback server supplies the media.
 */
#include "core/boxnames.h"
#include "core/settings/settingskeys.h"
#include "recording/downloads/downloadsnotifier.h"
#include "recording/recorder/recordingnotifier.h"
#include "recording/recordinglifecycle.h"
#include "recording/schedules/schedulesnotifier.h"

#include "recordingtestsupport.h"
#include "support/loopbackhttpserver.h"
#include "support/waitfor.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

TEST(RecordingLifecycle, TheStartUpCreatesTheScheduleCheckAndResumesTheQueue)
{
    RecordingData data;
    LoopbackHttpServer server;
    ClipSpec spec;
    spec.container = "ts";
    const QString film = server.url("/movie/u/p/1.ts");
    server.on("/movie/u/p/1.ts", ScriptedResponse::file(TestMedia::clip(spec).valueOr(QString()), "video/mp2t"));
    // Left by an earlier run: a pending schedule and a download that was running.
    auto record = std::make_shared<ScheduledRecording>();
    record->id = "r1";
    record->channelName = "Later";
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The window opens in an hour (3600'000 ms) and closes an hour later, so the schedule is still
    // pending when it is loaded and no recording begins during the test.
    record->start = BoxDateTime{now + 3600'000, true};
    record->end = BoxDateTime{now + 7200'000, true};
    data.store->box(BoxNames::schedules).value()->add(BoxValue(record));
    DownloadJob job;
    job.id = "d1";
    job.cid = "v1";
    job.name = "Film";
    job.url = film;
    job.status = DownloadStatus::downloading;
    data.settings().write(SettingsKeys::downloadsList, BoxValue::List{downloadJobToValue(job)});
    data.restart();

    startRecordingHolders(*data.container);
    // Asked before the first get, which would create the holder itself and hide a start-up that
    // had left it out.
    ASSERT_TRUE(data.container->isCreated(schedulesProvider));
    SchedulesNotifier &schedules = data.container->get(schedulesProvider);
    EXPECT_TRUE(schedules.isTimerRunning());
    ASSERT_EQ(schedules.value().size(), 1u);
    EXPECT_EQ(schedules.value().front()->channelName, "Later");
    DownloadsNotifier &downloads = data.container->get(downloadsProvider);
    EXPECT_EQ(downloads.currentJobId(), "d1");
    ASSERT_TRUE(waitFor([&] { return downloads.findJob("d1")->status == DownloadStatus::completed; }, 20s));
}

TEST(RecordingLifecycle, TheWayOutFinishesTheRecordingAndTheDownloadBeforeTheHoldersGo)
{
    RecordingData data;
    LoopbackHttpServer server;
    const QString live = TestMedia::serveLive(server, "/live/u/p/1.ts", 30).valueOr(QString());
    ClipSpec spec;
    spec.seconds = 6;
    const QString clip = TestMedia::clip(spec).valueOr(QString());
    // The rate is derived from the clip's own size, so the download stays slow however large the
    // clip is and is still under way when the work is finished below.
    server.on("/movie/u/p/2.mp4", ScriptedResponse::file(clip, "video/mp4").throttled(QFileInfo(clip).size() / 20));
    data.settings().write(SettingsKeys::downloadPath, data.folder.root() + "/dl");

    // A scheduled recording runs, and a download.
    SchedulesNotifier &schedules = data.container->get(schedulesProvider);
    RecordingNotifier &recorder = data.container->get(recordingProvider);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The window opened five seconds ago and has almost an hour left, so the direct call to
    // checkSchedules finds it due at once and it cannot run out during the test.
    const auto record = runTask(schedules.addScheduledRecording("Live", live, now.addSecs(-5), now.addSecs(3600))).value();
    schedules.checkSchedules();
    ASSERT_TRUE(waitFor([&] { return recorder.isRecording(); }, 10s));
    const QString recording = recorder.value()->path;
    DownloadsNotifier &downloads = data.container->get(downloadsProvider);
    const QString id = downloads.enqueueDownload(ContentItem("v", "Film", {}, server.url("/movie/u/p/2.mp4"))).value();
    // Both files need some content before the stop: over 5 % of the film and over 100000 bytes of
    // the recording. Otherwise the playback checks would have little to play.
    ASSERT_TRUE(waitFor([&] { return downloads.findJob(id)->progress > 0.05 && QFileInfo(recording).size() > 100000; }, 15s));
    const QString part = data.folder.root() + "/dl/" + QDir(data.folder.root() + "/dl").entryList(QDir::Files).value(0);

    // No wait follows, so the call may return only once the recording has stopped and both files
    // can be played.
    finishRecordingWork(*data.container);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_TRUE(playsToItsEnd(recording));
    EXPECT_TRUE(playsToItsEnd(part));

    // The next start records the rest of the window and downloads the film again.
    data.restart();
    const auto stored = data.store->box(BoxNames::schedules).value()->values().value();
    ASSERT_EQ(stored.size(), 1u);
    const auto again = std::dynamic_pointer_cast<ScheduledRecording>(*stored.front().as<BoxValue::RecordPtr>());
    EXPECT_EQ(again->id, record->id);
    // Neither active nor completed means pending again, which lets the next run record what is
    // left of the hour.
    EXPECT_FALSE(again->isActive);
    EXPECT_FALSE(again->isCompleted);
    const auto jobs = data.settings().read(SettingsKeys::downloadsList).value().value_or(BoxValue::List{});
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(downloadJobFromValue(jobs.front()).value().isActive());
}
