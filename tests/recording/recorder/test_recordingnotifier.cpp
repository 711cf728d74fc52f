/*
 * Drives RecordingNotifier through starts, stops, toggles and failures, and checks what is left
 * behind: a playable file, a cleared value, the log lines and a recorder that accepts the next
 * start. Cases about media run the real ffmpeg against a live channel on the loopback server;
 * cases about timing or a stuck process run a shell script in its place. Starts and stops are
 * tasks that runTask carries to their result, while waitFor polls for things that happen outside a
 * task, such as a file growing. A RecordingOwner ties a recording to whoever began it, and a stop
 * has to name that same owner to take effect.
 */
#include "core/settings/settingskeys.h"
#include "recording/recorder/recordingnotifier.h"

#include "playback/playbacktestsupport.h"
#include "recordingtestsupport.h"
#include "support/loopbackhttpserver.h"
#include "support/testclock.h"
#include "support/waitfor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// A live channel on the loopback server, the way an Xtream panel streams it.
struct LiveChannel {
    LoopbackHttpServer server;
    QString url;

    // The 30 seconds outlast the longest timed recording here, about three seconds, so a recording
    // ends through its stop and not because the stream ran out.
    explicit LiveChannel(double seconds = 30)
    {
        // The path carries a user name and a password as plain segments; the tests search log
        // lines and error texts for these two words.
        const auto live = TestMedia::serveLive(server, "/live/bob/s3cret/42.ts", seconds);
        // A constructor cannot use the ASSERT macros, so a failure is recorded here and url stays
        // empty. The message is read on the failing branch alone.
        EXPECT_TRUE(live.ok()) << (live ? std::string() : live.errorMessage().toStdString());
        url = live.valueOr(QString());
    }
};

// The seconds are not zero, so the stamp in the file name is checked down to them: 20:30:05 must
// come out as 203005.
const QDateTime kStart(QDate(2026, 1, 15), QTime(20, 30, 5), Qt::UTC);

} // namespace

TEST(RecordingNotifier, RecordsALiveChannelIntoAFileThatPlaysToItsEndAndLastsTheRecordedTime)
{
    // Locals are destroyed in reverse order, so the recorder goes before the clock, the channel
    // and the data it was given.
    RecordingData data;
    LiveChannel channel;
    TestClock clock(kStart);
    // Capturing starts before the recording does, because one of the lines checked at the end is
    // logged by the start itself.
    LogCapture log;
    RecordingNotifier recorder(data.settings(), clock);
    const RecordingOwner owner = RecordingOwner::newPlayer();

    const Result<QString> path = runTask(recorder.startRecording(channel.url, "France 2: HD", owner));
    ASSERT_TRUE(path.ok()) << path.errorMessage().toStdString();
    // Measured from the moment the start has returned. What ffmpeg wrote while the start was still
    // watching it is not counted, which is why the file may be a little longer than this time.
    QElapsedTimer recorded;
    recorded.start();
    // With no settings written, the folder is IPTV_Recordings under the documents and the
    // container is mp4. The colon of "France 2: HD" is dropped from the name while its spaces
    // stay.
    EXPECT_EQ(*path, QDir(data.documents()).filePath("IPTV_Recordings/REC_France 2 HD_20260115_203005.mp4"));
    ASSERT_TRUE(recorder.value().has_value());
    EXPECT_EQ(recorder.value()->path, *path);
    EXPECT_TRUE(recorder.isRecordingBy(owner));

    // ffmpeg records in real time, so this waits on the elapsed timer; the test clock stands still
    // for the whole test and serves the file name.
    ASSERT_TRUE(waitFor([&] { return recorded.elapsed() > 3000; }, 10s));
    runTask(recorder.stopRecordingIfRunning(owner));
    // Read after the stop has returned, so the time the stop took is included. If this gives 3.2
    // s, the bounds below accept a file between 1.7 s and 4.2 s long.
    const double wall = recorded.elapsed() / 1000.0;
    EXPECT_FALSE(recorder.value().has_value());

    // Decoding has to come after the stop: an MP4 gets its index when ffmpeg closes the file, and
    // cannot be read before that.
    EXPECT_TRUE(playsToItsEnd(*path));
    const auto info = TestMedia::probe(*path);
    ASSERT_TRUE(info.ok()) << info.errorMessage().toStdString();
    EXPECT_TRUE(info->hasVideo);
    EXPECT_TRUE(info->hasAudio);
    EXPECT_TRUE(info->codecs.contains("aac")) << info->codecs.join(",").toStdString();
    // The start counts once the file fills, so the file holds about the time since then.
    EXPECT_GT(info->durationSeconds, wall - 1.5) << "recorded " << wall << " s";
    EXPECT_LT(info->durationSeconds, wall + 1.0) << "recorded " << wall << " s";

    EXPECT_TRUE(log.contains("🎥 REC Démarré (mp4) avec correction audio : " + *path));
    EXPECT_TRUE(log.contains("🛑 Enregistrement arrêté proprement."));
    // The line about a proper stop is logged after a forced kill too, so the absence of this one
    // is what shows that ffmpeg ended when asked.
    EXPECT_FALSE(log.contains("kill forcé"));
    // Looks at the whole log rather than at the start line, since a text passed on from ffmpeg
    // could carry the address as well.
    for (const QString &line : log.lines()) {
        EXPECT_FALSE(line.contains("s3cret")) << line.toStdString();
        EXPECT_FALSE(line.contains("bob")) << line.toStdString();
    }
}

