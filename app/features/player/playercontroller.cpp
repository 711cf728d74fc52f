/*
 * Drives the player page: keys, taps, drags and timers become calls on the PlaybackSession, and
 * the session's signals become controls, toasts, a countdown or the ended state. Playback opens
 * once both the playlist and the start index are set. A mapped key or pointer button goes to the
 * control row first and then to its player action. Controls appear and vanish through
 * setControlsVisible, with m_autoHideTimer to hide them again. exitPlayer and the destructor set
 * m_closed, after which the hide, toast, tap and countdown timeouts and the key handler do
 * nothing.
 */
#include "features/player/playercontroller.h"

#include "catalogue/guide/currentprogramme.h"
#include "core/input/keymapping.h"
#include "core/input/playerkeyrule.h"
#include "core/navigation/navigator.h"
#include "core/settings/settingskeys.h"
#include "core/state/statecontainer.h"
#include "core/text/languagenotifier.h"
#include "features/player/logging.h"
#include "features/player/playerguidepicker.h"
#include "features/player/playerwindow.h"
#include "features/player/playerwindowmodes.h"
#include "playback/appstate.h"
#include "playback/player/playerrules.h"
#include "playback/surface/streamview.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QWindow>

#include <cmath>

namespace kelm {

namespace {

// The controls never hide by themselves from this delay on (the "Never" choice stores 999999).
constexpr qint64 NeverHideSeconds = 100000;

QString hhmm(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm"));
}

} // namespace

PlayerController::PlayerController(QObject *parent)
    : QObject(parent), m_session(new PlaybackSession(this)), m_windowModes(new PlayerWindowModes(this)),
      m_panels(new PlayerPanels(this)), m_controlRow(new PlayerControlRow(this))
{
    // These four fire once per start; the seek-repeat and countdown timers are left repeating.
    for (QTimer *timer : {&m_autoHideTimer, &m_toastTimer, &m_seekApplyTimer, &m_tapTimer})
        timer->setSingleShot(true);
    // The state is tested again at the timeout, because a drag, the item list or the control row
    // may have begun after arming. The timer does not restart itself when one of them holds the
    // controls: seekDragEnd and the row's focusedChanged do that.
    connect(&m_autoHideTimer, &QTimer::timeout, this, [this] {
        if (!m_closed && !m_session->seekDragging() && !m_ended && !m_panels->sidePanelOpen()
            && !m_panels->itemListOpen() && !m_controlRow->isActive())
            setControlsVisible(false);
    });
    connect(&m_toastTimer, &QTimer::timeout, this, [this] {
        if (!m_closed)
            setToastVisible(false);
    });
    m_seekApplyTimer.setInterval(seekApplyMs);
    connect(&m_seekApplyTimer, &QTimer::timeout, this, &PlayerController::performQueuedSeek);
    // Each repeat only adds to the pending total and its toast; the session seeks once, after the
    // key is released.
    m_seekRepeatTimer.setInterval(seekRepeatMs);
    connect(&m_seekRepeatTimer, &QTimer::timeout, this, [this] { addSeekStep(m_seekRepeatStep); });
    m_countdownTimer.setInterval(1000);
    connect(&m_countdownTimer, &QTimer::timeout, this, &PlayerController::countdownTick);
    connect(&m_tapTimer, &QTimer::timeout, this, [this] {
        if (!m_closed)
            toggleControls();
    });

    // What the session does shows here.
    // A channel that turns out to be a film (its stream has a fixed duration) gets the film's
    // layout and loses the programme line.
    for (auto changed : {&PlaybackSession::itemChanged, &PlaybackSession::liveItemChanged})
        connect(m_session, changed, this, [this] {
            followProgramme();
            Q_EMIT itemChanged();
        });
    connect(m_session, &PlaybackSession::listChanged, this, &PlayerController::itemChanged);
    connect(m_session, &PlaybackSession::listChanged, this, [this] { m_panels->setItems(m_session->items()); });
    // countdownTick and launchNextNow stop only the timer, so after them it is this handler that
    // turns m_countdownActive off.
    connect(m_session, &PlaybackSession::playbackReset, this, [this] {
        stopCountdown();
        setEnded(false);
    });
    connect(m_session, &PlaybackSession::notice, this, &PlayerController::showPlayerToast);
    connect(m_session, &PlaybackSession::itemEnded, this, &PlayerController::onItemEnded);
    connect(m_session, &PlaybackSession::surfaceChanged, this, &PlayerController::surfaceChanged);

    // overlaysHidden() depends on the mini mode, so a change of mode is announced as a change of
    // it.
    connect(m_windowModes, &PlayerWindowModes::modeChanged, this, &PlayerController::overlaysHiddenChanged);
    connect(m_windowModes, &PlayerWindowModes::miniModeEntered, this, [this] {
        setControlsVisible(false);
        m_panels->closeSidePanel();
    });
    // Opening or closing the side panel shows the controls without re-arming their auto-hide.
    connect(m_panels, &PlayerPanels::sidePanelToggled, this, [this] { setControlsVisible(true); });
    connect(m_windowModes, &PlayerWindowModes::miniModeLeft, this, [this] { setControlsVisible(true); });

    // The controls stay while the remote is in their row; leaving it starts their time again.
    connect(m_controlRow, &PlayerControlRow::focusedChanged, this, [this] {
        if (!m_controlRow->isActive() && m_controlsVisible)
            armControlsAutoHide();
    });
    // The countdown covers the controls: the row has nothing to show then.
    connect(this, &PlayerController::countdownChanged, this, [this] {
        if (m_countdownActive)
            m_controlRow->leave();
    });
    connect(this, &PlayerController::overlaysHiddenChanged, this, [this] {
        if (overlaysHidden())
            m_controlRow->leave();
    });

    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &PlayerController::onLifecycleChange);
    // The programme line is text of the current language.
    if (StateContainer *c = StateContainer::current())
        c->watch(languageProvider, this, [this] { Q_EMIT nowPlayingChanged(); });
}

