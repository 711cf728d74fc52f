/*
 * Runs one ffmpeg process that writes a stream into the recording folder. A start picks the path,
 * checks the URL, launches the process and watches it until the file has bytes, the process ends
 * or the settle time is over. Start, stop and the end handler share m_process, m_busy and
 * m_started. A stop, and a start that has finished watching, therefore compare m_process with
 * their own process before they change that state.
 */
#include "recording/recorder/streamrecorder.h"

#include "core/settings/settingskeys.h"
#include "recording/ffmpeg/ffmpegcommand.h"
#include "recording/ffmpeg/ffmpegprogram.h"
#include "recording/logging.h"
#include "recording/mediafolders.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QFileInfo>

namespace kelm {

namespace {

// The recorder's failures read as the exceptions they are: "Exception: " and the message.
Error recorderFailure(const QString &message)
{
    return makeError(QStringLiteral("Exception: ") + message);
}

constexpr std::chrono::milliseconds settleStep{200};

} // namespace

StreamRecorder::StreamRecorder(Settings settings, const Clock &clock, RecorderOptions options, QObject *parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_options(std::move(options))
{
    // A program named in the options wins over the lookup.
    if (m_options.ffmpeg.isEmpty())
        m_options.ffmpeg = ffmpegProgram();
}

StreamRecorder::~StreamRecorder()
{
    stopAndWait();
}

QString StreamRecorder::busyMessage()
{
    return QStringLiteral("Un enregistrement est déjà en cours.");
}

QCoro::Task<Result<QString>> StreamRecorder::startStreamRecording(QString url, QString name)
{
    if (m_busy)
        co_return recorderFailure(busyMessage());
    // Busy before the first wait: a start that overlaps this one is refused.
    m_busy = true;
    m_started = false;

    const Result<QString> folder = ensureFolder(recordingFolderPath(m_settings));
    if (!folder) {
        // Released by hand on a failure before the launch: with no process yet, a stop returns
        // early and would leave the recorder busy for good.
        m_busy = false;
        co_return folder.error();
    }
    // A format that cannot be read is passed on as an empty string and does not fail the start.
    const QString extension = recordingExtension(m_settings.read(SettingsKeys::recordingFormat).valueOr(QString()));
    const QString path = mediaFilePath(*folder, QStringLiteral("REC_"), name, m_clock.now(), extension);

    const Result<FfmpegSource> source = ffmpegSourceFor(url);
    if (!source) {
        m_busy = false;
        co_return recorderFailure(source.errorMessage());
    }
    QCoro::Task<Result<QString>> launching = launchRecorderProcess(*source, path, extension);
    Result<QString> launched = co_await std::move(launching);
    co_return launched;
}

QCoro::Task<Result<QString>> StreamRecorder::launchRecorderProcess(FfmpegSource source, QString path,
                                                                   QString extension)
{
    QPointer<StreamRecorder> self(this);
    // The recorder is the parent and deletes the process with itself; the QPointer then turns null
    // for a coroutine still waiting.
    QPointer<FfmpegProcess> process = new FfmpegProcess(this);
    process->setStopTimes(m_options.stopTimes);
    // Both pipes are read to their end by the process itself, so ffmpeg never blocks on them.
    FfmpegProcess *ended = process;
    connect(ended, &FfmpegProcess::ended, this, [this, ended] { onProcessEnded(ended); });
    // Set before the first wait, so that a stop during the launch finds the process.
    m_process = process;

    QCoro::Task<Result<void>> starting = process->start(m_options.ffmpeg, recordingArguments(source, path, extension));
    const Result<void> started = co_await std::move(starting);
    if (!self)
        co_return recorderFailure(QStringLiteral("Enregistreur fermé"));
    if (!started) {
        m_process = nullptr;
        if (process)
            process->deleteLater();
        m_busy = false;
        co_return recorderFailure(QStringLiteral("Erreur lancement FFmpeg : ") + started.errorMessage());
    }
    qCDebug(lcRecording).noquote() << "🎥 REC Démarré (" + extension + ") avec correction audio : " + path;

    QCoro::Task<Result<void>> watching = watchStart(process, path);
    const Result<void> running = co_await std::move(watching);
    if (!self)
        co_return recorderFailure(QStringLiteral("Enregistreur fermé"));
    if (!running) {
        // A stop may have released the recorder during the watch, and a newer start may hold it
        // now: its busy flag must stay.
        if (m_process == process) {
            m_process = nullptr;
            m_busy = false;
        }
        if (process)
            process->deleteLater();
        co_return running.error();
    }
    // The watch may have succeeded just as a stop took the process away; the start then reports a
    // cancel, not a path.
    if (!process || m_process != process)
        co_return makeError(QStringLiteral("Enregistrement annulé"));
    // From here on an unexpected end is reported by onProcessEnded; until now it was the watch
    // that turned it into a failed start.
    m_started = true;
    co_return path;
}

QCoro::Task<Result<void>> StreamRecorder::watchStart(QPointer<FfmpegProcess> process, QString path)
{
    QElapsedTimer watched;
    watched.start();
    // With a settle time of 1000 ms and a file that stays empty, steps of 200 ms give about five
    // looks.
    while (process && !process->hasEnded() && watched.elapsed() < m_options.settleTime.count()) {
        // A new QFileInfo on each turn, since one object caches the size it has read. A file that
        // does not exist yet has size 0.
        if (QFileInfo(path).size() > 0)
            co_return Result<void>{};
        // The answer is not used: the loop condition asks the process itself again.
        QFuture<bool> step = process->endedWithin(settleStep);
        co_await step;
    }
    if (!process)
        co_return makeError(QStringLiteral("Enregistrement annulé"));
    // Still alive when the time is up: this counts as started even if the file is empty, as a slow
    // stream may deliver later.
    if (!process->hasEnded())
        co_return Result<void>{};
    // A requested stop also ends the process, and must read as a cancel rather than as an ffmpeg
    // failure.
    if (process->isStopping())
        co_return makeError(QStringLiteral("Enregistrement annulé"));
    const QString reason = process->endReason();
    qCWarning(lcRecording).noquote() << "❌ FFmpeg s'est arrêté au démarrage de l'enregistrement : " + reason;
    // PlayerRecorder shows a text with this prefix unchanged and puts "Erreur : " before others.
    co_return makeError(QStringLiteral("Error: ") + reason);
}

QCoro::Task<void> StreamRecorder::stopStreamRecording()
{
    QPointer<FfmpegProcess> process = m_process;
    if (!process)
        co_return;
    QPointer<StreamRecorder> self(this);
    QCoro::Task<void> stopping = process->stop();
    co_await std::move(stopping);
    if (!self)
        co_return;
    // Of two overlapping stops, the first to resume clears the state; the second finds another
    // m_process and leaves it alone.
    if (m_process == process) {
        m_process = nullptr;
        m_busy = false;
        m_started = false;
    }
    if (process)
        process->deleteLater();
    qCDebug(lcRecording) << "🛑 Enregistrement arrêté proprement.";
}

void StreamRecorder::stopAndWait()
{
    if (!m_process)
        return;
    FfmpegProcess *process = m_process;
    process->stopAndWait();
    m_process = nullptr;
    m_busy = false;
    m_started = false;
    // Deleted at once: deleteLater needs an event loop, which may not run again when the
    // application closes.
    delete process;
    qCDebug(lcRecording) << "🛑 Enregistrement arrêté proprement.";
}

void StreamRecorder::onProcessEnded(FfmpegProcess *process)
{
    // A stop or a start that is still watching handles its own end.
    if (process != m_process || process->isStopping() || !m_started)
        return;
    const QString reason = process->endReason();
    // The state is cleared before the signal, so a slot that starts a new recording is not refused
    // as busy.
    m_process = nullptr;
    m_busy = false;
    m_started = false;
    // Not deleted directly, because this runs inside the process's own signal.
    process->deleteLater();
    qCWarning(lcRecording).noquote() << "⚠️ L'enregistrement FFmpeg s'est arrêté : " + reason;
    Q_EMIT endedByItself(reason);
}

} // namespace kelm