TEST(RecordingNotifier, TheFormatSettingChoosesTheContainerAndAMissingFolderIsCreated)
{
    RecordingData data;
    LiveChannel channel;
    // Three levels are missing, so the recorder has to create the parents and not just the last
    // folder.
    const QString folder = data.folder.root() + "/not/yet/there";
    data.settings().write(SettingsKeys::recordingPath, folder);
    // Written in capitals on purpose of the check below: the extension must still come out as
    // lower-case .mkv.
    data.settings().write(SettingsKeys::recordingFormat, QStringLiteral("MKV"));
    RecordingNotifier recorder(data.settings());
    const RecordingOwner owner = RecordingOwner::newPlayer();

    const Result<QString> path = runTask(recorder.startRecording(channel.url, "Arte", owner));
    ASSERT_TRUE(path.ok()) << path.errorMessage().toStdString();
    EXPECT_EQ(QFileInfo(*path).absolutePath(), folder);
    // This recorder runs without a test clock, so the time in the name is unknown and the check
    // stops at the prefix.
    EXPECT_TRUE(QFileInfo(*path).fileName().startsWith("REC_Arte_"));
    EXPECT_TRUE(path->endsWith(".mkv"));
    // Stopping at once could leave a file with next to nothing to decode, so some media has to be
    // on disk first.
    ASSERT_TRUE(waitFor([&] { return QFileInfo(*path).size() > 50000; }, 10s));
    runTask(recorder.stopRecordingIfRunning(owner));
    EXPECT_TRUE(playsToItsEnd(*path));
    // ffmpeg reports Matroska under this double name. It shows that the container itself changed
    // and not merely the extension.
    EXPECT_EQ(TestMedia::probe(*path)->formatName, "matroska,webm");
}

TEST(RecordingNotifier, OneRecordingAtATimeAndOnlyItsOwnerStopsIt)
{
    RecordingData data;
    LiveChannel channel;
    RecordingNotifier recorder(data.settings());
    // Two different owners, a player and a schedule, so that each stop below can be told apart by
    // who asks for it.
    const RecordingOwner player = RecordingOwner::newPlayer();
    const RecordingOwner schedule = RecordingOwner::schedule("c5c7f6c5-0d0b-4a4f-9d39-2f0f7c2b8a11");

    // Two starts in the same turn of the event loop: the second is refused before any wait.
    auto first = recorder.startRecording(channel.url, "A", schedule);
    // The first task has been created but not carried to its end, so the recorder must already
    // count as busy before any recording is visible in its value.
    const Result<QString> second = runTask(recorder.startRecording(channel.url, "B", player));
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.errorMessage(), "Exception: Un enregistrement est déjà en cours.");
    // The refused second start must not disturb the pending first one, which still has to finish
    // and yield its path.
    const Result<QString> path = runTask(std::move(first));
    ASSERT_TRUE(path.ok()) << path.errorMessage().toStdString();

    // While it runs, another start is refused and leaves it alone; so is another owner's stop.
    EXPECT_EQ(runTask(recorder.startRecording(channel.url, "B", player)).errorMessage(),
              "Exception: Un enregistrement est déjà en cours.");
    // For anyone but the owner a toggle acts as a start, so it is refused like one instead of
    // stopping the running recording.
    const auto toggled = runTask(recorder.toggleRecording(channel.url, "B", player));
    EXPECT_FALSE(toggled.ok());
    runTask(recorder.stopRecordingIfRunning(player));
    ASSERT_TRUE(recorder.isRecordingBy(schedule));
    // The recorder's value alone would not prove that ffmpeg survived the refused calls; a file
    // that keeps growing does.
    const qint64 size = QFileInfo(*path).size();
    ASSERT_TRUE(waitFor([&] { return QFileInfo(*path).size() > size; }, 10s)) << "still recording";

    // Its owner's toggle stops it; the next start is free again.
    const auto stopped = runTask(recorder.toggleRecording(channel.url, "A", schedule));
    ASSERT_TRUE(stopped.ok());
    // A toggle that stops succeeds with an empty optional, so success by itself does not mean that
    // a recording runs.
    EXPECT_FALSE(stopped->has_value());
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_TRUE(playsToItsEnd(*path));
}

