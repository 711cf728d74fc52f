#pragma once

#include "core/result.h"
#include "playback/engine/enginetracks.h"
#include "playback/surface/videofit.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QQuickFramebufferObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <atomic>
#include <memory>
#include <optional>

namespace kelm {

class EnginePlayer;
struct FrameSignal;
struct StreamRequest;

// The one video surface of the application: a libmpv engine player drawn into Qt Quick
// through the render API. The player screen, zapping, the multi-view slots, the pop-out
// window and the guide preview all play through it.
//
// The holder sets the inputs (url, volume, audio device, fit...); a changed url reopens
// the stream in the same engine player. The surface reports through six signals, which
// QML sees as onBuffering, onError, onPosition, onDuration, onTimeout and onTracks, and
// keeps the last values as read-only properties for bindings.
//
// A live stream that stalls or ends after it has played is first reopened a few times
// (never more than one request a second, the last picture kept meanwhile); only when that
// fails does the surface report it, through the same timeout signal as a slow start.
class StreamView : public QQuickFramebufferObject {
    Q_OBJECT
    QML_ELEMENT
    // Inputs.
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    // Seconds a start may take before timeout(); stream_timeout of the settings when unset.
    Q_PROPERTY(int timeoutSeconds READ timeoutSeconds WRITE setTimeoutSeconds NOTIFY timeoutSecondsChanged)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    // An engine output device name; empty means the engine's own choice.
    Q_PROPERTY(QString audioDevice READ audioDevice WRITE setAudioDevice NOTIFY audioDeviceChanged)
    // True in the pop-out process, which has no settings: the engine keeps its defaults.
    Q_PROPERTY(bool detached READ detached WRITE setDetached NOTIFY detachedChanged)
    Q_PROPERTY(kelm::VideoFit::Fit fit READ fit WRITE setFit NOTIFY fitChanged)
    // Headers the stream's playlist entry asks for (the item's http_user_agent and
    // http_referrer); empty means none. A "|User-Agent=...&Referer=..." suffix of the url wins.
    Q_PROPERTY(QString httpUserAgent READ httpUserAgent WRITE setHttpUserAgent NOTIFY httpUserAgentChanged)
    Q_PROPERTY(QString httpReferrer READ httpReferrer WRITE setHttpReferrer NOTIFY httpReferrerChanged)
    // What the engine reported last.
    Q_PROPERTY(bool isBuffering READ isBuffering NOTIFY buffering)
    Q_PROPERTY(double currentPosition READ currentPosition NOTIFY position)
    Q_PROPERTY(double currentDuration READ currentDuration NOTIFY duration)
    Q_PROPERTY(kelm::EngineTracks engineTracks READ engineTracks NOTIFY tracks)
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY subtitleTextChanged)
    Q_PROPERTY(bool started READ isStarted NOTIFY startedChanged)
    Q_PROPERTY(bool ended READ isEnded NOTIFY endedChanged)
    Q_PROPERTY(bool reconnecting READ isReconnecting NOTIFY reconnectingChanged)

public:
    explicit StreamView(QQuickItem *parent = nullptr);
    ~StreamView() override;

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    int timeoutSeconds() const;
    void setTimeoutSeconds(int seconds);
    double volume() const { return m_volume; }
    void setVolume(double volume);
    QString audioDevice() const { return m_audioDevice; }
    void setAudioDevice(const QString &device);
    bool detached() const { return m_detached; }
    void setDetached(bool detached);
    VideoFit::Fit fit() const { return m_fit; }
    void setFit(VideoFit::Fit fit);
    QString httpUserAgent() const { return m_httpUserAgent; }
    void setHttpUserAgent(const QString &userAgent);
    QString httpReferrer() const { return m_httpReferrer; }
    void setHttpReferrer(const QString &referrer);

    bool isBuffering() const { return m_buffering; }
    double currentPosition() const { return m_position; }
    double currentDuration() const { return m_duration; }
    EngineTracks engineTracks() const { return m_tracks; }
    QString subtitleText() const { return m_subtitleText; }
    bool isStarted() const { return m_started; }
    bool isEnded() const { return m_ended; }
    bool isReconnecting() const { return m_reconnectTries > 0; }
    bool isDisposed() const { return m_disposed; }

    // Starts the surface: arms the start time-out and sets up the engine. QML calls it when
    // the item is complete; C++ holders call it once their inputs are set. Runs once.
    Q_INVOKABLE void initStreamView();

    // Operations of the holder. Each does nothing without an engine player; requests made
    // while the engine is starting wait for it.
    Q_INVOKABLE void setStreamViewVolume(double volume);
    // Absolute seek in seconds; playback resumes once the seek is done. A seek asked for
    // before the stream is loaded is made as soon as it is.
    Q_INVOKABLE void seekStreamView(double seconds);
    Q_INVOKABLE void toggleStreamViewPlayback();
    Q_INVOKABLE void pauseStreamView();
    Q_INVOKABLE void resumeStreamView();
    Q_INVOKABLE void selectSubtitleTrack(const QString &trackId);
    Q_INVOKABLE void selectAudioTrack(const QString &trackId);
    Q_INVOKABLE void applyAudioDevice();
    // Opens the current url again, as a user's "try again" asks.
    Q_INVOKABLE void reopenStream();
    // Ends the engine player; nothing is reported afterwards.
    Q_INVOKABLE void disposeStreamView();