PlayerController::~PlayerController()
{
    // Set first, so that handlers called while the panels and the session close find the player
    // already closed.
    m_closed = true;
    m_panels->close();
    for (QTimer *timer : {&m_autoHideTimer, &m_toastTimer, &m_seekRepeatTimer, &m_seekApplyTimer, &m_countdownTimer,
                          &m_tapTimer})
        timer->stop();
    // The start-up's auto-launch plays the last live channel again (not a film of an M3U list).
    if (const ContentItem *item = m_session->item(); item && item->kind() == ItemKind::Live && m_session->isLiveItem())
        if (std::optional<Settings> s = openAppSettings())
            (void)s->write(SettingsKeys::lastChannelId, item->id);
    m_session->close();
}

void PlayerController::setClock(const Clock &clock)
{
    m_clock = &clock;
    m_session->setClock(clock);
}

// ---- opening ---------------------------------------------------------------------------------

QVariant PlayerController::playlist() const
{
    return QVariant::fromValue(m_session->isOpen() ? m_session->items() : m_pendingItems);
}

// QML may set the playlist and the start index in either order: the first is kept, the second
// opens the player. Once the session is open, both setters ignore further values.
void PlayerController::setPlaylist(const QVariant &playlist)
{
    if (m_session->isOpen())
        return;
    m_pendingItems = playlist.value<ContentList>();
    m_hasPlaylist = true;
    if (m_startIndex)
        open(m_pendingItems, *m_startIndex);
}

void PlayerController::setStartIndex(int index)
{
    if (m_session->isOpen())
        return;
    m_startIndex = index;
    if (m_hasPlaylist)
        open(m_pendingItems, index);
}

void PlayerController::open(ContentList items, int startIndex)
{
    m_session->open(std::move(items), startIndex);
    // If the session did not open, the pending list and index stay as they were, and setting
    // either property tries again.
    if (!m_session->isOpen())
        return;
    m_pendingItems.clear();
    m_hasPlaylist = true;
    // The session's own index replaces the requested one, so the property reports the item that
    // was really opened.
    m_startIndex = m_session->index();
    Q_EMIT openedChanged();
    armControlsAutoHide();
    Q_EMIT focusRequested();
}

StreamView *PlayerController::surface() const
{
    return m_session->surface();
}

void PlayerController::setSurface(StreamView *surface)
{
    m_session->setSurface(surface);
}

bool PlayerController::vodLayout() const
{
    const ContentItem *item = m_session->item();
    return item && (isVodLayout(*item, m_session->count()) || !m_session->isLiveItem());
}

bool PlayerController::overlaysHidden() const
{
    return m_windowModes->miniMode() || m_appInactive;
}

// ---- the programme on air ----------------------------------------------------------------