TEST(RecordingNotifier, AnFfmpegThatEndsAtOnceIsAnErrorAndNoRecording)
{
    RecordingData data;
    LoopbackHttpServer server; // nothing routed: every address answers 404
    LogCapture log;
    RecordingNotifier recorder(data.settings());
    const RecordingOwner owner = RecordingOwner::newPlayer();

    // ffmpeg launches properly here and then gives up on the 404. The start must watch it long
    // enough to see that, and return the failure instead of a path.
    const Result<QString> path = runTask(recorder.startRecording(server.url("/live/bob/s3cret/404.ts"), "Gone", owner));
    ASSERT_FALSE(path.ok());
    EXPECT_TRUE(path.errorMessage().startsWith("Error: ")) << path.errorMessage().toStdString();
    // The cause has to survive in the message while the credentials of the address are taken out
    // of it.
    EXPECT_TRUE(path.errorMessage().contains("404")) << path.errorMessage().toStdString();
    EXPECT_FALSE(path.errorMessage().contains("s3cret")) << path.errorMessage().toStdString();
    EXPECT_FALSE(recorder.isRecording());
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains("s3cret") || line.contains("/bob/")) << line.toStdString();

    // Not left busy: a good channel records right after.
    LiveChannel channel;
    const Result<QString> next = runTask(recorder.startRecording(channel.url, "Next", owner));
    ASSERT_TRUE(next.ok()) << next.errorMessage().toStdString();
    runTask(recorder.stopRecordingIfRunning(owner));
}

TEST(RecordingNotifier, AnFfmpegThatEndsLaterClearsTheRecordingAndSaysWhy)
{
    // A real ffmpeg keeps reconnecting to a dead stream for half a minute before it ends:
    // a stand-in ends by itself after its start instead.
    RecordingData data;
    QTemporaryDir tools;
    // The script sleeps 0.5 s and the settle time is 100 ms. At 100 ms it still runs, so the start
    // succeeds; some 400 ms later it exits with code 1. With a settle time above 0.5 s the start
    // itself would fail and nothing would end later.
    const RecorderOptions options = standInRecorder(shortLivedProgram(tools, 0.5, 1), 100ms);
    RecordingNotifier recorder(data.settings(), systemClock(), options);
    // Connected before the start, so an early end cannot slip by unseen.
    QSignalSpy ended(&recorder, &RecordingNotifier::recordingEnded);
    const RecordingOwner owner = RecordingOwner::newPlayer();

    // The script never opens the address, so no server is needed behind it.
    ASSERT_TRUE(runTask(recorder.startRecording("http://127.0.0.1:9/live.ts", "Short", owner)).ok());
    EXPECT_TRUE(recorder.isRecordingBy(owner));
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 10s));
    // The signal carries the owner's token first and the reason second, so a listener can tell
    // whose recording ended.
    EXPECT_EQ(ended.first().at(0).toString(), owner.token());
    EXPECT_EQ(ended.first().at(1).toString(), "FFmpeg code: 1");
    EXPECT_FALSE(recorder.isRecording());
    // Not left busy, and a stop afterwards finds nothing to stop.
    runTask(recorder.stopRecordingIfRunning(owner));
    EXPECT_TRUE(runTask(recorder.startRecording("http://127.0.0.1:9/live.ts", "Again", owner)).ok());
}