    // Switches between hardware and software decoding and reopens the stream; gives
    // "HW", "SW", or "Err" without an engine player.
    QCoro::Task<QString> toggleHardwareDecoding();
    // For QML: the same, with the label in hardwareDecodingToggled.
    Q_INVOKABLE void requestHardwareDecodingToggle();

    // Sets an engine property once the engine player is ready. Fails when the surface is
    // disposed (before or while waiting) or the engine refuses the value.
    QCoro::Task<Result<void>> setEngineProperty(QString name, QString value);
    // The current text of an engine property once the engine player is ready.
    QCoro::Task<Result<QString>> readEngineProperty(QString name);
    // The engine's own recorder (the "record-file" property). Setting it fails when the
    // engine refuses it or reports, right after, that it cannot write the file.
    QCoro::Task<Result<void>> setEngineRecordFile(QString path);
    QCoro::Task<Result<void>> clearEngineRecordFile();

    // Pictures drawn into the surface so far (new frames only), for tests and benchmarks.
    quint64 renderedFrames() const;

Q_SIGNALS:
    void urlChanged();
    void timeoutSecondsChanged();
    void volumeChanged();
    void audioDeviceChanged();
    void detachedChanged();
    void fitChanged();
    void httpUserAgentChanged();
    void httpReferrerChanged();

    void buffering(bool buffering);
    void error(const QString &message);
    void position(double seconds);
    void duration(double seconds);
    void timeout();
    void tracks(const kelm::EngineTracks &tracks);

    void subtitleTextChanged();
    void startedChanged();
    void endedChanged();
    void reconnectingChanged();
    void hardwareDecodingToggled(const QString &label);
    // The video output is attached: the engine draws into this surface from now on.
    void videoOutputAttached();
    // The first picture of a newly opened file (a switch, a reconnect) was drawn into the
    // surface: its playback has started, and the picture drawn is its own.
    void firstFrameShown();

protected:
    Renderer *createRenderer() const override;
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    friend class StreamRenderer;
    friend struct FrameSignal;

    QCoro::Task<> setupStreamEngine();
    void openStream();
    void openCurrent(std::optional<double> startAt);
    void connectEngine();
    void applyFit();
    void startStreamTimeout();
    void onPropertyChanged(const QString &name, const QVariant &value);
    void onLogMessage(const QString &prefix, const QString &level, const QString &text);
    void onEndFile(int reason, int status);
    void onPositionReport(double seconds);
    void setBuffering(bool value);
    void setEnded(bool value);
    void resetReconnect();
    void restartFromTheBeginning();
    void checkStall();
    void startReconnect(const char *why);
    void onVideoOutputReady();
    void onFrameRendered();
    bool waitsForVideoOutput() const;
    bool isLiveStream() const;

    // Inputs.
    QString m_url;
    std::optional<int> m_timeoutSeconds;
    double m_volume = 100;
    QString m_audioDevice;
    bool m_detached = false;
    VideoFit::Fit m_fit = VideoFit::Contain;
    QString m_httpUserAgent;
    QString m_httpReferrer;

    // Engine and video output.
    QPointer<EnginePlayer> m_player;
    std::shared_ptr<FrameSignal> m_frames;
    bool m_initialised = false;
    bool m_setupDone = false;
    bool m_videoAttached = false;
    bool m_disposed = false;
    bool m_destroying = false;
    bool m_seekable = false;
    // The engine's recorder writes the stream to a file: reopens read every track in full.
    bool m_recordingToFile = false;
    // The last open read only the tracks the container declares.
    bool m_openedOnDeclaredTracks = false;

    // What the engine reported.
    QTimer m_startTimer;
    bool m_started = false;
    bool m_buffering = false;
    bool m_ignoreNextIdle = false;
    bool m_pausedByHolder = false;
    bool m_ended = false;
    bool m_fileLoaded = false;
    double m_position = 0;
    double m_duration = 0;
    EngineTracks m_tracks;
    QString m_subtitleText;
    std::optional<double> m_pendingSeek;

    // Reconnecting a live stream that stalled or ended.
    bool m_fileStarted = false;     // the engine has started the file of the last open
    bool m_openPlayed = false;      // and it has played past one second
    std::optional<double> m_durationAtStart; // the duration known when it did
    double m_lastAdvancePosition = -1;
    QElapsedTimer m_lastAdvance;    // since the position last moved
    QElapsedTimer m_lastRequest;    // since the last open request
    QTimer m_stallCheck;
    QTimer m_attemptDeadline;
    QTimer m_reconnectDelay;
    int m_reconnectTries = 0;
    // The tries failed and the failure was reported; errors of the last try are not news.
    bool m_gaveUp = false;
    std::optional<double> m_reconnectFrom;
    // Whether the renderer keeps the last picture until a new one comes: set on a reconnect,
    // cleared by any other open; handed over at the next sync.
    std::optional<bool> m_holdPicture;
    // Whether the renderer shows black instead of the engine's picture: from a new open (another
    // channel must never show under the old one's picture) until the new file's playback has
    // started, when the engine's picture is the new file's; handed over at the next sync.
    std::optional<bool> m_blankPicture;
    // The file of the last open has started and its playback has not yet.
    bool m_playbackStartPending = false;
    bool m_awaitingFirstFrame = false;
};

} // namespace kelm
