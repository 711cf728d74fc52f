#include "recording/recorder/playerrecorder.h"

#include "core/settings/settingskeys.h"
#include "core/text/languagenotifier.h"
#include "core/text/translate.h"
#include "playback/surface/streamview.h"
#include "recording/ffmpeg/ffmpegcommand.h"
#include "recording/logging.h"
#include "recording/mediafolders.h"
#include "recording/recorder/enginerecorder.h"
#include "recording/recorder/recordingnotifier.h"

namespace kelm {

namespace {

// A start that failed: its text form after "Erreur : "; an ffmpeg that ended at once
// reports its own "Error: " line.
QString failureToast(const QString &failure)
{
    if (failure.startsWith(QLatin1String("Error: ")))
        return failure;
    return QStringLiteral("Erreur : ") + failure;
}

} // namespace

PlayerRecorder::PlayerRecorder(StateContainer &container, StreamView *surface, QObject *parent)
    : PlayerRecorder(container.get(recordingProvider), Settings::of(container), surface, parent)
{
    if (Result<LanguageNotifier *> language = container.read(languageProvider))
        m_language = *language;
}

PlayerRecorder::PlayerRecorder(RecordingNotifier &recorder, Settings settings, StreamView *surface, QObject *parent,
                               const Clock &clock)
    : QObject(parent), m_recorder(&recorder), m_settings(settings), m_clock(clock), m_surface(surface),
      m_owner(RecordingOwner::newPlayer())
{
    connect(&recorder, &RecordingNotifier::recordingEnded, this, &PlayerRecorder::onRecordingEnded);
}

PlayerRecorder::~PlayerRecorder()
{
    // Started, or still starting: the global recorder outlives the player and ends it.
    if (m_recorder)
        m_recorder->stopRecordingIfRunning(m_owner); // not awaited
}

QString PlayerRecorder::text(const QString &key) const
{
    return m_language ? m_language->translate(key) : translate(QStringLiteral("fr"), key);
}

void PlayerRecorder::setRecording(bool recording, Way way)
{
    m_way = way;
    if (recording == m_recording)
        return;
    m_recording = recording;
    Q_EMIT recordingChanged();
}

QCoro::Task<QString> PlayerRecorder::onRecordButton(QString url, QString name)
{
    if (m_busy)
        co_return QString();
    if (m_recording) {
        QPointer<PlayerRecorder> self(this);
        QCoro::Task<void> stopping = stopPlayerRecording();
        co_await std::move(stopping);
        co_return self ? text(QStringLiteral("record_stopped")) : QString();
    }
    QCoro::Task<QString> starting = startRecording(std::move(url), std::move(name));
    QString toast = co_await std::move(starting);
    co_return toast;
}

void PlayerRecorder::pressRecordButton(const QString &url, const QString &name)
{
    QPointer<PlayerRecorder> self(this);
    onRecordButton(url, name).then([self](const QString &text) {
        if (self && !text.isEmpty())
            Q_EMIT self->toast(text);
    });
}

QCoro::Task<QString> PlayerRecorder::startRecording(QString url, QString name)
{
    QPointer<PlayerRecorder> self(this);
    m_busy = true;
    m_cancelStart = false;
    const Result<QString> format = m_settings.read(SettingsKeys::recordingFormat.strictly());
    if (!format) {
        m_busy = false;
        co_return failureToast(format.errorMessage());
    }
    const Result<QString> folder = ensureFolder(recordingFolderPath(m_settings));
    if (!folder) {
        m_busy = false;
        co_return failureToast(folder.errorMessage());
    }
    const QString path = mediaFilePath(*folder, QStringLiteral("REC_"), name, m_clock.now(), recordingExtension(*format));

    QPointer<StreamView> surface = m_surface;
    QCoro::Task<bool> engineStart = startEngineRecording(surface, path);
    const bool byEngine = co_await std::move(engineStart);
    if (!self)
        co_return QString();
    if (m_cancelStart) {
        // The item changed or the player closed while the engine started.
        m_busy = false;
        if (byEngine) {
            QCoro::Task<bool> clearing = stopEngineRecording(surface);
            co_await std::move(clearing);
        }
        co_return QString();
    }
    if (byEngine) {
        m_busy = false;
        setRecording(true, Way::engine);
        co_return QStringLiteral("🔴 ") + text(QStringLiteral("record_started")) + QStringLiteral(" (interne)");
    }

    // The engine cannot record here: ffmpeg opens the stream a second time.
    if (!m_recorder) {
        m_busy = false;
        co_return QString();
    }
    QCoro::Task<Result<QString>> ffmpegStart = m_recorder->startRecording(url, name, m_owner);
    const Result<QString> started = co_await std::move(ffmpegStart);
    if (!self)
        co_return QString();
    m_busy = false;
    if (m_cancelStart) {
        // A stop came meanwhile: the recorder ended that start already.
        co_return QString();
    }
    if (!started) {
        qCWarning(lcRecording).noquote() << "❌ Enregistrement impossible : " + started.errorMessage();
        co_return failureToast(started.errorMessage());
    }
    setRecording(true, Way::ffmpeg);
    co_return QStringLiteral("🔴 ") + text(QStringLiteral("record_started"));
}

QCoro::Task<void> PlayerRecorder::stopPlayerRecording()
{
    // A start under way ends as soon as it can, and turns nothing on.
    if (m_busy)
        m_cancelStart = true;
    else if (!m_recording)
        co_return;
    // What the stop needs, held here: the player may go while it waits.
    const Way way = m_way;
    const RecordingOwner owner = m_owner;
    QPointer<StreamView> surface = m_surface;
    QPointer<RecordingNotifier> recorder = m_recorder;
    setRecording(false, Way::none);
    if (way == Way::engine) {
        QCoro::Task<bool> clearing = stopEngineRecording(surface);
        co_await std::move(clearing);
    }
    // Only this player's own ffmpeg recording, running or starting: a scheduled one goes on.
    if (recorder) {
        QCoro::Task<void> stopping = recorder->stopRecordingIfRunning(owner);
        co_await std::move(stopping);
    }
}

void PlayerRecorder::onRecordingEnded(const QString &ownerToken, const QString &reason)
{
    if (ownerToken != m_owner.token() || !m_recording)
        return;
    setRecording(false, Way::none);
    Q_EMIT toast(QStringLiteral("Error: ") + reason);
}

} // namespace kelm
