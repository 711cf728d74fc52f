/*
 * Runs the schedule holder together with a real recorder and checks when stored programmes begin,
 * end, retry, get deleted or get purged. The holder compares its records with a test clock at
 * short intervals, so a test moves the clock and then polls for the effect, while file sizes and
 * process ends still take real time. Records reach the holder by being stored before it loads, or
 * by being added while it runs. A schedule records under an owner made from its record's id, which
 * keeps its stops away from recordings that belong to others.
 */
#include "core/boxnames.h"
#include "recording/recorder/recordingnotifier.h"
#include "recording/schedules/schedulesnotifier.h"

#include "playback/playbacktestsupport.h"
#include "recordingtestsupport.h"
#include "support/loopbackhttpserver.h"
#include "support/testclock.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Windows below are offsets from 20:00:00, and time stands still unless a test advances the clock.
const QDateTime kNow(QDate(2026, 1, 15), QTime(20, 0), Qt::UTC);

// One run of the application: the recorder and the schedule holder over the data folder,
// checking every 30 ms on the test's clock.
struct AppRun {
    // Both are references, so the data and the clock have to be declared before the run and
    // outlive it.
    RecordingData &data;
    TestClock &clock;
    std::unique_ptr<RecordingNotifier> recorder;
    std::unique_ptr<SchedulesNotifier> schedules;

    AppRun(RecordingData &d, TestClock &c, RecorderOptions options = {}) : data(d), clock(c)
    {
        recorder = std::make_unique<RecordingNotifier>(data.settings(), clock, options);
        schedules = std::make_unique<SchedulesNotifier>(data.store.get(), *recorder, clock, 30ms);
        // Loaded before the timer starts, so the first check already sees the stored records.
        schedules->loadSchedules();
        schedules->startScheduleTimer();
    }
    ~AppRun()
    {
        // The schedule holder was given the recorder by reference, so it is destroyed first.
        schedules.reset();
        recorder.reset();
    }
    ScheduledRecordingPtr add(const QString &name, const QString &url, QDateTime start, QDateTime end)
    {
        auto added = runTask(schedules->addScheduledRecording(name, url, start, end));
        EXPECT_TRUE(added.ok());
        // A failed add is recorded as a test failure and gives a null pointer.
        return added.valueOr(nullptr);
    }
    // Lets several checks pass.
    void ticks() { spinFor(200ms); }
};

// Options that make a quiet stand-in record: it starts, runs until killed, writes nothing.
RecorderOptions standIn(const QTemporaryDir &tools)
{
    return standInRecorder(deafProgram(tools));
}

// Counts lines and not occurrences: a line that holds the text twice counts once.
qsizetype linesWith(const LogCapture &log, const QString &text)
{
    const QStringList lines = log.lines();
    return std::count_if(lines.begin(), lines.end(), [&](const QString &line) { return line.contains(text); });
}

// A record as an earlier run left it in schedulesBox.
ScheduledRecordingPtr storeRecord(RecordingData &data, const QString &name, QDateTime start, QDateTime end,
                                  bool active = false, bool completed = false)
{
    auto record = std::make_shared<ScheduledRecording>();
    record->id = name + "-id";
    record->channelName = name;
    record->channelUrl = "http://127.0.0.1:9/live/" + name + ".ts";
    record->start = BoxDateTime{start.toMSecsSinceEpoch(), false};
    record->end = BoxDateTime{end.toMSecsSinceEpoch(), false};
    record->isActive = active;
    record->isCompleted = completed;
    Box *box = data.store->box(BoxNames::schedules).value();
    // Meant to run before an AppRun is built on the same data, because its constructor loads the
    // box.
    box->add(BoxValue(record));
    data.store->waitForWrites();
    // The tests watch the flags through this pointer while the holder changes them, so both have
    // to work on the same object. After a restart the records are new objects and must be fetched
    // again.
    return record;
}

std::vector<ScheduledRecordingPtr> storedRecords(RecordingData &data)
{
    std::vector<ScheduledRecordingPtr> out;
    // Follows the order of the box, which the purge test relies on when it compares names.
    for (const BoxValue &v : data.store->box(BoxNames::schedules).value()->values().value())
        out.push_back(std::dynamic_pointer_cast<ScheduledRecording>(*v.as<BoxValue::RecordPtr>()));
    return out;
}

} // namespace

