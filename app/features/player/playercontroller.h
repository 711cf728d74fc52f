#pragma once

#include "core/clock.h"
#include "core/input/appaction.h"
#include "features/player/playercontrolrow.h"
#include "features/player/playerpanels.h"
#include "features/player/playerwindowmodes.h"
#include "playback/session/playbacksession.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace kelm {

class CurrentProgramme;
class PlayerWindow;

// The player screen without its pixels: the controls and their auto-hide, toasts, the seek
// accumulator, the next-episode countdown and end notice, the programme line, and what keys,
// mouse buttons, the wheel, taps and drags do. What plays is its PlaybackSession (attached to
// the screen's StreamView), the window's modes are its PlayerWindowModes; PlayerScreen.qml lays
// all three out and forwards input.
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
    Q_PROPERTY(kelm::PlaybackSession *session READ sessionObject CONSTANT)
    Q_PROPERTY(kelm::PlayerWindowModes *windowModes READ windowModesObject CONSTANT)
    Q_PROPERTY(kelm::PlayerPanels *panels READ panelsObject CONSTANT)
    // The remote's place in the row of buttons.
    Q_PROPERTY(kelm::PlayerControlRow *controlRow READ controlRowObject CONSTANT)

    Q_PROPERTY(bool vodLayout READ vodLayout NOTIFY itemChanged)
    Q_PROPERTY(QString nowPlayingText READ nowPlayingText NOTIFY nowPlayingChanged)
    Q_PROPERTY(double nowPlayingProgress READ nowPlayingProgress NOTIFY nowPlayingChanged)
    Q_PROPERTY(bool hasProgramme READ hasProgramme NOTIFY nowPlayingChanged)
    Q_PROPERTY(bool catchupOffered READ catchupOffered NOTIFY itemChanged)

    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsVisibleChanged)
    Q_PROPERTY(bool appInactive READ appInactive NOTIFY overlaysHiddenChanged)
    Q_PROPERTY(bool overlaysHidden READ overlaysHidden NOTIFY overlaysHiddenChanged)
    Q_PROPERTY(QString toastText READ toastText NOTIFY toastChanged)
    Q_PROPERTY(bool toastVisible READ toastVisible NOTIFY toastChanged)
    Q_PROPERTY(bool countdownActive READ countdownActive NOTIFY countdownChanged)
    Q_PROPERTY(int countdownSeconds READ countdownSeconds NOTIFY countdownChanged)
    Q_PROPERTY(bool ended READ ended NOTIFY endedChanged)

