/*
 * Runs child processes through FfmpegProcess and watches what it reports: whole lines from both
 * pipes, the exit code, and how far it must go to end a child. Shell scripts stand in where the
 * output must be exact, a program that ignores requests where stopping must be forced, and the
 * real ffmpeg where a polite stop must work. Starting and stopping are tasks that runTask() drives
 * to their result, while lines and the end of the process arrive through the event loop. Stopping
 * asks with "q" first, then with a terminate request, and kills last.
 */
#include "recording/ffmpeg/ffmpegprocess.h"

#include "playback/playbacktestsupport.h"
#include "recordingtestsupport.h"
#include "support/waitfor.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

struct Lines {
    QStringList out, err;
};

// Has to be called before start(), or the first lines could be missed. The Lines object is held by
// reference and must stay alive while signals can arrive.
void collect(FfmpegProcess &process, Lines &lines)
{
    QObject::connect(&process, &FfmpegProcess::lineRead, &process,
                     [&lines](QProcess::ProcessChannel channel, const QString &line) {
                         (channel == QProcess::StandardOutput ? lines.out : lines.err) << line;
                     });
}

} // namespace

TEST(FfmpegProcess, LinesWrittenInPiecesArriveWholeOnEachPipe)
{
    FfmpegProcess process;
    Lines lines;
    collect(process, lines);
    // A progress line cut in three writes, with a whole line on the other pipe in between.
    const QString script = "printf 'out_time'; sleep 0.2; printf 'Duration: 00:00:04.00\\n' >&2; sleep 0.2;"
                           "printf '_ms=2000000\\nprogre'; sleep 0.2; printf 'ss=end\\n'; printf 'tail' >&2";
    ASSERT_TRUE(runTask(process.start("/bin/sh", {"-c", script})).ok());
    ASSERT_TRUE(waitFor([&] { return process.hasEnded(); }, 10s));
    // Each pipe needs a buffer of its own: with a shared one, the Duration line written in between
    // would be glued to "out_time".
    EXPECT_EQ(lines.out, QStringList({"out_time_ms=2000000", "progress=end"}));
    EXPECT_EQ(lines.err, QStringList({"Duration: 00:00:04.00", "tail"})) << "the last piece comes with the end";
    EXPECT_EQ(process.exitCode(), 0);
}

TEST(FfmpegProcess, AProgramThatCannotStartIsAnErrorAndNeverRuns)
{
    FfmpegProcess process;
    // The failure comes back as the result of the start, so the caller learns of it without
    // waiting for an end that would never come.
    const Result<void> started = runTask(process.start("/nonexistent/ffmpeg", {"-version"}));
    ASSERT_FALSE(started.ok());
    EXPECT_FALSE(started.errorMessage().isEmpty());
    EXPECT_FALSE(process.isRunning());
    runTask(process.stop()); // nothing to stop, nothing waits
}

TEST(FfmpegProcess, ItsEndReasonIsItsLastErrorLineWithTheSecretsMasked)
{
    FfmpegProcess process;
    const QString script = "echo 'Input #0, mpegts' >&2;"
                           "echo 'http://h:80/live/bob/s3cret/1.ts: Server returned 404 Not Found' >&2; exit 1";
    ASSERT_TRUE(runTask(process.start("/bin/sh", {"-c", script})).ok());
    ASSERT_TRUE(waitFor([&] { return process.hasEnded(); }, 10s));
    EXPECT_EQ(process.exitCode(), 1);
    // The last line explains the failure, while earlier ones such as "Input #0" only describe the
    // stream. The two account parts of the path become ***, and host, file name and message stay
    // readable.
    EXPECT_EQ(process.endReason(), "http://h:80/live/***/***/1.ts: Server returned 404 Not Found");
}

TEST(FfmpegProcess, AChildDeafToQuitAndTerminateIsKilledLast)
{
    QTemporaryDir folder;
    LogCapture log;
    FfmpegProcess process;
    process.setStopTimes(quickStopTimes());
    ASSERT_TRUE(runTask(process.start(deafProgram(folder), {})).ok());
    ASSERT_TRUE(process.isRunning());
    QElapsedTimer took;
    took.start();
    runTask(process.stop(), 10s);
    EXPECT_TRUE(process.hasEnded());
    // Qt reports a child ended by a signal as crashed, which sets a kill apart from a normal exit.
    EXPECT_TRUE(process.crashed()) << "ended by the kill";
    // A minimum time is checked because an immediate kill would end the child as well, but without
    // giving ffmpeg the chance to close its file.
    EXPECT_GE(took.elapsed(), 550) << "both waits came first";
    EXPECT_TRUE(log.contains("⚠️ FFmpeg n'a pas répondu à « q » : demande d'arrêt"));
    EXPECT_TRUE(log.contains("⚠️ FFmpeg timeout — kill forcé."));
}

TEST(FfmpegProcess, QuitOnStandardInputEndsARealFfmpegWithoutTheLastResorts)
{
    LogCapture log;
    FfmpegProcess process;
    bool encoding = false;
    // FFmpeg prints "Output #0" once its output is open, so the stop is asked for in the middle of
    // real work and not during startup.
    QObject::connect(&process, &FfmpegProcess::lineRead, &process,
                     [&](QProcess::ProcessChannel, const QString &line) { encoding |= line.startsWith("Output #0"); });
    // Reads its own endless test picture until told to quit.
    ASSERT_TRUE(runTask(process.start(TestMedia::ffmpegProgram(),
                                      {"-re", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-f", "null", "-"}))
                    .ok());
    ASSERT_TRUE(waitFor([&] { return encoding; }, 10s));
    runTask(process.stop(), 15s);
    EXPECT_TRUE(process.hasEnded());
    EXPECT_FALSE(process.crashed());
    // Code 0 shows that ffmpeg ended through its own quit command, and the log must agree that
    // neither later step was used.
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_FALSE(log.contains("kill forcé"));
    EXPECT_FALSE(log.contains("demande d'arrêt"));
}

TEST(FfmpegProcess, TheBlockingStopOfTheWayOutAlsoTriesQuitFirst)
{
    QTemporaryDir folder;
    LogCapture log;
    auto process = std::make_unique<FfmpegProcess>();
    ASSERT_TRUE(runTask(process->start(TestMedia::ffmpegProgram(),
                                       {"-re", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-f", "null", "-"}))
                    .ok());
    // Returns only when the process is over, so the end is checked without any wait.
    process->stopAndWait();
    EXPECT_TRUE(process->hasEnded());
    EXPECT_EQ(process->exitCode(), 0);

    // Destroying a running one stops it the same way, kill included when nothing else works.
    auto deaf = std::make_unique<FfmpegProcess>();
    deaf->setStopTimes(quickStopTimes());
    ASSERT_TRUE(runTask(deaf->start(deafProgram(folder), {})).ok());
    // Taken before the object is destroyed: afterwards only this future and the log can tell what
    // happened. It carries no time limit of its own, so being finished means that the child really
    // ended.
    const QFuture<bool> end = deaf->endedWithin(std::nullopt);
    deaf.reset();
    EXPECT_TRUE(end.isFinished());
    EXPECT_TRUE(log.contains("⚠️ FFmpeg timeout — kill forcé."));
}
