#pragma once

#include "core/clock.h"
#include "core/input/appaction.h"
#include "core/records/contentitem.h"
#include "playback/engine/enginetracks.h"
#include "playback/surface/streamview.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>
#include <optional>

Q_DECLARE_METATYPE(kelm::ContentList)

namespace kelm {

class CurrentProgramme;
class PlayerWindow;
class Settings;
class StateContainer;

// Everything the player screen does, without its pixels: which item of the list plays under
// which URL, the controls and their auto-hide, keys, pointer and wheel input, the seek
// accumulator, toasts, the switch to a backup source, resume positions, the next-episode
// countdown and the full-screen and mini-player window modes. PlayerScreen.qml lays it out
// and forwards input; the video surface and the window are handed in.
class PlayerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The list to play (a ContentList in a QVariant) and where to start; the player opens as
    // soon as both are set.
    Q_PROPERTY(QVariant playlist READ playlist WRITE setPlaylist NOTIFY openedChanged)
    Q_PROPERTY(int startIndex READ startIndex WRITE setStartIndex NOTIFY openedChanged)
    Q_PROPERTY(kelm::StreamView *surface READ surface WRITE setSurface NOTIFY surfaceChanged)
    // The QWindow the screen lives in.
    Q_PROPERTY(QObject *window READ windowObject WRITE setWindowObject NOTIFY windowChanged)

