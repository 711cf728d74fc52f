#pragma once

#include "core/clock.h"
#include "core/settings/settings.h"
#include "recording/recorder/recordingowner.h"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

namespace kelm {

class LanguageNotifier;
class RecordingNotifier;
class StateContainer;
class StreamView;

// The recording of one player surface: its record button and its stop sequence. It records
// through the engine of its surface when it can, else through the global ffmpeg recorder
// under its own owner token, so that its stops never end a recording it did not start.
class PlayerRecorder : public QObject {
    Q_OBJECT
    // True from a successful start until a stop (the record button turns red).
    Q_PROPERTY(bool recording READ isRecording NOTIFY recordingChanged)

public:
    PlayerRecorder(StateContainer &container, StreamView *surface, QObject *parent = nullptr);
    PlayerRecorder(RecordingNotifier &recorder, Settings settings, StreamView *surface, QObject *parent = nullptr,
                   const Clock &clock = systemClock());
    // A recording still running is stopped (without waiting): the player is gone.
    ~PlayerRecorder() override;

    bool isRecording() const { return m_recording; }
    const RecordingOwner &owner() const { return m_owner; }
    void setLanguage(const LanguageNotifier *language) { m_language = language; }

    // The record button for the item playing (its catalogue URL, without the player's
    // cache-busting parameter, and its name): starts a recording, or stops the running one.
    // Resolves with the toast to show; empty while a press is still being handled.
    QCoro::Task<QString> onRecordButton(QString url, QString name);
    // The same for QML: the toast comes through toast().
    Q_INVOKABLE void pressRecordButton(const QString &url, const QString &name);
    // The stop sequence of an item switch and of the player closing: ends this player's
    // recording, engine or ffmpeg (also one still starting), and clears `recording`. Never
    // starts one.
    QCoro::Task<void> stopPlayerRecording();

Q_SIGNALS:
    void recordingChanged();
    // A toast to show: the answer to pressRecordButton, or the recording ended without a stop.
    void toast(const QString &text);

private:
    enum class Way { none, engine, ffmpeg };

    QCoro::Task<QString> startRecording(QString url, QString name);
    QString text(const QString &key) const;
    void setRecording(bool recording, Way way);
    void onRecordingEnded(const QString &ownerToken, const QString &reason);

    QPointer<RecordingNotifier> m_recorder;
    Settings m_settings;
    const Clock &m_clock;
    QPointer<StreamView> m_surface;
    const LanguageNotifier *m_language = nullptr;
    RecordingOwner m_owner;
    bool m_recording = false;
    bool m_busy = false;        // a press is being handled
    bool m_cancelStart = false; // a stop came while it was
    Way m_way = Way::none;
};

} // namespace kelm
