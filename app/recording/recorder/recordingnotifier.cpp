/*
 * Lets one ffmpeg recording run at a time and remembers its owner, on top of a StreamRecorder that
 * handles the process. A start reserves the place in m_starting before it waits, then publishes
 * path and owner as the state. A stop by owner acts only if that owner holds the reservation or
 * the published recording. An end without a stop clears the state and is signalled with the
 * owner's token.
 */
#include "recording/recorder/recordingnotifier.h"

#include "recording/logging.h"

#include <QPointer>

namespace kelm {

const Provider<RecordingNotifier> recordingProvider{
    "recordingProvider", [](StateContainer &c) -> Result<std::unique_ptr<RecordingNotifier>> {
        return std::make_unique<RecordingNotifier>(Settings::of(c));
    }};

RecordingNotifier::RecordingNotifier(Settings settings, const Clock &clock, RecorderOptions options)
    : StateHolder<std::optional<ActiveRecording>>(std::nullopt), m_recorder(settings, clock, std::move(options))
{
    connect(&m_recorder, &StreamRecorder::endedByItself, this, &RecordingNotifier::onEndedByItself);
}

RecordingNotifier::~RecordingNotifier()
{
    // Nothing is published while the container takes its holders down.
    m_recorder.stopAndWait();
}

QCoro::Task<Result<QString>> RecordingNotifier::startRecording(QString url, QString name, RecordingOwner owner)
{
    // The recorder is asked too, because a cancelled start gives up m_starting before its process
    // has been stopped, and no value is published in that gap.
    if (value() || m_starting || m_recorder.isBusy())
        co_return makeError(QStringLiteral("Exception: ") + StreamRecorder::busyMessage());
    QPointer<RecordingNotifier> self(this);
    m_starting = owner;
    m_startCancelled = false;
    QCoro::Task<Result<QString>> starting = m_recorder.startStreamRecording(std::move(url), std::move(name));
    Result<QString> path = co_await std::move(starting);
    if (!self)
        co_return makeError(QStringLiteral("Enregistrement annulé"));
    // Copied, then cleared with the reservation, so that the flag cannot carry over to a later
    // start.
    const bool cancelled = m_startCancelled;
    m_starting.reset();
    m_startCancelled = false;
    if (path && cancelled) {
        // Its owner stopped it while it started (the player closed meanwhile).
        QCoro::Task<void> stopping = m_recorder.stopStreamRecording();
        co_await std::move(stopping);
        co_return makeError(QStringLiteral("Enregistrement annulé"));
    }
    if (path)
        publish(ActiveRecording{*path, owner});
    co_return path;
}

QCoro::Task<Result<std::optional<QString>>> RecordingNotifier::toggleRecording(QString url, QString name,
                                                                              RecordingOwner owner)
{
    // False while this owner's start is still waiting: a second toggle then falls through to
    // startRecording and gets the busy error.
    if (isRecordingBy(owner)) {
        QCoro::Task<void> stopping = stopRecordingIfRunning(owner);
        co_await std::move(stopping);
        co_return std::optional<QString>();
    }
    QCoro::Task<Result<QString>> starting = startRecording(std::move(url), std::move(name), std::move(owner));
    Result<QString> path = co_await std::move(starting);
    if (!path)
        co_return path.error();
    co_return std::optional<QString>(*path);
}

QCoro::Task<void> RecordingNotifier::stopRecordingIfRunning(RecordingOwner owner)
{
    QPointer<RecordingNotifier> self(this);
    if (m_starting && *m_starting == owner) {
        // Set before the wait below: the start may resume first, with a path if the file already
        // has bytes, and must then see that it was cancelled.
        m_startCancelled = true;
        QCoro::Task<void> stopping = m_recorder.stopStreamRecording();
        co_await std::move(stopping);
        co_return;
    }
    if (!isRecordingBy(owner))
        co_return;
    QCoro::Task<void> stopping = m_recorder.stopStreamRecording();
    co_await std::move(stopping);
    // Tested again after the wait, as stopAndWait or the recording's own end may have cleared the
    // value already.
    if (self && isRecordingBy(owner))
        publish(std::nullopt);
}

void RecordingNotifier::stopAndWait()
{
    m_recorder.stopAndWait();
    if (value())
        publish(std::nullopt);
}

void RecordingNotifier::onEndedByItself(const QString &reason)
{
    if (!value())
        return;
    // Copied out first, because publishing none drops the value that holds the token.
    const QString token = value()->owner.token();
    publish(std::nullopt);
    Q_EMIT recordingEnded(token, reason);
}

} // namespace kelm