TEST(Schedules, ARecordStoredInAnEarlierRunBeginsAndEndsOnItsOwn)
{
    RecordingData data;
    TestClock clock(kNow);
    LoopbackHttpServer server;
    const QString url = TestMedia::serveLive(server, "/live/bob/s3cret/5.ts", 30).valueOr(QString());
    LogCapture log;
    {
        AppRun first(data, clock);
        // The window is 20:01:00 to 20:02:00, a minute ahead, so this run ends before anything
        // begins and leaves just the stored record.
        first.add("Canal+", url, kNow.addSecs(60), kNow.addSecs(120));
    }
    data.restart();

    AppRun next(data, clock);
    ASSERT_EQ(next.schedules->value().size(), 1u);
    // Taken from the new holder, as the object returned by the first run belongs to the store that
    // was closed.
    const ScheduledRecordingPtr record = next.schedules->value().front();
    // 200 ms at one check per 30 ms makes about six checks, enough for a premature begin to show.
    next.ticks();
    EXPECT_FALSE(record->isActive) << "not before its start";

    // Now 20:01:01, one second into the window.
    clock.advance(61s);
    ASSERT_TRUE(waitFor([&] { return next.recorder->isRecordingBy(RecordingOwner::schedule(record->id)); }, 10s));
    EXPECT_TRUE(record->isActive);
    const QString file = next.recorder->value()->path;
    // The name carries the SCHED mark after the channel and the minute of the test clock, 20:01,
    // rather than the real time.
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith("REC_Canal+_SCHED_20260115_2001")) << file.toStdString();
    ASSERT_TRUE(waitFor([&] { return QFileInfo(file).size() > 100000; }, 10s));

    // Now 20:02:01, one second past the end.
    clock.advance(60s);
    ASSERT_TRUE(waitFor([&] { return record->isCompleted; }, 15s));
    EXPECT_FALSE(record->isActive);
    EXPECT_FALSE(next.recorder->isRecording());
    EXPECT_TRUE(playsToItsEnd(file));
    EXPECT_TRUE(log.contains("⏰ Début Enregistrement Programmé: Canal+"));
    EXPECT_TRUE(log.contains("⏰ Fin Enregistrement Programmé: Canal+"));
    // Checks went on for the whole window; a record that is already recording must not be begun
    // again by the next one.
    EXPECT_EQ(linesWith(log, "⏰ Début"), 1) << "begun once";

    // The holder was given the store that the restart is about to destroy, so it has to go first.
    next.schedules.reset();
    data.restart();
    const auto stored = storedRecords(data);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored.front()->isCompleted);
    EXPECT_FALSE(stored.front()->isActive);
}

TEST(Schedules, TheCheckBeginsOnlyInsideTheWindowAndEndsOnlyAfterIt)
{
    RecordingData data;
    TestClock clock(kNow);
    QTemporaryDir tools;
    // Stored by an earlier run: one whose window ends exactly now, one recording that ends
    // exactly now, one completed inside its window.
    const auto endsNow = storeRecord(data, "EndsNow", kNow.addSecs(-60), kNow);
    // Marked as recording although the recorder is idle. What matters here is the flag and the end
    // of its window.
    const auto activeEndsNow = storeRecord(data, "ActiveEndsNow", kNow.addSecs(-60), kNow, true);
    const auto completed = storeRecord(data, "Done", kNow.addSecs(-60), kNow.addSecs(60), false, true);
    AppRun run(data, clock, standIn(tools));
    // Added after loading and already over for a minute: it is accepted and listed, but must never
    // begin.
    const auto over = run.add("Over", "http://127.0.0.1:9/over.ts", kNow.addSecs(-120), kNow.addSecs(-60));
    ASSERT_EQ(run.schedules->value().size(), 4u) << "a window already over is listed";
    run.ticks();
    // The end itself is outside the window for beginning, so a record whose end equals now is left
    // alone. For ending, the same instant is still too early, as the active record below shows.
    EXPECT_FALSE(endsNow->isActive);
    EXPECT_FALSE(endsNow->isCompleted);
    EXPECT_TRUE(activeEndsNow->isActive) << "its end is not yet passed";
    EXPECT_FALSE(completed->isActive);
    EXPECT_FALSE(over->isActive);
    EXPECT_FALSE(run.recorder->isRecording());

    // Times are stored in milliseconds, so this is the smallest step past the end, and it is
    // enough to complete the active record.
    clock.advance(1ms);
    ASSERT_TRUE(waitFor([&] { return activeEndsNow->isCompleted; }));
    EXPECT_FALSE(endsNow->isActive);
    EXPECT_FALSE(over->isCompleted) << "missed, never begun";
}

