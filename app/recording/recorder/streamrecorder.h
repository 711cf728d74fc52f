#pragma once

#include "core/clock.h"
#include "core/result.h"
#include "core/settings/settings.h"
#include "recording/ffmpeg/ffmpegprocess.h"
#include "recording/ffmpeg/ffmpegsource.h"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <chrono>

namespace kelm {

// How the recorder runs ffmpeg; the defaults are the application's.
struct RecorderOptions {
    // The program; empty means ffmpegProgram() (next to the executable, else on the PATH).
    QString ffmpeg;
    FfmpegProcess::StopTimes stopTimes;
    // How long a start watches ffmpeg before it counts as recording, unless the file has
    // begun to fill before: an ffmpeg that ends within it (a dead stream, a refused address)
    // fails the start instead of leaving a recording that does not run.
    std::chrono::milliseconds settleTime{3000};
};

// The one ffmpeg recording of the process: starts ffmpeg on a stream URL into the
// recordings folder, and stops it so that the file is finished. Busy from the moment a
// start begins until that start failed or its recording was stopped, so two starts never
// run two processes.
class StreamRecorder : public QObject {
    Q_OBJECT
public:
    StreamRecorder(Settings settings, const Clock &clock, RecorderOptions options, QObject *parent = nullptr);
    ~StreamRecorder() override;

    bool isBusy() const { return m_busy; }

    // Records `url` into "REC_<clean name>_<stamp>.<extension>" of the recordings folder, in
    // the container of recording_format; gives the file's path. Error texts are the
    // failure's text form, as the record button and the log show them.
    QCoro::Task<Result<QString>> startStreamRecording(QString url, QString name);
    // Ends the running recording (see FfmpegProcess::stop); the file stays. Never fails.
    QCoro::Task<void> stopStreamRecording();
    // The same, blocking: the application is closing.
    void stopAndWait();

    static QString busyMessage();

Q_SIGNALS:
    // ffmpeg ended by itself after its start had succeeded (the stream died, the disk is full).
    void endedByItself(const QString &reason);

private:
    QCoro::Task<Result<QString>> launchRecorderProcess(FfmpegSource source, QString path, QString extension);
    QCoro::Task<Result<void>> watchStart(QPointer<FfmpegProcess> process, QString path);
    void onProcessEnded(FfmpegProcess *process);

    Settings m_settings;
    const Clock &m_clock;
    RecorderOptions m_options;
    QPointer<FfmpegProcess> m_process;
    bool m_busy = false;
    bool m_started = false;
};

} // namespace kelm