void PlayerController::followProgramme()
{
    // The old programme goes first, so a film or a missing item leaves none behind. The signal at
    // the end is sent in either case, because the text and the progress change even when no new
    // programme is followed.
    m_programme.reset();
    StateContainer *c = openAppState();
    if (const ContentItem *item = m_session->item(); item && c && !vodLayout()) {
        m_programme = std::make_unique<CurrentProgramme>(*c, *item, *m_clock);
        connect(m_programme.get(), &CurrentProgramme::changed, this, &PlayerController::nowPlayingChanged);
    }
    Q_EMIT nowPlayingChanged();
}

bool PlayerController::hasProgramme() const
{
    return m_programme && m_programme->value().has_value();
}

QString PlayerController::nowPlayingText() const
{
    if (!hasProgramme())
        return currentUiText(QStringLiteral("no_program"));
    const EpgProgramme &p = *m_programme->value();
    // Gives, for example, "Journal (20:00 - 20:35)", with the times in the local time zone.
    return p.title + QStringLiteral(" (") + hhmm(p.start) + QStringLiteral(" - ") + hhmm(p.end) + u')';
}

double PlayerController::nowPlayingProgress() const
{
    if (!hasProgramme())
        return 0;
    return programmeProgress(*m_programme->value(), m_clock->nowMs());
}

// ---- items -----------------------------------------------------------------------------------

void PlayerController::stopCountdown()
{
    m_countdownTimer.stop();
    if (m_countdownActive) {
        m_countdownActive = false;
        Q_EMIT countdownChanged();
    }
}

void PlayerController::playNextItem()
{
    // False means the session did not move to another item, and the controls are then left as they
    // are.
    if (m_session->playNextItem())
        showControls();
}

void PlayerController::playPreviousItem()
{
    if (m_session->playPreviousItem())
        showControls();
}

void PlayerController::exitPlayer()
{
    if (m_closed)
        return;
    m_countdownTimer.stop();
    // Leaving the window mode comes before m_closed is set, so what its signals trigger still runs
    // as in an open player.
    m_windowModes->leave();
    m_closed = true;
    // Where the viewer stopped is saved first: the screen below looks for the tile of the item
    // watched last (the continue-watching row has just put it first) as soon as this one closes.
    m_session->close();
    // The item is still read from the session after its close; its id is the result handed to the
    // screen below, or an empty value without an item.
    const ContentItem *item = m_session->item();
    navigator().finish(this, item ? QVariant(item->id) : QVariant());
}

// ---- window and application events -------------------------------------------------------

void PlayerController::setWindowObject(QObject *window)
{
    if (window == m_windowObject)
        return;
    m_windowObject = window;
    if (auto *qwindow = qobject_cast<QWindow *>(window)) {
        m_ownWindow = std::make_unique<QtPlayerWindow>(qwindow);
        connectWindow(m_ownWindow.get());
    }
    Q_EMIT windowChanged();
}

void PlayerController::setPlayerWindow(PlayerWindow *window)
{
    // The new window is connected before the owned one is destroyed, because connectWindow still
    // has to disconnect the former.
    connectWindow(window);
    m_ownWindow.reset();
}

void PlayerController::connectWindow(PlayerWindow *window)
{
    // Both receivers are cut off from the former window; otherwise its minimising or closing would
    // still pause playback or dispose of the surface.
    if (PlayerWindow *before = m_windowModes->window()) {
        before->disconnect(this);
        before->disconnect(m_session);
    }
    m_windowModes->setWindow(window);
    if (!window)
        return;
    connect(window, &PlayerWindow::closing, m_session, &PlaybackSession::disposeSurface);
    connect(window, &PlayerWindow::minimized, m_session, &PlaybackSession::pause);
    connect(window, &PlayerWindow::restored, m_session, &PlaybackSession::resume);
    connect(window, &PlayerWindow::focused, this, [this] {
        if (!m_closed)
            Q_EMIT focusRequested();
    });
}

void PlayerController::onLifecycleChange(Qt::ApplicationState state)
{
    if (m_closed)
        return;
    // Only these two states count; hidden and suspended change nothing here. The flag is set
    // before the signal, since overlaysHidden() reads it.
    if (state == Qt::ApplicationInactive) {
        m_appInactive = true;
        setControlsVisible(false);
        Q_EMIT overlaysHiddenChanged();
    } else if (state == Qt::ApplicationActive) {
        m_appInactive = false;
        Q_EMIT overlaysHiddenChanged();
        // Shown directly and then armed: the controls come back even if they were hidden before
        // the application lost focus.
        setControlsVisible(true);
        armControlsAutoHide();
    }
}