TEST(RecordingNotifier, LaunchAndFolderFailuresLeaveTheRecorderIdle)
{
    RecordingData data;
    LiveChannel channel;
    const RecordingOwner owner = RecordingOwner::newPlayer();
    {
        RecorderOptions options;
        // No program exists at this path, so the failure comes from the launch and not from a
        // stream, and has its own message prefix.
        options.ffmpeg = "/nonexistent/ffmpeg";
        RecordingNotifier recorder(data.settings(), systemClock(), options);
        const Result<QString> path = runTask(recorder.startRecording(channel.url, "A", owner));
        ASSERT_FALSE(path.ok());
        EXPECT_TRUE(path.errorMessage().startsWith("Exception: Erreur lancement FFmpeg : "))
            << path.errorMessage().toStdString();
        EXPECT_FALSE(recorder.isRecording());
    }
    {
        // A file stands where the folder should be made.
        ASSERT_TRUE(data.folder.writeFile("blocked", "x"));
        data.settings().write(SettingsKeys::recordingPath, data.folder.filePath("blocked/recordings"));
        RecordingNotifier recorder(data.settings());
        const Result<QString> path = runTask(recorder.startRecording(channel.url, "A", owner));
        ASSERT_FALSE(path.ok());
        EXPECT_TRUE(path.errorMessage().startsWith("Impossible de créer le dossier")) << path.errorMessage().toStdString();
        // And an address ffmpeg must not read is refused before it starts.
        data.settings().remove(SettingsKeys::recordingPath);
        // The blocked folder had to go from the settings first, or its error could hide this one.
        // In ffmpeg "concat:" is a protocol that joins the files named after it, so such an
        // address would make it read a local file.
        const Result<QString> refused = runTask(recorder.startRecording("concat:/etc/passwd", "A", owner));
        ASSERT_FALSE(refused.ok());
        EXPECT_TRUE(refused.errorMessage().contains("Adresse refusée")) << refused.errorMessage().toStdString();
        EXPECT_FALSE(recorder.isRecording());
        // Same recorder as in the two failures above: neither may leave it marked as busy. It also
        // shows that the folder setting is looked up again at a start.
        EXPECT_TRUE(runTask(recorder.startRecording(channel.url, "A", owner)).ok()) << "not left busy";
        runTask(recorder.stopRecordingIfRunning(owner));
    }
}

TEST(RecordingNotifier, AStopThatFfmpegDoesNotHearEndsWithTheKillAndNoRecording)
{
    RecordingData data;
    QTemporaryDir tools;
    LogCapture log;
    const RecorderOptions options = standInRecorder(deafProgram(tools), 200ms);
    RecordingNotifier recorder(data.settings(), systemClock(), options);
    const RecordingOwner owner = RecordingOwner::newPlayer();
    ASSERT_TRUE(runTask(recorder.startRecording("http://127.0.0.1:9/live.ts", "Deaf", owner)).ok());
    runTask(recorder.stopRecordingIfRunning(owner), 10s);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_TRUE(log.contains("⚠️ FFmpeg timeout — kill forcé."));
    EXPECT_TRUE(log.contains("🛑 Enregistrement arrêté proprement."));
}

TEST(RecordingNotifier, AStopWhileTheStartIsUnderWayEndsItToo)
{
    RecordingData data;
    QTemporaryDir tools;
    // The long settle time holds the start open for two seconds, which leaves room to see the
    // output file and to stop in between. With 100 ms the start could be over before the stop is
    // made.
    const RecorderOptions options = standInRecorder(deafProgram(tools), 2000ms);
    RecordingNotifier recorder(data.settings(), systemClock(), options);
    const RecordingOwner owner = RecordingOwner::newPlayer();
    // The task is kept instead of run to its end; the call has already set the launch in motion.
    auto starting = recorder.startRecording("http://127.0.0.1:9/live.ts", "Closing", owner);
    // The stand-in runs (its file exists) and its start is still being watched.
    const QDir folder(data.documents() + "/IPTV_Recordings");
    ASSERT_TRUE(waitFor([&] { return !folder.entryList(QDir::Files).isEmpty(); }));
    // The process runs, but a recording becomes visible once the settle time has passed and not
    // before.
    EXPECT_FALSE(recorder.isRecording());
    // The player closes while its recording starts.
    runTask(recorder.stopRecordingIfRunning(owner), 10s);
    // The interrupted start must still complete, and with an error: a path returned here would
    // announce a recording that has already been stopped.
    const Result<QString> started = runTask(std::move(starting), 10s);
    EXPECT_FALSE(started.ok());
    EXPECT_FALSE(recorder.isRecording());
}
