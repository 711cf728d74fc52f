#pragma once

#include "core/clock.h"
#include "core/result.h"
#include "core/state/statecontainer.h"
#include "recording/recorder/recordingowner.h"
#include "recording/recorder/streamrecorder.h"

#include <QCoroTask>

#include <optional>

namespace kelm {

// The ffmpeg recording that runs: its file and who started it.
struct ActiveRecording {
    QString path;
    RecordingOwner owner;
};

// The global holder of the one ffmpeg recording of the process (the player's when the
// engine cannot record, and the scheduled ones). Its value is the running recording or none;
// it becomes none again when the recording is stopped or ffmpeg ends by itself.
class RecordingNotifier : public StateHolder<std::optional<ActiveRecording>> {
    Q_OBJECT
public:
    explicit RecordingNotifier(Settings settings, const Clock &clock = systemClock(), RecorderOptions options = {});
    // A recording still running is stopped and its file finished before the holder goes.
    ~RecordingNotifier() override;

    bool isRecording() const { return value().has_value(); }
    bool isRecordingBy(const RecordingOwner &owner) const { return value() && value()->owner == owner; }

    // Starts recording `url` for `owner`; gives the file's path. While a recording runs or
    // starts, the answer is the busy error and the running one is left alone.
    QCoro::Task<Result<QString>> startRecording(QString url, QString name, RecordingOwner owner);
    // Starts when nothing records; stops when `owner`'s recording runs (none is the answer
    // then); any other recording is the busy error.
    QCoro::Task<Result<std::optional<QString>>> toggleRecording(QString url, QString name, RecordingOwner owner);
    // Ends `owner`'s recording, running or still starting, and waits until ffmpeg is gone.
    // Another owner's recording is left alone.
    QCoro::Task<void> stopRecordingIfRunning(RecordingOwner owner);
    // The application is closing: the running recording is finished now, blocking.
    void stopAndWait();

Q_SIGNALS:
    // The recording of the owner with this token ended without a stop.
    void recordingEnded(const QString &ownerToken, const QString &reason);

private:
    void onEndedByItself(const QString &reason);

    StreamRecorder m_recorder;
    std::optional<RecordingOwner> m_starting;
    bool m_startCancelled = false;
};

// Created on its first read with the container's settings; lives for the process lifetime.
extern const Provider<RecordingNotifier> recordingProvider;

} // namespace kelm
