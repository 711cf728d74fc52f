/*
 * Presses the player's record button in each situation it can meet and checks the message, the
 * recorder's state and the file. With a running engine the engine records; with an idle surface
 * the recorder starts ffmpeg, under a token that says who owns the recording. That token keeps a
 * player from stopping a scheduled recording, whether by a stop request or by closing. The last
 * two tests replace ffmpeg with small programs, to control how long a start is watched and when
 * the recording ends.
 */
#include "playback/surface/streamview.h"
#include "recording/recorder/playerrecorder.h"
#include "recording/recorder/recordingnotifier.h"

#include "playback/playbacktestsupport.h"
#include "recordingtestsupport.h"
#include "support/loopbackhttpserver.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// The player's surface without a window: the engine plays the sound only.
std::unique_ptr<StreamView> playingSurface(const QString &url)
{
    // Returns without waiting for playback; callers that need a playing engine wait with
    // playsPast().
    auto view = std::make_unique<StreamView>();
    view->setUrl(url);
    view->setTimeoutSeconds(15);
    view->initStreamView();
    return view;
}

bool playsPast(StreamView &view, double seconds)
{
    return waitFor([&] { return view.currentPosition() > seconds; }, 15s);
}

QStringList recordings(const RecordingData &data)
{
    // Gives names without their folder, and an empty list while the folder does not exist.
    return QDir(data.documents() + "/IPTV_Recordings").entryList(QDir::Files);
}

// Members are built in this order and destroyed in reverse: the recorder needs the settings of
// data, and the server outlives both, so a recording still open keeps its source.
struct Player {
    LoopbackHttpServer server;
    QString url;
    RecordingData data;
    RecordingNotifier recorder{data.settings()};

    Player()
    {
        url = TestMedia::serveLive(server, "/live/bob/s3cret/7.ts", 30).valueOr(QString());
        // A failure can only be noted here, as a constructor cannot return early the way a test
        // body does.
        EXPECT_FALSE(url.isEmpty());
    }
};

} // namespace

TEST(PlayerRecorder, TheEngineRecordsFirstAndTheButtonStopsIt)
{
    Player p;
    auto surface = playingSurface(p.url);
    // The engine must really be playing before the button is pressed, since an idle surface sends
    // the recording to ffmpeg instead.
    ASSERT_TRUE(playsPast(*surface, 0.5));
    PlayerRecorder player(p.recorder, p.data.settings(), surface.get());

    EXPECT_EQ(runTask(player.onRecordButton(p.url, "TF1")), "🔴 Enregistrement démarré (interne)");
    EXPECT_TRUE(player.isRecording());
    EXPECT_FALSE(p.recorder.isRecording()) << "no ffmpeg while the engine records";
    const double from = surface->currentPosition();
    // Three more seconds of playback give the recording enough content for the size check after
    // the stop.
    ASSERT_TRUE(waitFor([&] { return surface->currentPosition() > from + 3; }, 15s));

    EXPECT_EQ(runTask(player.onRecordButton(p.url, "TF1")), "Enregistrement terminé");
    EXPECT_FALSE(player.isRecording());
    const QStringList files = recordings(p.data);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.first().startsWith("REC_TF1_"));
    const QString file = p.data.documents() + "/IPTV_Recordings/" + files.first();
    // The stop may be reported before the last data reaches the disk, so the size is waited for.
    ASSERT_TRUE(waitFor([&] { return QFileInfo(file).size() > 20000; }, 5s));
    EXPECT_EQ(runTask(surface->readEngineProperty("record-file")).valueOr("?"), "") << "the engine stopped";
}

TEST(PlayerRecorder, WithoutAnEngineFfmpegRecordsUnderThePlayersOwnToken)
{
    Player p;
    StreamView idle; // never started: it holds no engine player
    PlayerRecorder player(p.recorder, p.data.settings(), &idle);

    EXPECT_EQ(runTask(player.onRecordButton(p.url, "M6")), "🔴 Enregistrement démarré");
    EXPECT_TRUE(player.isRecording());
    // The recording is tied to this player's token, which lets a later stop tell it from one
    // started by the schedule.
    ASSERT_TRUE(p.recorder.isRecordingBy(player.owner()));
    // Read while the recording runs, because the recorder's value describes the current recording
    // only.
    const QString file = p.recorder.value()->path;
    // Waits until there is enough media on disk for the playback check to mean something.
    ASSERT_TRUE(waitFor([&] { return QFileInfo(file).size() > 100000; }, 10s));

    // The item switch's stop sequence: ffmpeg finishes its file.
    runTask(player.stopPlayerRecording());
    EXPECT_FALSE(player.isRecording());
    EXPECT_FALSE(p.recorder.isRecording());
    EXPECT_TRUE(playsToItsEnd(file));
}