// ---- the end of an item ------------------------------------------------------------------------

void PlayerController::onItemEnded()
{
    const ContentItem *item = m_session->item();
    if (m_closed || !item)
        return;
    // An episode, or a replay in a list of several, counts down to the next item if there is one,
    // else enters the ended state with the controls kept up. Any other item just shows the
    // controls.
    const bool episode = item->kind() == ItemKind::Episode;
    const bool replayList = item->extra.isTrue(u"is_replay") && m_session->count() > 1;
    if ((episode || replayList) && m_session->hasNext()) {
        m_countdownActive = true;
        m_countdownSeconds = 5;
        m_countdownTimer.start();
        Q_EMIT countdownChanged();
    } else if (episode || replayList) {
        setEnded(true);
        setControlsVisible(true);
        // The controls may already have been armed to hide; in the ended state they have to stay
        // for the restart.
        m_autoHideTimer.stop();
        Q_EMIT focusRequested();
    } else {
        setControlsVisible(true);
    }
}

void PlayerController::countdownTick()
{
    if (m_closed) {
        m_countdownTimer.stop();
        return;
    }
    // From 5 the ticks show 4, 3, 2 and 1, and the fifth tick, one second after 1 appeared, plays
    // the next item. Zero is never shown.
    if (m_countdownSeconds < 2) {
        m_countdownTimer.stop();
        playNextItem();
        return;
    }
    --m_countdownSeconds;
    Q_EMIT countdownChanged();
}

void PlayerController::cancelCountdown()
{
    stopCountdown();
    Q_EMIT focusRequested();
}

void PlayerController::launchNextNow()
{
    m_countdownTimer.stop();
    playNextItem();
}

void PlayerController::setEnded(bool ended)
{
    if (ended == m_ended)
        return;
    m_ended = ended;
    Q_EMIT endedChanged();
}

// ---- controls --------------------------------------------------------------------------------

void PlayerController::setControlsVisible(bool visible)
{
    if (visible == m_controlsVisible)
        return;
    // Stored before the row is left: leaving it emits focusedChanged, whose handler would start
    // the hide timer again if the controls still counted as visible.
    m_controlsVisible = visible;
    if (!visible)
        m_controlRow->leave();
    Q_EMIT controlsVisibleChanged();
}

void PlayerController::showControls()
{
    // In mini mode or while the application is inactive the overlays are hidden, so an item change
    // there brings up no controls.
    if (m_windowModes->miniMode() || m_appInactive)
        return;
    setControlsVisible(true);
    armControlsAutoHide();
}

void PlayerController::toggleControls()
{
    if (m_windowModes->miniMode() || m_appInactive)
        return;
    setControlsVisible(!m_controlsVisible);
    if (m_controlsVisible)
        armControlsAutoHide();
}

void PlayerController::armControlsAutoHide()
{
    // Stopped before the checks, so that a timer started earlier cannot hide the controls once a
    // panel, the row or the ended state keeps them.
    m_autoHideTimer.stop();
    if (m_ended || m_panels->sidePanelOpen() || m_controlRow->isActive())
        return;
    qint64 delay = SettingsKeys::controlsHideDelay.fallback;
    if (std::optional<Settings> s = openAppSettings())
        delay = s->value(SettingsKeys::controlsHideDelay);
    if (delay >= NeverHideSeconds)
        return;
    // The setting is in seconds: 5 starts 5000 ms. A negative value counts as 0, which hides the
    // controls as soon as the event loop runs again.
    m_autoHideTimer.start(std::chrono::milliseconds(std::max<qint64>(0, delay) * 1000));
}

void PlayerController::showPlayerToast(const QString &text, int seconds)
{
    m_toastText = text;
    m_toastVisible = true;
    Q_EMIT toastChanged();
    // Starting a running timer restarts it, so a new toast gets its full time whatever was left of
    // the one before.
    m_toastTimer.start(std::chrono::seconds(std::max(0, seconds)));
}

void PlayerController::setToastVisible(bool visible)
{
    if (visible == m_toastVisible)
        return;
    m_toastVisible = visible;
    Q_EMIT toastChanged();
}

