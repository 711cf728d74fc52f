/*
 * Moves the player's window between normal, full screen and mini player, and keeps the flags that
 * tell which mode is on. Each change is a coroutine that alters the window, waits a moment for the
 * window manager, then records the mode and signals it. One busy flag guards each kind of change,
 * and going from mini to full screen runs the mini change inside the other. Because the object,
 * the window or the player screen can go away during a wait, these are checked again afterwards.
 * Leaving the player puts the normal window back without waiting.
 */
#include "features/player/playerwindowmodes.h"

#include "core/settings/settingskeys.h"
#include "features/player/logging.h"
#include "features/player/playerwindow.h"
#include "playback/appstate.h"

#include <QTimer>

#include <QCoroTimer>

namespace kelm {

using namespace std::chrono_literals;

PlayerWindowModes::PlayerWindowModes(QObject *parent) : QObject(parent) {}

// The previous window is disconnected so that only one drives the flags. Full screen changes made
// outside this class, such as by the window manager, are followed too, but only while the player
// is shown.
void PlayerWindowModes::setWindow(PlayerWindow *window)
{
    if (m_window)
        m_window->disconnect(this);
    m_window = window;
    if (!window)
        return;
    connect(window, &PlayerWindow::fullScreenEntered, this, [this] {
        if (m_shown)
            setFullScreenFlag(true);
    });
    connect(window, &PlayerWindow::fullScreenLeft, this, [this] {
        if (m_shown)
            setFullScreenFlag(false);
    });
    // After the first frame: the window as the player wants it.
    QTimer::singleShot(0, this, &PlayerWindowModes::styleWindow);
}

void PlayerWindowModes::styleWindow()
{
    if (!m_window || !m_shown)
        return;
    m_window->applyPlayerStyle();
    setFullScreenFlag(m_window->isFullScreen());
}

// Signals real changes only, so a window event that confirms a known state causes no second
// update.
void PlayerWindowModes::setFullScreenFlag(bool on)
{
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    Q_EMIT modeChanged();
}

void PlayerWindowModes::startDrag()
{
    if (m_window)
        m_window->startDrag();
}

void PlayerWindowModes::leave()
{
    if (!m_shown)
        return;
    // A window already in normal mode needs no undoing, so only the shown flag is cleared.
    if ((m_fullScreen || m_miniMode) && m_window) {
        if (m_miniMode) {
            // The screens after the player need the normal window back, not the mini player's
            // small one; where the mini player stood is kept for next time.
            if (std::optional<Settings> stored = openAppSettings()) {
                (void)stored->write(SettingsKeys::pipX, double(m_window->position().x()));
                (void)stored->write(SettingsKeys::pipY, double(m_window->position().y()));
                (void)stored->write(SettingsKeys::pipW, double(m_window->size().width()));
                (void)stored->write(SettingsKeys::pipH, double(m_window->size().height()));
            }
            m_window->setSize(m_savedWindowSize);
            m_window->setPosition(m_savedWindowPosition);
        }
        m_window->setFullScreen(false);
        m_window->setAlwaysOnTop(false);
        m_window->applyPlayerStyle();
        // The normal minimum comes last, once the window has its saved size back.
        m_window->setMinimumSize(NormalMinimumSize);
    }
    // Cleared at the end: a mode change still waiting sees it when it resumes and leaves the mode
    // flags alone.
    m_shown = false;
}

// The returned task is dropped on purpose of fire and forget: it runs at once up to its first
// wait, and the event loop resumes it later.
void PlayerWindowModes::toggleFullscreen()
{
    toggleFullscreenTask();
}

void PlayerWindowModes::toggleMiniPlayer()
{
    toggleMiniPlayerTask();
}

// The cover flag is also the guard against a second press: it is set before the first wait and
// lowered only after the last one.
QCoro::Task<> PlayerWindowModes::toggleFullscreenTask()
{
    QPointer<PlayerWindowModes> self(this);
    if (m_transitionCover || !m_window)
        co_return;
    m_transitionCover = true;
    Q_EMIT modeChanged();
    bool failed = false;
    QString failure;
    if (m_miniMode) {
        QCoro::Task<> leaving = toggleMiniPlayerTask();
        co_await std::move(leaving);
        if (!self || !m_shown)
            co_return;
        {
            QCoro::Task<> wait = QCoro::sleepFor(150ms);
            co_await std::move(wait);
        }
        if (!self || !m_shown)
            co_return;
        // The mini change returns at once when another one is already running, which leaves the
        // mini flag set. That is how it shows up here as a failure.
        if (m_miniMode) {
            failed = true;
            failure = QStringLiteral("le mini lecteur ne s'est pas fermé");
        }
    }
    if (!self || !m_window) {
        co_return;
    }
    bool wasFull = false;
    if (!failed) {
        // Asked of the window and not of the flag, since the window is what has to change.
        wasFull = m_window->isFullScreen();
        m_window->applyPlayerStyle();
        if (wasFull) {
            m_window->setFullScreen(false);
            {
                QCoro::Task<> wait = QCoro::sleepFor(200ms);
                co_await std::move(wait);
            }
            if (!self || !m_window)
                co_return;
            if (m_shown) {
                const QSize size = m_window->size();
                // Either side being too small is enough: 500x280 is replaced by the recovery size
                // and centred, while exactly 400x300 is kept.
                if (size.width() < 400 || size.height() < 300) {
                    m_window->setSize(RecoverySize);
                    m_window->centre();
                }
            }
            m_window->setMinimumSize(NormalMinimumSize);
        } else {
            m_window->setFullScreen(true);
        }
        {
            QCoro::Task<> wait = QCoro::sleepFor(200ms);
            co_await std::move(wait);
        }
        if (!self)
            co_return;
        // Written directly, without the setter's signal, because the modeChanged at the end
        // announces it together with the lowered cover.
        if (m_shown)
            m_fullScreen = !wasFull;
    }
    // Recovery: whatever state the window was in, it is brought out of full screen, given a known
    // size and centred.
    if (failed) {
        qCWarning(lcPlayer).noquote() << "toggleFullscreen error: " + failure;
        if (m_window) {
            m_window->setFullScreen(false);
            {
                QCoro::Task<> wait = QCoro::sleepFor(200ms);
                co_await std::move(wait);
            }
            if (!self)
                co_return;
            if (m_window) {
                m_window->setSize(RecoverySize);
                m_window->centre();
                m_window->setMinimumSize(NormalMinimumSize);
            }
        }
        if (m_shown)
            m_fullScreen = false;
    }
    m_transitionCover = false;
    Q_EMIT modeChanged();
}

// Entering saves the normal geometry and applies the stored mini one; leaving does the reverse.
// The busy flag spans the waits, so both directions always measure a settled window.
QCoro::Task<> PlayerWindowModes::toggleMiniPlayerTask()
{
    QPointer<PlayerWindowModes> self(this);
    // One change at a time: a second press while the first is under way would measure a
    // window that is still changing and store its size as the wrong mode's.
    if (m_miniBusy || !m_window)
        co_return;
    m_miniBusy = true;
    // Empty when the settings cannot be opened; the mini player then uses its default place and
    // size, and its geometry is not stored.
    std::optional<Settings> stored = openAppSettings();
    if (!m_miniMode) {
        if (m_window->isFullScreen()) {
            m_window->setFullScreen(false);
            {
                // Gives the window time to leave full screen, or the size saved below would be the
                // full screen one.
                QCoro::Task<> wait = QCoro::sleepFor(150ms);
                co_await std::move(wait);
            }
            if (!self || !m_window) {
                if (self)
                    m_miniBusy = false;
                co_return;
            }
        }
        // Kept in memory for the way back, both here and when the player is left while still mini.
        m_savedWindowSize = m_window->size();
        m_savedWindowPosition = m_window->position();
        // A missing store reads as "no value" and not as an error, so the defaults apply.
        Result<std::optional<double>> x = stored ? stored->read(SettingsKeys::pipX) : Result<std::optional<double>>(std::nullopt);
        Result<std::optional<double>> y = stored ? stored->read(SettingsKeys::pipY) : Result<std::optional<double>>(std::nullopt);
        Result<std::optional<double>> w = stored ? stored->read(SettingsKeys::pipW) : Result<std::optional<double>>(std::nullopt);
        Result<std::optional<double>> h = stored ? stored->read(SettingsKeys::pipH) : Result<std::optional<double>>(std::nullopt);
        // The minimum is changed before the resize, so that the normal one does not hold the
        // window too large.
        m_window->setMinimumSize(MiniMinimumSize);
        m_window->applyPlayerStyle();
        m_window->setAlwaysOnTop(true);
        if (!x || !y || !w || !h) {
            // The first failed read, in the order x, y, w, h, supplies the logged message.
            const QString error = !x ? x.errorMessage() : !y ? y.errorMessage() : !w ? w.errorMessage() : h.errorMessage();
            qCWarning(lcPlayer).noquote() << "toggleMiniPlayer error: " + error;
            m_miniMode = false;
            m_fullScreen = false;
            m_miniBusy = false;
            Q_EMIT modeChanged();
            co_return;
        }
        const std::optional<double> px = x.value(), py = y.value(), pw = w.value(), ph = h.value();
        // Width and height count only as a pair, and so do x and y: a width without a height gives
        // the default size. Values are rounded, so 479.6 becomes 480. The size goes first because
        // aligning to the corner uses it.
        if (pw && ph)
            m_window->setSize(QSize(qRound(*pw), qRound(*ph)));
        else
            m_window->setSize(DefaultMiniSize);
        if (px && py)
            m_window->setPosition(QPoint(qRound(*px), qRound(*py)));
        else
            m_window->alignBottomRight();
        if (m_shown) {
            m_miniMode = true;
            Q_EMIT modeChanged();
            Q_EMIT miniModeEntered();
        }
        // The window manager applies the new geometry meanwhile.
        {
            QCoro::Task<> wait = QCoro::sleepFor(150ms);
            co_await std::move(wait);
        }
        if (self)
            m_miniBusy = false;
        co_return;
    }

    // Measured before anything is changed, since this is where the mini player will stand next
    // time.
    const QPoint position = m_window->position();
    const QSize size = m_window->size();
    if (stored) {
        (void)stored->write(SettingsKeys::pipX, double(position.x()));
        (void)stored->write(SettingsKeys::pipY, double(position.y()));
        (void)stored->write(SettingsKeys::pipW, double(size.width()));
        (void)stored->write(SettingsKeys::pipH, double(size.height()));
    }
    m_window->setAlwaysOnTop(false);
    m_window->setSize(m_savedWindowSize);
    m_window->setPosition(m_savedWindowPosition);
    m_window->applyPlayerStyle();
    // The normal minimum is not set here but after the wait, once the saved size has had time to
    // apply.
    m_window->setFullScreen(false);
    {
        QCoro::Task<> wait = QCoro::sleepFor(100ms);
        co_await std::move(wait);
    }
    if (!self)
        co_return;
    // The window may have gone during the wait; the flags below are still settled without it.
    if (m_window)
        m_window->setMinimumSize(NormalMinimumSize);
    if (m_shown) {
        m_fullScreen = false;
        m_miniMode = false;
        Q_EMIT modeChanged();
        Q_EMIT miniModeLeft();
    }
    // Released after the signals, so a slot that directly asks for another toggle is turned away.
    m_miniBusy = false;
}

} // namespace kelm