public:
    explicit PlayerController(QObject *parent = nullptr);
    ~PlayerController() override;

    // Opens the player on `items` (never empty) at `startIndex`.
    void open(ContentList items, int startIndex);

    QVariant playlist() const;
    void setPlaylist(const QVariant &playlist);
    int startIndex() const { return m_startIndex.value_or(0); }
    void setStartIndex(int index);
    StreamView *surface() const;
    void setSurface(StreamView *surface);
    QObject *windowObject() const { return m_windowObject; }
    void setWindowObject(QObject *window);
    // For tests: a window manager of their own (not owned).
    void setPlayerWindow(PlayerWindow *window);
    // For tests: the clock of the cache-busting parameter and of the programme line.
    void setClock(const Clock &clock);

    PlaybackSession &session() const { return *m_session; }
    PlaybackSession *sessionObject() const { return m_session; }
    PlayerWindowModes &windowModes() const { return *m_windowModes; }
    PlayerWindowModes *windowModesObject() const { return m_windowModes; }
    PlayerPanels &panels() const { return *m_panels; }
    PlayerPanels *panelsObject() const { return m_panels; }
    PlayerControlRow &controlRow() const { return *m_controlRow; }
    PlayerControlRow *controlRowObject() const { return m_controlRow; }

    bool vodLayout() const;
    QString nowPlayingText() const;
    double nowPlayingProgress() const;
    bool hasProgramme() const;
    bool catchupOffered() const;

    bool controlsVisible() const { return m_controlsVisible; }
    bool appInactive() const { return m_appInactive; }
    bool overlaysHidden() const;
    QString toastText() const { return m_toastText; }
    bool toastVisible() const { return m_toastVisible; }
    bool countdownActive() const { return m_countdownActive; }
    int countdownSeconds() const { return m_countdownSeconds; }
    bool ended() const { return m_ended; }
    int pendingSeekSeconds() const { return m_pendingSeekSeconds; }
    bool isClosed() const { return m_closed; }

    // Items; moving to the next or previous one also shows the controls.
    Q_INVOKABLE void playNextItem();
    Q_INVOKABLE void playPreviousItem();
    // Closes the screen with the id of the item shown last (the tile to come back to).
    Q_INVOKABLE void exitPlayer();

    // Input.
    // A key press of the screen; true when a bound action ran (the press is then used up).
    Q_INVOKABLE bool onPlayerKey(int qtKey, int modifiers, bool autoRepeat);
    // Runs an action: in the row of buttons while the remote is there, else the player's own.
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
    // The relative seeks of the buttons and arrows add up while they come within 800 ms of one
    // another, and then run as one seek of the session.
    Q_INVOKABLE void queueSeek(int stepSeconds);
    Q_INVOKABLE void performQueuedSeek();
    Q_INVOKABLE void startSeekRepeat(int stepSeconds);
    Q_INVOKABLE void stopSeekRepeat();
    // The release of the seek slider.
    Q_INVOKABLE void seekDragEnd(double seconds);
    Q_INVOKABLE void onPlayPauseButton();
    Q_INVOKABLE void showPlayerToast(const QString &text, int seconds = 3);
    Q_INVOKABLE void onSosButton();
    // The guide as a channel picker (the guide button and the menu action), and the channel's
    // catch-up archive (its button).
    Q_INVOKABLE void openGuidePicker();
    Q_INVOKABLE void openCatchupScreen();

    // Countdown.
    Q_INVOKABLE void cancelCountdown();
    Q_INVOKABLE void launchNextNow();

    // The delays of the screen.
    static constexpr int seekApplyMs = 800;
    static constexpr int seekRepeatMs = 200;
    static constexpr int tapDelayMs = 220;

Q_SIGNALS:
    void openedChanged();
    void surfaceChanged();
    void windowChanged();
    void itemChanged();
    void nowPlayingChanged();
    void controlsVisibleChanged();
    void overlaysHiddenChanged();
    void toastChanged();
    void countdownChanged();
    void endedChanged();
    // The screen should take the keyboard focus.
    void focusRequested();

private:
    void setControlsVisible(bool visible);
    void setToastVisible(bool visible);
    void setEnded(bool ended);
    void stopCountdown();
    void onItemEnded();
    void countdownTick();
    void addSeekStep(int step);
    void onLifecycleChange(Qt::ApplicationState state);
    void connectWindow(PlayerWindow *window);
    void followProgramme();
    void showVolumeToast(int seconds);
    bool controlsShown() const;
    // The arrows, select and back while the controls show: true when the row took the action.
    bool routeToControlRow(AppAction action);

    const Clock *m_clock = &systemClock();
    PlaybackSession *m_session;
    PlayerWindowModes *m_windowModes;
    PlayerPanels *m_panels;
    PlayerControlRow *m_controlRow;
    std::optional<int> m_startIndex;
    bool m_hasPlaylist = false;
    ContentList m_pendingItems;
    bool m_closed = false;

    QPointer<QObject> m_windowObject;
    std::unique_ptr<PlayerWindow> m_ownWindow;
    std::unique_ptr<CurrentProgramme> m_programme;

    // Screen state.
    bool m_controlsVisible = true;
    bool m_appInactive = false;
    QString m_toastText;
    bool m_toastVisible = false;
    int m_pendingSeekSeconds = 0;
    int m_seekRepeatStep = 0;
    bool m_countdownActive = false;
    int m_countdownSeconds = 5;
    bool m_ended = false;

    QTimer m_autoHideTimer;
    QTimer m_toastTimer;
    QTimer m_seekRepeatTimer;
    QTimer m_seekApplyTimer;
    QTimer m_countdownTimer;
    QTimer m_tapTimer;
};

} // namespace kelm