    Q_PROPERTY(QString httpUserAgent READ httpUserAgent NOTIFY headersChanged)
    Q_PROPERTY(QString httpReferrer READ httpReferrer NOTIFY headersChanged)
    Q_PROPERTY(QString url READ url NOTIFY urlChanged)
    Q_PROPERTY(int timeoutSeconds READ timeoutSeconds CONSTANT)
    Q_PROPERTY(int index READ index NOTIFY itemChanged)
    Q_PROPERTY(int count READ count NOTIFY openedChanged)
    Q_PROPERTY(QString itemName READ itemName NOTIFY itemChanged)
    Q_PROPERTY(bool vodLayout READ vodLayout NOTIFY itemChanged)
    Q_PROPERTY(bool liveItem READ isLiveItem NOTIFY itemChanged)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY itemChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY itemChanged)
    Q_PROPERTY(QString nowPlayingText READ nowPlayingText NOTIFY nowPlayingChanged)
    Q_PROPERTY(double nowPlayingProgress READ nowPlayingProgress NOTIFY nowPlayingChanged)
    Q_PROPERTY(bool hasProgramme READ hasProgramme NOTIFY nowPlayingChanged)

    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsVisibleChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY windowModeChanged)
    Q_PROPERTY(bool miniMode READ miniMode NOTIFY windowModeChanged)
    Q_PROPERTY(bool transitionCover READ transitionCover NOTIFY windowModeChanged)
    Q_PROPERTY(bool appInactive READ appInactive NOTIFY overlaysHiddenChanged)
    Q_PROPERTY(bool overlaysHidden READ overlaysHidden NOTIFY overlaysHiddenChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(int positionSeconds READ positionSeconds NOTIFY positionChanged)
    Q_PROPERTY(int durationSeconds READ durationSeconds NOTIFY durationChanged)
    Q_PROPERTY(bool seekDragging READ seekDragging NOTIFY positionChanged)
    Q_PROPERTY(QString toastText READ toastText NOTIFY toastChanged)
    Q_PROPERTY(bool toastVisible READ toastVisible NOTIFY toastChanged)
    Q_PROPERTY(bool countdownActive READ countdownActive NOTIFY countdownChanged)
    Q_PROPERTY(int countdownSeconds READ countdownSeconds NOTIFY countdownChanged)
    Q_PROPERTY(bool ended READ ended NOTIFY endedChanged)
    Q_PROPERTY(QString decoderLabel READ decoderLabel NOTIFY decoderLabelChanged)

public:
    explicit PlayerController(QObject *parent = nullptr);
    ~PlayerController() override;

    // Opens the player on `items` (never empty) at `startIndex`.
    void open(ContentList items, int startIndex);

    QVariant playlist() const { return QVariant::fromValue(m_items); }
    void setPlaylist(const QVariant &playlist);
    int startIndex() const { return m_startIndex.value_or(0); }
    void setStartIndex(int index);
    StreamView *surface() const { return m_surface; }
    void setSurface(StreamView *surface);
    QObject *windowObject() const { return m_windowObject; }
    void setWindowObject(QObject *window);
    // For tests: a window manager of their own (not owned).
    void setPlayerWindow(PlayerWindow *window);
    // For tests: the clock of the cache-busting parameter and of the programme line.
    void setClock(const Clock &clock) { m_clock = &clock; }

    QString httpUserAgent() const { return m_userAgent; }
    QString httpReferrer() const { return m_referrer; }
    QString url() const { return m_url; }
    int timeoutSeconds() const;
    int index() const { return m_index; }
    int count() const { return int(m_items.size()); }
    const ContentItem *item() const { return m_item.get(); }
    QString itemName() const;
    bool vodLayout() const;
    bool isLiveItem() const;
    bool hasPrevious() const { return m_index > 0; }
    bool hasNext() const { return m_index < count() - 1; }
    QString nowPlayingText() const;
    double nowPlayingProgress() const;
    bool hasProgramme() const;

    bool controlsVisible() const { return m_controlsVisible; }
    bool buffering() const { return m_buffering; }
    bool fullScreen() const { return m_fullScreen; }
    bool miniMode() const { return m_miniMode; }
    bool transitionCover() const { return m_transitionCover; }
    bool appInactive() const { return m_appInactive; }
    bool overlaysHidden() const { return m_miniMode || m_appInactive; }
    double volume() const { return m_volume; }
    double position() const { return m_position; }
    double duration() const { return m_duration; }
    int positionSeconds() const { return int(m_position); }
    int durationSeconds() const { return int(m_duration); }
    bool seekDragging() const { return m_seekDragging; }
    QString toastText() const { return m_toastText; }
    bool toastVisible() const { return m_toastVisible; }
    bool countdownActive() const { return m_countdownActive; }
    int countdownSeconds() const { return m_countdownSeconds; }
    bool ended() const { return m_ended; }
    QString decoderLabel() const { return m_decoderLabel; }
    int pendingSeekSeconds() const { return m_pendingSeekSeconds; }
    const QSet<QString> &triedUrls() const { return m_triedUrls; }
    bool backupBusy() const { return m_backupBusy; }
    bool isClosed() const { return m_closed; }
    QSize savedWindowSize() const { return m_savedWindowSize; }

    // Items.
    Q_INVOKABLE void playItemAt(int n);
    Q_INVOKABLE void playNextItem();
    Q_INVOKABLE void playPreviousItem();
    Q_INVOKABLE void exitPlayer();

    // Input.
    // A key press of the screen; true when a bound action ran (the press is then used up).
    Q_INVOKABLE bool onPlayerKey(int qtKey, int modifiers, bool autoRepeat);
    void dispatchPlayerAction(AppAction action);
    // A press of these exact Qt::MouseButtons anywhere on the screen.
    Q_INVOKABLE bool onPlayerPointerDown(int buttons);
    // A wheel step; `deltaY` is positive when scrolling down (towards the user).
    Q_INVOKABLE void stepVolume(double deltaY);
    Q_INVOKABLE void onDragStart();
    Q_INVOKABLE void dragVolume(double deltaX, double deltaY);
    Q_INVOKABLE void flingToItem(double velocityX);
    Q_INVOKABLE void onPlayerTap();
    Q_INVOKABLE void onPlayerDoubleTap();
    Q_INVOKABLE void onMiniSurfaceDoubleTap();

    // Controls.
    Q_INVOKABLE void showControls();
    Q_INVOKABLE void toggleControls();
    Q_INVOKABLE void armControlsAutoHide();
    Q_INVOKABLE void queueSeek(int stepSeconds);
    Q_INVOKABLE void performQueuedSeek();
    Q_INVOKABLE void startSeekRepeat(int stepSeconds);
    Q_INVOKABLE void stopSeekRepeat();
    Q_INVOKABLE void seekDragStart();
    Q_INVOKABLE void seekDragMove(double seconds);
    Q_INVOKABLE void seekDragEnd(double seconds);
    Q_INVOKABLE void onPlayPauseButton();
    Q_INVOKABLE void onDecoderButton();
    Q_INVOKABLE void showPlayerToast(const QString &text, int seconds = 3);

    // Backup source.
    Q_INVOKABLE void switchToBackupSource(const QString &reason);
    Q_INVOKABLE void onSosButton() { switchToBackupSource(QStringLiteral("Manual")); }

    // Countdown.
    Q_INVOKABLE void cancelCountdown();
    Q_INVOKABLE void launchNextNow();

    // Window modes. Both run as chains of window calls; they return at once.
    Q_INVOKABLE void toggleFullscreen();
    Q_INVOKABLE void toggleMiniPlayer();
    QCoro::Task<> toggleFullscreenTask();
    QCoro::Task<> toggleMiniPlayerTask();

    // Translated UI text in the current language.
    QString text(const QString &key) const;

    // The delays of the screen.
    static constexpr int seekApplyMs = 800;
    static constexpr int seekRepeatMs = 200;
    static constexpr int tapDelayMs = 220;
    static constexpr int resumeDelayMs = 500;
    static constexpr int backupSwitchDelayMs = 500;
    static constexpr int backupRetryPauseMs = 2000;

Q_SIGNALS:
    void openedChanged();
    void surfaceChanged();
    void windowChanged();
    void headersChanged();
    void urlChanged();
    void itemChanged();
    void nowPlayingChanged();
    void controlsVisibleChanged();
    void bufferingChanged();
    void windowModeChanged();
    void overlaysHiddenChanged();
    void volumeChanged();
    void positionChanged();
    void durationChanged();
    void toastChanged();
    void countdownChanged();
    void endedChanged();
    void decoderLabelChanged();
    // The screen should take the keyboard focus.
    void focusRequested();

private:
    void setItem(int index, ContentItemPtr item, QString url);
    void resetPlaybackState();
    void applyUrlToSurface();
    void setControlsVisible(bool visible);
    void setToastVisible(bool visible);
    void setEnded(bool ended);
    void setBuffering(bool buffering);
    void setVolume(double volume);
    void stopCountdown();
    void onSurfaceBuffering(bool buffering);
    void onSurfacePosition(double seconds);
    void onSurfaceDuration(double seconds);
    void onPositionTick();
    void offerResume();
    void handleEndOfMedia();
    void countdownTick();
    void addSeekStep(int step);
    void styleWindowForPlayer();
    void onLifecycleChange(Qt::ApplicationState state);
    void connectWindow();
    void followProgramme();
    std::optional<Settings> settings() const;
    StateContainer *container() const;

    const Clock *m_clock = &systemClock();
    ContentList m_items;
    bool m_hasPlaylist = false;
    std::optional<int> m_startIndex;
    bool m_opened = false;
    bool m_closed = false;

    QPointer<StreamView> m_surface;
    QPointer<QObject> m_windowObject;
    QPointer<PlayerWindow> m_window;
    std::unique_ptr<PlayerWindow> m_ownWindow;
    std::unique_ptr<CurrentProgramme> m_programme;

    // Screen state.
    int m_index = 0;
    ContentItemPtr m_item;
    QString m_url;
    QString m_userAgent;
    QString m_referrer;
    bool m_controlsVisible = true;
    bool m_buffering = true;
    bool m_fullScreen = false;
    bool m_miniMode = false;
    bool m_appInactive = false;
    QSize m_savedWindowSize{1280, 720};
    QPoint m_savedWindowPosition{0, 0};
    EngineTracks m_tracks;
    double m_volume = 50.0;
    double m_position = 0;
    double m_duration = 0;
    bool m_seekDragging = false;
    QSet<QString> m_triedUrls;
    bool m_backupBusy = false;
    bool m_resumeChecked = false;
    bool m_endHandled = false;
    QString m_toastText;
    bool m_toastVisible = false;
    int m_lastWholeSecond = -1;
    int m_pendingSeekSeconds = 0;
    int m_seekRepeatStep = 0;
    bool m_countdownActive = false;
    int m_countdownSeconds = 5;
    bool m_transitionCover = false;
    bool m_miniBusy = false;
    bool m_ended = false;
    QString m_decoderLabel = QStringLiteral("HW");
    // Counts the items played, so that a delayed step meant for one item never acts on the next.
    quint64 m_playGeneration = 0;

    QTimer m_autoHideTimer;
    QTimer m_toastTimer;
    QTimer m_seekRepeatTimer;
    QTimer m_seekApplyTimer;
    QTimer m_countdownTimer;
    QTimer m_tapTimer;
};

} // namespace kelm
