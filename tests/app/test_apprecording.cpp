/*
 * Plays an earlier run, a start and a shutdown in turn on one data folder, with a loopback server
 * as the live channel. The first prepare stores a recording that is already due, start lets the
 * application pick it up, and the second prepare only reads the record back. The file is judged by
 * decoding it, the record by its two flags.
 */
#include "approot.h"

#include "core/boxnames.h"
#include "core/records/scheduledrecording.h"
#include "recording/recorder/recordingnotifier.h"
#include "recording/schedules/schedulesnotifier.h"

#include "support/loopbackhttpserver.h"
#include "support/testmedia.h"

#include <QProcess>

using namespace kelm;
using namespace kelm::test;

namespace {

// ffmpeg decodes the whole file without an error: it was finished, not cut.
bool decodesWhole(const QString &path)
{
    QProcess decode;
    decode.start(TestMedia::ffmpegProgram(), {"-v", "error", "-i", path, "-f", "null", "-"});
    // ffmpeg can report decoding errors and still exit with 0, so its error output must be empty
    // too.
    return decode.waitForFinished(60000) && decode.exitCode() == 0 && decode.readAllStandardError().trimmed().isEmpty();
}

ScheduledRecordingPtr onlyRecord(BoxStore &store)
{
    const auto values = store.open(BoxNames::schedules).value()->values().value();
    EXPECT_EQ(values.size(), 1u);
    // Null for an empty box, so the caller's ASSERT_TRUE fails instead of a read past the end.
    return values.empty() ? nullptr
                          : std::dynamic_pointer_cast<ScheduledRecording>(*values.front().as<BoxValue::RecordPtr>());
}

} // namespace

// No screen reads the schedules here: the start-up's own holder begins the record that an
// earlier run stored, and closing the application finishes its file.
TEST_F(AppRoot, ARecordOfAnEarlierRunRecordsFromStartUpAndTheWayOutFinishesItsFile)
{
    LoopbackHttpServer server;
    const auto live = TestMedia::serveLive(server, "/live/u/p/1.ts", 60);
    ASSERT_TRUE(live.ok()) << live.errorMessage().toStdString();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    prepare([&](BoxStore &store) {
        auto record = std::make_shared<ScheduledRecording>();
        record->id = "e1f0c1d2-0000-4000-8000-000000000001";
        record->channelName = "Direct";
        record->channelUrl = live.value();
        // Begun five seconds ago and ending in an hour: the record is due at the first check, and
        // only the shutdown can end it during the test.
        record->start = BoxDateTime{now.addSecs(-5).toMSecsSinceEpoch(), true};
        record->end = BoxDateTime{now.addSecs(3600).toMSecsSinceEpoch(), true};
        store.open(BoxNames::schedules).value()->add(BoxValue(record));
    });
    start();
    ASSERT_TRUE(startup->container().isCreated(schedulesProvider));
    RecordingNotifier &recorder = startup->container().get(recordingProvider);
    // The first check comes ten seconds after the start.
    ASSERT_TRUE(waitFor([&] { return recorder.isRecording(); }, 25s));
    const QString file = recorder.value()->path;
    ASSERT_TRUE(waitFor([&] { return QFileInfo(file).size() > 100000; }, 15s));

    // The path was copied out beforehand, since the recorder goes with the application. The reset
    // must come before the decoding, which needs the finished file, and before prepare opens the
    // same data folder with a store of its own.
    startup.reset();
    EXPECT_TRUE(decodesWhole(file)) << file.toStdString();
    prepare([&](BoxStore &store) {
        const ScheduledRecordingPtr record = onlyRecord(store);
        ASSERT_TRUE(record);
        EXPECT_FALSE(record->isActive) << "pending again: a start within its window records the rest";
        EXPECT_FALSE(record->isCompleted);
    });
}