void PlayerController::onPlayPauseButton()
{
    if (!m_session->surface())
        return;
    if (m_ended) {
        m_session->restartFromBeginning();
        // Must come before arming: armControlsAutoHide returns at once while m_ended is set, and
        // the controls would then stay up.
        setEnded(false);
        armControlsAutoHide();
        return;
    }
    m_session->togglePlayback();
}

void PlayerController::onSosButton()
{
    m_session->switchToBackupSource(QStringLiteral("Manual"));
}

void PlayerController::openGuidePicker()
{
    if (!m_closed)
        (void)pickChannelFromGuide(m_session);
}

bool PlayerController::catchupOffered() const
{
    return offersCatchup(m_session->item());
}

void PlayerController::openCatchupScreen()
{
    if (!m_closed)
        openCatchupOf(*m_session);
}

// ---- seeking -----------------------------------------------------------------------------------

void PlayerController::addSeekStep(int step)
{
    m_pendingSeekSeconds += step;
    // Only a positive total needs a sign added, as a negative number brings its own: 20 shows
    // "+20s", -10 shows "-10s" and 0 shows "0s".
    const QString sign = m_pendingSeekSeconds >= 1 ? QStringLiteral("+") : QString();
    showPlayerToast(QStringLiteral("Seek: ") + sign + QString::number(m_pendingSeekSeconds) + u's', 2);
}

void PlayerController::queueSeek(int stepSeconds)
{
    if (m_session->isLiveItem())
        return;
    // Each press restarts the delay, so a burst becomes a single seek: +10, +10 and -10 pressed
    // quickly seek by +10 seconds.
    m_seekApplyTimer.stop();
    addSeekStep(stepSeconds);
    m_seekApplyTimer.start();
}

void PlayerController::performQueuedSeek()
{
    m_seekApplyTimer.stop();
    // Steps that cancel each other out cause no seek, and their toast ends by its own timer.
    if (m_pendingSeekSeconds == 0)
        return;
    m_session->seekBy(m_pendingSeekSeconds);
    m_pendingSeekSeconds = 0;
    setToastVisible(false);
    // Seeking away from the end makes the item playable again, so the restart state is lifted.
    setEnded(false);
}

void PlayerController::startSeekRepeat(int stepSeconds)
{
    if (m_session->isLiveItem())
        return;
    m_seekApplyTimer.stop();
    m_seekRepeatStep = stepSeconds;
    // The first step counts at once, so a short hold still seeks by one step; the timer adds the
    // others.
    addSeekStep(stepSeconds);
    m_seekRepeatTimer.start();
}

void PlayerController::stopSeekRepeat()
{
    // A release without a running repeat must not start the apply timer.
    if (!m_seekRepeatTimer.isActive())
        return;
    m_seekRepeatTimer.stop();
    m_seekApplyTimer.start();
}

void PlayerController::seekDragEnd(double seconds)
{
    m_session->endSeekDrag(seconds);
    // The hide timer may have run out during the drag without hiding anything, so it is armed
    // again here.
    armControlsAutoHide();
}

// ---- input -------------------------------------------------------------------------------------

bool PlayerController::onPlayerKey(int qtKey, int modifiers, bool autoRepeat)
{
    if (m_closed)
        return false;
    const std::optional<AppAction> action =
        playerActionForKey(currentKeyMapping(), qtKey, Qt::KeyboardModifiers(modifiers), autoRepeat);
    // False tells the caller that the key has no player action and was not used up.
    if (!action)
        return false;
    dispatchPlayerAction(*action);
    return true;
}

bool PlayerController::controlsShown() const
{
    return m_controlsVisible && !overlaysHidden() && !m_countdownActive;
}

bool PlayerController::routeToControlRow(AppAction action)
{
    // While the row is active it takes the arrows, OK and back, so Left does not seek and back
    // leaves the row instead of the player. True means the action is used up.
    if (m_controlRow->isActive()) {
        switch (action) {
        case AppAction::left: m_controlRow->step(-1); return true;
        case AppAction::right: m_controlRow->step(1); return true;
        case AppAction::select: m_controlRow->press(); return true;
        case AppAction::up:
        case AppAction::back: m_controlRow->leave(); return true;
        case AppAction::down: return true; // nothing lies below the row
        default: return false;             // play/pause, info, menu and the pages keep their meaning
        }
    }
    if (!controlsShown())
        return false;
    // The way in is the arrow that has no other use while the controls show: Down under the
    // seek bar of a film or an episode, Left or Right on a channel (which does not seek). Up
    // and Down on a channel stay its zapping keys.
    const bool entering = vodLayout() ? action == AppAction::down
                                      : (action == AppAction::left || action == AppAction::right)
                                            && m_session->isLiveItem();
    // If the row cannot be entered the result is false, and the arrow keeps its ordinary meaning
    // in dispatchPlayerAction.
    return entering && m_controlRow->enter();
}

