#pragma once

// Shared pieces of the recording tests: a data folder with its boxes open, ffmpeg stop times
// short enough for tests, stand-in programs that misbehave on purpose, and a check that a
// media file plays to its end. (Log lines: LogCapture of the playback tests.)

#include "core/box/boxstore.h"
#include "core/settings/settings.h"
#include "core/state/statecontainer.h"
#include "recording/ffmpeg/ffmpegprocess.h"
#include "recording/recorder/streamrecorder.h"
#include "support/tempdatafolder.h"
#include "support/testmedia.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kelm::test {

class LoopbackHttpServer;

// A private home whose data folder holds an open settingsBox and schedulesBox, and a state
// container over them. A second store on the same folder is "the next run".
struct RecordingData {
    TempDataFolder folder;
    std::unique_ptr<BoxStore> store;
    std::unique_ptr<StateContainer> container;

    RecordingData();
    ~RecordingData();
    Settings settings() const { return Settings(store.get()); }
    // Closes the boxes (their writes landed) and opens them again in a new store, as the next
    // start of the application does.
    void restart();
    QString documents() const { return folder.documentsFolder(); }
};

// Stop times for tests: a stand-in that ignores "q" costs a fraction of a second, not fifteen.
FfmpegProcess::StopTimes quickStopTimes();

// A program that ignores "q" and the terminate request and runs until killed; it creates its
// last argument (ffmpeg's output file) empty when it starts.
QString deafProgram(const QTemporaryDir &folder);

// A recorder that runs `program` instead of ffmpeg, with quick stops, and counts a start as
// recording after `settle`.
RecorderOptions standInRecorder(const QString &program,
                                std::chrono::milliseconds settle = std::chrono::milliseconds(100));

// A program that runs for `seconds` and then ends by itself with `exitCode`, like an ffmpeg
// whose stream ended.
QString shortLivedProgram(const QTemporaryDir &folder, double seconds, int exitCode = 0);

// A live channel that plays for `seconds` and then goes away: the connection closes and
// every later request (a reconnect) gets 404. Returns its URL.
QString serveDyingLive(LoopbackHttpServer &server, const QString &path, double seconds);

// Whether ffmpeg decodes the whole file without a single error (a killed MP4 has no index
// and fails at once; a file cut inside a frame reports it).
::testing::AssertionResult playsToItsEnd(const QString &path);

} // namespace kelm::test
