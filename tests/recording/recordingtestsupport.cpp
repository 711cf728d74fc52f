/*
 * Builds the ground the recording tests stand on: a box store with a state container over it,
 * shell scripts that take ffmpeg's place, a live route that dies after one request, and a decode
 * check. The store and the container are created and dropped in a fixed order because the
 * container works on the store's raw pointer. The scripts are written into a temporary folder of
 * the caller and must be used while that folder exists.
 */
#include "recordingtestsupport.h"

#include "core/boxnames.h"
#include "core/records/recordadapters.h"
#include "support/loopbackhttpserver.h"

#include <QFile>
#include <QProcess>

#include <atomic>

namespace kelm::test {

namespace {

// The adapters are registered before a box opens, so that records already on disk can be turned
// back into objects.
void openBoxes(BoxStore &store, const QString &folder)
{
    store.initialise(folder);
    EXPECT_TRUE(registerRecordAdapters(store).ok());
    for (const QString &name : {BoxNames::settings, BoxNames::schedules})
        EXPECT_TRUE(store.open(name).ok()) << name.toStdString();
}

} // namespace

RecordingData::RecordingData()
{
    EXPECT_TRUE(folder.isValid());
    store = std::make_unique<BoxStore>();
    openBoxes(*store, folder.dataFolder());
    container = std::make_unique<StateContainer>();
    container->setBoxStore(store.get());
}

RecordingData::~RecordingData()
{
    // The container was given the store's raw pointer, so it has to go first.
    container.reset();
    store.reset();
}

void RecordingData::restart()
{
    // The old store is gone before a new one opens the same folder. Whatever was handed the old
    // store, a Settings value included, must not use it after this point.
    container.reset();
    store.reset();
    store = std::make_unique<BoxStore>();
    openBoxes(*store, folder.dataFolder());
    container = std::make_unique<StateContainer>();
    container->setBoxStore(store.get());
}

FfmpegProcess::StopTimes quickStopTimes()
{
    return {std::chrono::milliseconds(300), std::chrono::milliseconds(300)};
}

RecorderOptions standInRecorder(const QString &program, std::chrono::milliseconds settle)
{
    RecorderOptions options;
    options.ffmpeg = program;
    options.stopTimes = quickStopTimes();
    options.settleTime = settle;
    return options;
}

namespace {

QString writeScript(const QTemporaryDir &folder, const QString &name, const QByteArray &body)
{
    const QString path = folder.filePath(name);
    QFile script(path);
    // If the file cannot be written the path is returned all the same, and the test then fails
    // when the program is launched.
    if (script.open(QIODevice::WriteOnly)) {
        script.write("#!/bin/sh\n" + body);
        // Closed before it is run: Linux refuses to execute a file that is still open for writing.
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    return path;
}

} // namespace

// The loop leaves the last argument in a variable, and the empty trap makes the shell ignore TERM
// and INT. Standard input is never read, so "q" goes unheard as well, and the endless loop leaves
// a kill as the one way out.
QString deafProgram(const QTemporaryDir &folder)
{
    // It creates its last argument (the output file, empty) to say that it runs.
    return writeScript(folder, QStringLiteral("deaf-ffmpeg"),
                       "for a; do last=$a; done\n[ -n \"$last\" ] && : > \"$last\"\n"
                       "trap '' TERM INT\nwhile :; do sleep 1; done\n");
}

QString shortLivedProgram(const QTemporaryDir &folder, double seconds, int exitCode)
{
    // Both values are part of the name, so several such scripts can share a folder. For 0.5 and 1
    // it is short-ffmpeg-0.5-1, holding "sleep 0.5" and "exit 1".
    return writeScript(folder, QStringLiteral("short-ffmpeg-%1-%2").arg(seconds).arg(exitCode),
                       QStringLiteral("sleep %1\nexit %2\n").arg(seconds).arg(exitCode).toUtf8());
}

QString serveDyingLive(LoopbackHttpServer &server, const QString &path, double seconds)
{
    const auto live = TestMedia::liveResponse(seconds);
    EXPECT_TRUE(live.ok()) << (live ? std::string() : live.errorMessage().toStdString());
    const ScriptedResponse response = live.valueOr(ScriptedResponse::withStatus(500));
    // Shared with the handler, which outlives this function. fetch_add returns the value before
    // the addition: the first request sees 0 and gets the stream, the second sees 1 and gets 404.
    auto served = std::make_shared<std::atomic<int>>(0);
    server.on(path, [response, served](const RecordedRequest &) {
        return served->fetch_add(1) == 0 ? response : ScriptedResponse::withStatus(404);
    });
    return server.url(path);
}

::testing::AssertionResult playsToItsEnd(const QString &path)
{
    QProcess decode;
    // The null output decodes everything and writes nothing. At log level "error" a sound file
    // leaves standard error empty.
    decode.start(TestMedia::ffmpegProgram(), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                              QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    if (!decode.waitForFinished(60000))
        return ::testing::AssertionFailure() << "ffmpeg did not finish decoding " << path.toStdString();
    const QByteArray errors = decode.readAllStandardError().trimmed();
    // ffmpeg can exit with 0 after reporting damaged frames, so its error output counts as much as
    // the exit code.
    if (decode.exitCode() != 0 || !errors.isEmpty())
        return ::testing::AssertionFailure() << path.toStdString() << " does not decode: exit " << decode.exitCode()
                                             << ", " << errors.left(400).toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace kelm::test