TEST(PlayerRecorder, AScheduledRecordingMakesTheButtonRefuseAndSurvivesThePlayer)
{
    Player p;
    const RecordingOwner schedule = RecordingOwner::schedule("3f1b");
    ASSERT_TRUE(runTask(p.recorder.startRecording(p.url, "Sched_SCHED", schedule)).ok());
    const QString file = p.recorder.value()->path;
    {
        StreamView idle;
        PlayerRecorder player(p.recorder, p.data.settings(), &idle);
        // The button returns nothing and answers through a signal, so the spy must listen before
        // the press.
        QSignalSpy toasts(&player, &PlayerRecorder::toast);
        player.pressRecordButton(p.url, "M6"); // as the button in QML does
        ASSERT_TRUE(waitFor([&] { return !toasts.isEmpty(); }, 10s));
        EXPECT_EQ(toasts.first().first().toString(), "Erreur : Exception: Un enregistrement est déjà en cours.");
        EXPECT_FALSE(player.isRecording());
        // This player owns no recording, so its stop must leave the scheduled one alone; the
        // closing brace then tests the same for its destruction.
        runTask(player.stopPlayerRecording());
    } // the player closes
    // Keeps the event loop turning for a moment, so that a stop wrongly set off by the closing
    // player would have time to show.
    spinFor(300ms);
    EXPECT_TRUE(p.recorder.isRecordingBy(schedule));
    // A growing file proves more than the state does: ffmpeg is still writing.
    const qint64 size = QFileInfo(file).size();
    ASSERT_TRUE(waitFor([&] { return QFileInfo(file).size() > size; }, 10s)) << "the scheduled one goes on";
    // Only the token that started it is used to end it.
    runTask(p.recorder.stopRecordingIfRunning(schedule));
}

TEST(PlayerRecorder, ClosingThePlayerFinishesItsFfmpegRecording)
{
    Player p;
    StreamView idle;
    auto player = std::make_unique<PlayerRecorder>(p.recorder, p.data.settings(), &idle);
    ASSERT_EQ(runTask(player->onRecordButton(p.url, "W9")), "🔴 Enregistrement démarré");
    const QString file = p.recorder.value()->path;
    ASSERT_TRUE(waitFor([&] { return QFileInfo(file).size() > 100000; }, 10s));
    player.reset();
    // Closing the player does not have to wait for ffmpeg, so the wait is on the recorder, which
    // outlives the player and sees the stop through.
    ASSERT_TRUE(waitFor([&] { return !p.recorder.isRecording(); }, 15s));
    EXPECT_TRUE(playsToItsEnd(file));
}

TEST(PlayerRecorder, AChannelThatCannotBeRecordedReportsTheErrorAndStaysOff)
{
    Player p;
    StreamView idle;
    PlayerRecorder player(p.recorder, p.data.settings(), &idle);
    const QString toast = runTask(player.onRecordButton(p.server.url("/live/bob/s3cret/404.ts"), "Gone"));
    // The message may name the failed address, so it is checked for the account part as well.
    EXPECT_TRUE(toast.startsWith("Error: ")) << toast.toStdString();
    EXPECT_FALSE(toast.contains("s3cret")) << toast.toStdString();
    EXPECT_FALSE(player.isRecording());
    EXPECT_FALSE(p.recorder.isRecording());

    // A recording_format that is not text fails the button.
    p.data.settings().box().value()->put("recording_format", BoxValue(qint64(4)));
    EXPECT_TRUE(runTask(player.onRecordButton(p.url, "A")).startsWith("Erreur : "));
    EXPECT_FALSE(player.isRecording());
}

TEST(PlayerRecorder, TheRecordingEndingByItselfTurnsTheButtonOffWithItsReason)
{
    RecordingData data;
    QTemporaryDir tools;
    // The program lives 0.5 s and exits with code 1, while its start is watched for 100 ms only.
    // The start therefore counts as a success, and the end comes later as an event of its own.
    const RecorderOptions options = standInRecorder(shortLivedProgram(tools, 0.5, 1), 100ms);
    RecordingNotifier recorder(data.settings(), systemClock(), options);
    StreamView idle;
    PlayerRecorder player(recorder, data.settings(), &idle);
    QSignalSpy toasts(&player, &PlayerRecorder::toast);
    ASSERT_EQ(runTask(player.onRecordButton("http://127.0.0.1:9/live.ts", "Short")), "🔴 Enregistrement démarré");
    ASSERT_TRUE(waitFor([&] { return !player.isRecording(); }, 10s));
    // Exactly one message: the end must not be reported again when the button turns off.
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first().first().toString(), "Error: FFmpeg code: 1");
}

TEST(PlayerRecorder, AnItemSwitchWhileTheRecordingStartsLeavesNothingRecording)
{
    RecordingData data;
    QTemporaryDir tools;
    // The long watch of 1500 ms leaves a wide gap in which the program runs but the recording does
    // not count as started.
    const RecorderOptions options = standInRecorder(deafProgram(tools), 1500ms);
    RecordingNotifier recorder(data.settings(), systemClock(), options);
    StreamView idle;
    PlayerRecorder player(recorder, data.settings(), &idle);
    // The task is kept and not waited for, so that the stop can arrive while the start is still
    // pending.
    auto pressed = player.onRecordButton("http://127.0.0.1:9/live.ts", "Old channel");
    // The stand-in runs (its file exists), and its start is still being watched.
    const QDir folder(data.documents() + "/IPTV_Recordings");
    ASSERT_TRUE(waitFor([&] { return !folder.entryList(QDir::Files).isEmpty(); }));
    EXPECT_FALSE(recorder.isRecording());
    // Must cancel a start the recorder does not yet show as a recording. The program ignores
    // polite requests, so ending it takes the forced stop.
    runTask(player.stopPlayerRecording(), 10s);
    // The press still has to complete, with an empty text, so its caller is not left waiting.
    EXPECT_EQ(runTask(std::move(pressed), 10s), "") << "no toast for a start the player gave up";
    EXPECT_FALSE(player.isRecording());
    EXPECT_FALSE(recorder.isRecording());
}