TEST(Schedules, TwoProgrammesAtOnceRecordOneAfterTheOther)
{
    RecordingData data;
    TestClock clock(kNow);
    QTemporaryDir tools;
    AppRun run(data, clock, standIn(tools));
    // The windows are 20:00:10 to 20:01:10 and 20:00:10 to 20:02:10. They open together, and the
    // one added first gets the recorder.
    const auto first = run.add("First", "http://127.0.0.1:9/1.ts", kNow.addSecs(10), kNow.addSecs(70));
    const auto second = run.add("Second", "http://127.0.0.1:9/2.ts", kNow.addSecs(10), kNow.addSecs(130));

    clock.advance(11s);
    ASSERT_TRUE(waitFor([&] { return run.recorder->isRecordingBy(RecordingOwner::schedule(first->id)); }));
    // Gives the second record several failed attempts, none of which may disturb the first
    // recording or mark the second as active.
    run.ticks();
    EXPECT_TRUE(first->isActive);
    EXPECT_FALSE(second->isActive) << "its start fails while the first records, and is tried again";
    EXPECT_TRUE(run.recorder->isRecordingBy(RecordingOwner::schedule(first->id)));

    // Now 20:01:11: the first window is over and the second has 59 s left, so the next attempt
    // finds the recorder free.
    clock.advance(60s);
    ASSERT_TRUE(waitFor([&] { return first->isCompleted; }));
    ASSERT_TRUE(waitFor([&] { return run.recorder->isRecordingBy(RecordingOwner::schedule(second->id)); }));
    EXPECT_TRUE(second->isActive);

    // Now 20:02:11, one second past the second window.
    clock.advance(60s);
    ASSERT_TRUE(waitFor([&] { return second->isCompleted; }));
    EXPECT_FALSE(run.recorder->isRecording());
}

TEST(Schedules, AStaleRecordingRecordCannotEndTheUsersRecording)
{
    RecordingData data;
    TestClock clock(kNow);
    QTemporaryDir tools;
    // Left recording by an earlier run that ended without its way out.
    const auto stale = storeRecord(data, "Stale", kNow.addSecs(-60), kNow.addSecs(60), true);
    AppRun run(data, clock, standIn(tools));
    const RecordingOwner user = RecordingOwner::newPlayer();
    ASSERT_TRUE(runTask(run.recorder->startRecording("http://127.0.0.1:9/user.ts", "User", user)).ok());
    run.ticks();
    EXPECT_TRUE(run.recorder->isRecordingBy(user)) << "the stale record is not begun again";

    // One second past the stale record's end. Ending it asks the recorder to stop under the
    // schedule's owner, which does not match the user's recording, so the record is completed and
    // the recording goes on.
    clock.advance(61s);
    ASSERT_TRUE(waitFor([&] { return stale->isCompleted; }));
    EXPECT_TRUE(run.recorder->isRecordingBy(user));
    runTask(run.recorder->stopRecordingIfRunning(user));
}

TEST(Schedules, ARecordingThatStopsByItselfIsBegunAgainWhileItsWindowLasts)
{
    RecordingData data;
    TestClock clock(kNow);
    QTemporaryDir tools;
    // The script lives 0.4 s and the default settle time is 100 ms, so each round counts as begun
    // and then stops by itself. Two rounds take about a second, far less than the 10 s allowed
    // below.
    const RecorderOptions options = standInRecorder(shortLivedProgram(tools, 0.4));
    AppRun run(data, clock, options);
    // Set up before the record is added, so the first begin is counted too.
    LogCapture log;
    const auto record = run.add("Flaky", "http://127.0.0.1:9/flaky.ts", kNow.addSecs(-1), kNow.addSecs(60));
    ASSERT_TRUE(waitFor([&] { return linesWith(log, "⏰ Début Enregistrement Programmé: Flaky") >= 2; }, 10s));
    EXPECT_TRUE(log.contains("⚠️ Enregistrement programmé interrompu (Flaky)"));
    // The clock has not moved, so the window is still open: a process that ends by itself does not
    // complete the record.
    EXPECT_FALSE(record->isCompleted);
}