void PlayerController::dispatchPlayerAction(AppAction action)
{
    if (routeToControlRow(action))
        return;
    switch (action) {
    case AppAction::up:
    case AppAction::pageUp: playNextItem(); break;
    case AppAction::down:
    case AppAction::pageDown: playPreviousItem(); break;
    // Seeks are queued, not applied, and queueSeek ignores them on a live item.
    case AppAction::left: queueSeek(-10); break;
    case AppAction::right: queueSeek(10); break;
    case AppAction::select:
    case AppAction::playPause:
        // On the unavailable message the remote's OK is its "try again".
        if (m_session->streamUnavailable())
            m_session->retryNow();
        else
            m_session->togglePlayback();
        break;
    case AppAction::back: exitPlayer(); break;
    case AppAction::info:
        // An open side panel is closed first; a second press is needed to toggle the controls.
        if (m_panels->sidePanelOpen())
            m_panels->closeSidePanel();
        else
            toggleControls();
        break;
    case AppAction::menu: openGuidePicker(); break;
    }
}

bool PlayerController::onPlayerPointerDown(int buttons)
{
    const std::optional<AppAction> action = playerActionForPointer(currentKeyMapping(), Qt::MouseButtons(buttons));
    if (!action)
        return false;
    dispatchPlayerAction(*action);
    return true;
}

void PlayerController::showVolumeToast(int seconds)
{
    // The volume is read back from the session, so the toast shows the value it holds, cut to a
    // whole number.
    showPlayerToast(currentUiText(QStringLiteral("volume")) + QStringLiteral(" : ")
                        + QString::number(int(m_session->volume())) + u'%',
                    seconds);
}

void PlayerController::stepVolume(double deltaY)
{
    if (m_windowModes->miniMode() || m_panels->sidePanelOpen() || m_panels->pointerOverItemList())
        return;
    // A delta of zero or more lowers the volume by 5 and a negative one raises it: from 50, a
    // delta of 120 gives 45.
    m_session->setVolume(deltaY >= 0 ? m_session->volume() - 5 : m_session->volume() + 5);
    showVolumeToast(3);
}

void PlayerController::onDragStart()
{
    if (m_windowModes->miniMode())
        m_windowModes->startDrag();
}

void PlayerController::dragVolume(double deltaX, double deltaY)
{
    if (m_windowModes->miniMode()) {
        m_windowModes->startDrag();
        return;
    }
    // Only a mostly vertical movement changes the volume; a sideways one is left to flingToItem.
    if (std::abs(deltaY) <= std::abs(deltaX))
        return;
    // Moving up gives a negative deltaY and so a louder sound: from 50, a delta of -4 gives 54.
    m_session->setVolume(m_session->volume() - deltaY);
    showVolumeToast(1);
}

void PlayerController::flingToItem(double velocityX)
{
    // Slow sideways movements, up to and including 500, are not taken for a change of item. A
    // faster one to the right goes back, one to the left goes forward.
    if (std::abs(velocityX) <= 500)
        return;
    if (velocityX > 0)
        playPreviousItem();
    else
        playNextItem();
}

void PlayerController::onPlayerTap()
{
    Q_EMIT focusRequested();
    if (m_panels->sidePanelOpen()) {
        m_panels->closeSidePanel();
        return;
    }
    if (m_windowModes->miniMode())
        return;
    // A tap counts once no second tap can follow it.
    int recognise = 300;
    // The platform's own double-click interval replaces the 300 ms when there is a GUI
    // application.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        recognise = app->styleHints()->mouseDoubleClickInterval();
    m_tapTimer.start(recognise + tapDelayMs);
}

void PlayerController::onPlayerDoubleTap()
{
    if (m_windowModes->miniMode())
        return;
    // The first tap has already started this timer; left running, it would toggle the controls on
    // top of the fullscreen change.
    m_tapTimer.stop();
    m_windowModes->toggleFullscreen();
}

void PlayerController::onMiniSurfaceDoubleTap()
{
    m_tapTimer.stop();
    m_windowModes->toggleMiniPlayer();
}

} // namespace kelm
