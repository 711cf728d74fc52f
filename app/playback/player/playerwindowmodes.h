#pragma once

#include "playback/player/playerwindow.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace kelm {

// The window modes of a screen that plays in the app's one main window: the normal window,
// full screen, and the mini player (a small window on top of the others that is found again
// where the user left it: settings pip_x, pip_y, pip_w, pip_h). Both toggles run as chains of
// window calls and return at once. A screen that plays in a part of a window (a multi-view
// slot) has no window mode.
class PlayerWindowModes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window modes belong to the player screen")
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY modeChanged)
    Q_PROPERTY(bool miniMode READ miniMode NOTIFY modeChanged)
    // A black cover hides the picture while full screen changes.
    Q_PROPERTY(bool transitionCover READ transitionCover NOTIFY modeChanged)

public:
    explicit PlayerWindowModes(QObject *parent = nullptr);

    // The window the modes act on (not owned). Once set, the player's style is applied at the
    // next event-loop turn (after the first frame) and the window's own full-screen changes
    // reach fullScreen.
    void setWindow(PlayerWindow *window);
    PlayerWindow *window() const { return m_window; }

    bool fullScreen() const { return m_fullScreen; }
    bool miniMode() const { return m_miniMode; }
    bool transitionCover() const { return m_transitionCover; }
    // The normal window's size and place, kept while the mini player is shown.
    QSize savedWindowSize() const { return m_savedWindowSize; }
    QPoint savedWindowPosition() const { return m_savedWindowPosition; }

    Q_INVOKABLE void toggleFullscreen();
    Q_INVOKABLE void toggleMiniPlayer();
    QCoro::Task<> toggleFullscreenTask();
    QCoro::Task<> toggleMiniPlayerTask();
    // Lets the user move the window with the pointer that is pressed now.
    void startDrag();

    // The screen is leaving: a changed window goes back to a normal one (without waiting), and
    // chains still under way change no flag afterwards.
    void leave();
    bool isShown() const { return m_shown; }

    static constexpr QSize NormalMinimumSize{960, 540};
    static constexpr QSize MiniMinimumSize{100, 50};
    static constexpr QSize DefaultMiniSize{370, 210};
    static constexpr QSize RecoverySize{1280, 720};

Q_SIGNALS:
    void modeChanged();
    // The mini player took the window, or gave it back.
    void miniModeEntered();
    void miniModeLeft();

private:
    void styleWindow();
    void setFullScreenFlag(bool on);

    QPointer<PlayerWindow> m_window;
    bool m_shown = true;
    bool m_fullScreen = false;
    bool m_miniMode = false;
    bool m_transitionCover = false;
    bool m_miniBusy = false;
    QSize m_savedWindowSize{1280, 720};
    QPoint m_savedWindowPosition{0, 0};
};

} // namespace kelm