TEST(Schedules, DeletingARecordingRecordStopsItFirstAndKeepsTheFile)
{
    RecordingData data;
    TestClock clock(kNow);
    LoopbackHttpServer server;
    const QString url = TestMedia::serveLive(server, "/live/u/p/8.ts", 30).valueOr(QString());
    AppRun run(data, clock);
    // The window has ten minutes left and the clock stands still, so nothing but the deletion can
    // end this recording.
    const auto record = run.add("Gulli", url, kNow.addSecs(-1), kNow.addSecs(600));
    ASSERT_TRUE(waitFor([&] { return run.recorder->isRecording(); }, 10s));
    // The path has to be read now, because the stop clears the recorder's value.
    const QString file = run.recorder->value()->path;
    ASSERT_TRUE(waitFor([&] { return QFileInfo(file).size() > 100000; }, 10s));

    ASSERT_TRUE(runTask(run.schedules->deleteScheduledRecording(record)).ok());
    // Checked without polling: the deletion finishes after the recording has stopped, not before.
    EXPECT_FALSE(run.recorder->isRecording());
    EXPECT_TRUE(run.schedules->value().empty());
    EXPECT_TRUE(storedRecords(data).empty());
    EXPECT_TRUE(playsToItsEnd(file));
}

TEST(Schedules, PurgeRemovesCompletedRecordsAndOldOnesStayHiddenInTheBox)
{
    RecordingData data;
    TestClock clock(kNow);
    QTemporaryDir tools;
    // The five records differ in what counts here: completed or not, and how long ago they ended.
    // Two completed ones ended within the hour, the missed one an hour ago, the old one 25 hours
    // ago, and the last has yet to start. None has an open window, so nothing records.
    storeRecord(data, "DoneA", kNow.addSecs(-7200), kNow.addSecs(-3600), false, true);
    storeRecord(data, "Missed", kNow.addSecs(-7200), kNow.addSecs(-3600));
    storeRecord(data, "Old", kNow.addSecs(-26 * 3600), kNow.addSecs(-25 * 3600), false, true);
    storeRecord(data, "DoneB", kNow.addSecs(-600), kNow.addSecs(-60), false, true);
    storeRecord(data, "Later", kNow.addSecs(3600), kNow.addSecs(7200));
    AppRun run(data, clock, standIn(tools));
    QStringList listed;
    for (const auto &r : run.schedules->value())
        listed << r->channelName;
    EXPECT_EQ(listed, QStringList({"DoneA", "Missed", "DoneB", "Later"})) << "box order, the old one hidden";

    // Two and not three: the old record is completed as well, but the purge works on the listed
    // ones. The fallback of -1 cannot be mistaken for a count.
    EXPECT_EQ(runTask(run.schedules->purgeFinishedSchedules()).valueOr(-1), 2);
    listed.clear();
    for (const auto &r : run.schedules->value())
        listed << r->channelName;
    EXPECT_EQ(listed, QStringList({"Missed", "Later"}));
    QStringList stored;
    // Read from the box and not from the list, which is where the hidden old record still shows
    // up.
    for (const auto &r : storedRecords(data))
        stored << r->channelName;
    EXPECT_EQ(stored, QStringList({"Missed", "Old", "Later"}));
}

TEST(Schedules, ThePanelsToastComesOnlyOnceTheRecordIsStored)
{
    RecordingData data;
    // The container's own holder runs on the real clock, so the start is an hour from the real now
    // and nothing begins during the test.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(3600);
    EXPECT_EQ(runTask(scheduleRecordingFromPanel(*data.container, "TF1", "http://h/live/u/p/1.ts", start,
                                                 start.addSecs(1800))),
              "Enregistrement programmé !");
    // The same holder the panel stored through, reached by way of the container.
    SchedulesNotifier &schedules = data.container->get(schedulesProvider);
    ASSERT_EQ(schedules.value().size(), 1u);
    EXPECT_EQ(schedules.value().front()->channelUrl, "http://h/live/u/p/1.ts");
    EXPECT_FALSE(schedules.value().front()->isActive);
    EXPECT_EQ(QUuid::fromString(schedules.value().front()->id).version(), QUuid::Random);

    // schedulesBox cannot be written: no toast of success.
    ASSERT_TRUE(data.store->box(BoxNames::schedules).value()->close().ok());
    const QString toast = runTask(scheduleRecordingFromPanel(*data.container, "M6", "http://h/live/u/p/2.ts", start,
                                                             start.addSecs(1800)));
    EXPECT_TRUE(toast.startsWith("Error: ")) << toast.toStdString();
    // The record that could not be stored must not stay in the list either, so the first one is
    // still alone.
    EXPECT_EQ(schedules.value().size(), 1u);
}
