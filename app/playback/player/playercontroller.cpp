/*
 * Runs one player screen: it chooses the item and address the stream surface plays and reacts to
 * the surface's reports, to input and to window events. Item changes go through setItem, which
 * hands headers and address to the surface and starts following the programme. Surface reports
 * drive the resume offer, the saving of positions, the countdown to the next item and the search
 * for a backup source. Timers merge seek steps and tell single taps from double ones. Delayed work
 * checks m_closed, and coroutines also check that the controller still exists, since either may
 * change during a wait.
 */
#include "playback/player/playercontroller.h"

#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/guide/currentprogramme.h"
#include "catalogue/views/unlockedcatalogue.h"
#include "core/input/keymapping.h"
#include "core/input/logicalkeys.h"
#include "core/navigation/navigator.h"
#include "core/resume/resumenotifier.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"
#include "core/state/statecontainer.h"
#include "core/text/languagenotifier.h"
#include "core/text/translate.h"
#include "playback/engine/streamrequest.h"
#include "playback/engine/engineoptions.h"
#include "playback/logging.h"
#include "playback/player/playerrules.h"
#include "playback/player/playerwindow.h"
#include "playback/surface/mediatime.h"
#include "playback/surface/streamview.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QWindow>

#include <QCoroTimer>

#include <cmath>

namespace kelm {

namespace {

using namespace std::chrono_literals;

// The normal minimum is larger than the mini window, so it has to be lowered before the window
// shrinks to mini size and raised again only after it has grown back.
constexpr QSize NormalMinimumSize{960, 540};
constexpr QSize MiniMinimumSize{100, 50};
constexpr QSize DefaultMiniSize{370, 210};
// Used when a window leaves full screen at an unusable size, or when a mode change fails.
constexpr QSize RecoverySize{1280, 720};
// The controls never hide by themselves from this delay on (the "Never" choice stores 999999).
constexpr qint64 NeverHideSeconds = 100000;

// Formats in the local time zone.
QString hhmm(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm"));
}

} // namespace

// Only sets up timers and connections; playback begins once both a playlist and a start index have
// been given. The seek-repeat and countdown timers are left out of the single-shot list because
// they must keep ticking until stopped.
PlayerController::PlayerController(QObject *parent) : QObject(parent)
{
    for (QTimer *timer : {&m_autoHideTimer, &m_toastTimer, &m_seekApplyTimer, &m_tapTimer})
        timer->setSingleShot(true);
    connect(&m_autoHideTimer, &QTimer::timeout, this, [this] {
        // Controls stay up during a slider drag and after the end of an episode or replay list.
        // seekDragEnd arms the timer again.
        if (!m_closed && !m_seekDragging && !m_ended)
            setControlsVisible(false);
    });
    connect(&m_toastTimer, &QTimer::timeout, this, [this] {
        if (!m_closed)
            setToastVisible(false);
    });
    m_seekApplyTimer.setInterval(seekApplyMs);
    connect(&m_seekApplyTimer, &QTimer::timeout, this, &PlayerController::performQueuedSeek);
    m_seekRepeatTimer.setInterval(seekRepeatMs);
    connect(&m_seekRepeatTimer, &QTimer::timeout, this, [this] { addSeekStep(m_seekRepeatStep); });
    m_countdownTimer.setInterval(1000);
    connect(&m_countdownTimer, &QTimer::timeout, this, &PlayerController::countdownTick);
    connect(&m_tapTimer, &QTimer::timeout, this, [this] {
        if (!m_closed)
            toggleControls();
    });
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &PlayerController::onLifecycleChange);
    // The programme line is text of the current language.
    if (StateContainer *c = StateContainer::current())
        c->watch(languageProvider, this, [this] { Q_EMIT nowPlayingChanged(); });
}

PlayerController::~PlayerController()
{
    // Raised first, so that callbacks which test it do nothing from here on.
    m_closed = true;
    for (QTimer *timer : {&m_autoHideTimer, &m_toastTimer, &m_seekRepeatTimer, &m_seekApplyTimer, &m_countdownTimer,
                          &m_tapTimer})
        timer->stop();
    // The start-up's auto-launch plays the last live channel again.
    if (m_item) {
        // An item without a type counts as live, so its id is stored too; films and episodes leave
        // the stored channel untouched.
        const QString type = m_item->extra.text(u"type", QStringLiteral("live"));
        if (type == QLatin1String("live")) {
            if (std::optional<Settings> s = settings())
                (void)s->write(SettingsKeys::lastChannelId, m_item->id);
        }
    }
}

// Null also when the container has no store, so callers that need stored data have a single test.
// Code that can do without the store, such as translation and key bindings, asks
// StateContainer::current() directly.
StateContainer *PlayerController::container() const
{
    StateContainer *c = StateContainer::current();
    return c && c->boxStore() ? c : nullptr;
}

std::optional<Settings> PlayerController::settings() const
{
    if (StateContainer *c = container())
        return Settings::of(*c);
    return std::nullopt;
}

QString PlayerController::text(const QString &key) const
{
    // French is used when there is no container or the language cannot be read.
    QString language = QStringLiteral("fr");
    if (StateContainer *c = StateContainer::current()) {
        if (Result<LanguageNotifier *> holder = c->read(languageProvider))
            language = (*holder)->value();
    }
    return translate(language, key);
}

int PlayerController::timeoutSeconds() const
{
    if (std::optional<Settings> s = settings())
        return readStreamTimeoutSeconds(&*s);
    return readStreamTimeoutSeconds(nullptr);
}

// ---- opening ---------------------------------------------------------------------------------

void PlayerController::setPlaylist(const QVariant &playlist)
{
    // The playlist and the start index may arrive in either order; whichever comes second opens
    // the player. After a successful opening, both setters ignore further values.
    if (m_opened)
        return;
    m_items = playlist.value<ContentList>();
    m_hasPlaylist = true;
    if (m_startIndex)
        open(m_items, *m_startIndex);
}

void PlayerController::setStartIndex(int index)
{
    if (m_opened)
        return;
    m_startIndex = index;
    if (m_hasPlaylist)
        open(m_items, index);
}

void PlayerController::open(ContentList items, int startIndex)
{
    // Null entries are removed first because the rest of the class dereferences the listed items
    // without a test. An empty list leaves m_opened false, so a later playlist can still open.
    std::erase(items, nullptr);
    if (items.empty()) {
        qCWarning(lcPlayback) << "⚠️ Lecteur: liste vide";
        return;
    }
    m_items = std::move(items);
    m_hasPlaylist = true;
    // The clamp needs a list that is not empty, which the return above ensures. With three items,
    // 7 becomes 2 and -1 becomes 0.
    m_startIndex = std::clamp(startIndex, 0, int(m_items.size()) - 1);
    m_opened = true;
    const ContentItemPtr first = m_items[std::size_t(*m_startIndex)];
    setItem(*m_startIndex, first, playUrlFor(*first, PlayUrlMoment::Opening, m_clock->nowMs()));
    Q_EMIT openedChanged();
    armControlsAutoHide();
    Q_EMIT focusRequested();
}

void PlayerController::setItem(int index, ContentItemPtr item, QString url)
{
    // The fields are updated before any signal goes out, so that a slot reading the item, its
    // index or its headers sees the new values.
    m_index = index;
    m_item = std::move(item);
    const StreamHeaders headers = streamHeadersOf(m_item->extra);
    const bool headersChange = headers.userAgent != m_userAgent || headers.referrer != m_referrer;
    m_userAgent = headers.userAgent;
    m_referrer = headers.referrer;
    // Compared before m_url is overwritten. The surface is given the address on each call, but
    // urlChanged is emitted only when it differs.
    const bool urlChanges = url != m_url;
    m_url = std::move(url);
    // Headers first: the surface opens the new address as soon as it sees it.
    if (headersChange)
        Q_EMIT headersChanged();
    applyUrlToSurface();
    if (urlChanges)
        Q_EMIT urlChanged();
    Q_EMIT itemChanged();
    followProgramme();
}

void PlayerController::applyUrlToSurface()
{
    // Without a surface the address and headers simply stay in the fields; setSurface applies them
    // when one is attached.
    if (!m_surface)
        return;
    m_surface->setHttpUserAgent(m_userAgent);
    m_surface->setHttpReferrer(m_referrer);
    m_surface->setUrl(m_url);
}

void PlayerController::setSurface(StreamView *surface)
{
    if (surface == m_surface)
        return;
    // Cuts the old surface's connections, so its late reports cannot change the state of the new
    // one.
    if (m_surface)
        m_surface->disconnect(this);
    m_surface = surface;
    if (surface) {
        connect(surface, &StreamView::buffering, this, &PlayerController::onSurfaceBuffering);
        // Errors and timeouts take the same path and differ only in the reason shown. Both may
        // report one failure, which m_backupBusy in switchToBackupSource absorbs.
        connect(surface, &StreamView::error, this, [this](const QString &) {
            switchToBackupSource(text(QStringLiteral("error_stream")));
        });
        connect(surface, &StreamView::timeout, this, [this] { switchToBackupSource(text(QStringLiteral("too_slow"))); });
        connect(surface, &StreamView::position, this, &PlayerController::onSurfacePosition);
        connect(surface, &StreamView::duration, this, &PlayerController::onSurfaceDuration);
        connect(surface, &StreamView::tracks, this, [this](const EngineTracks &tracks) { m_tracks = tracks; });
        connect(surface, &StreamView::hardwareDecodingToggled, this, [this](const QString &label) {
            m_decoderLabel = label;
            Q_EMIT decoderLabelChanged();
            showPlayerToast(text(QStringLiteral("decoder_mode")) + QStringLiteral(": ") + label);
        });
        surface->setVolume(m_volume);
        // A surface attached after opening catches up here; one attached before gets its address
        // from setItem.
        if (m_opened)
            applyUrlToSurface();
    }
    Q_EMIT surfaceChanged();
}

QString PlayerController::itemName() const
{
    return m_item ? m_item->name : QString();
}

bool PlayerController::vodLayout() const
{
    return m_item && kelm::isVodLayout(*m_item, count());
}

bool PlayerController::isLiveItem() const
{
    // No item counts as live, which keeps seeking and position saving off until something is
    // loaded.
    return !m_item || isLivePlayerItem(*m_item);
}

// ---- the programme on air ----------------------------------------------------------------

void PlayerController::followProgramme()
{
    // The old programme is destroyed first, which also ends its connection. The signal below is
    // sent even when none replaces it, so that the displayed line is cleared.
    m_programme.reset();
    StateContainer *c = container();
    if (m_item && c && !vodLayout()) {
        m_programme = std::make_unique<CurrentProgramme>(*c, *m_item, *m_clock);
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
        return text(QStringLiteral("no_program"));
    const EpgProgramme &p = *m_programme->value();
    return p.title + QStringLiteral(" (") + hhmm(p.start) + QStringLiteral(" - ") + hhmm(p.end) + u')';
}

double PlayerController::nowPlayingProgress() const
{
    if (!hasProgramme())
        return 0;
    const EpgProgramme &p = *m_programme->value();
    // Times are in milliseconds and cut to whole minutes: 30 minutes 59 seconds into a 90-minute
    // programme gives 30 / 90, about 0.33. A programme shorter than one minute has length 0 and
    // returns before the division.
    const qint64 lengthMinutes = (p.end - p.start) / 60000;
    if (lengthMinutes <= 0)
        return 0;
    const qint64 elapsedMinutes = (m_clock->nowMs() - p.start) / 60000;
    return std::clamp(double(elapsedMinutes) / double(lengthMinutes), 0.0, 1.0);
}

// ---- item switching --------------------------------------------------------------------------

void PlayerController::resetPlaybackState()
{
    // The new number makes a resume seek still waiting for the previous item recognise that it is
    // stale. Switching to a backup does not come through here, so the set of tried addresses
    // survives from one backup to the next.
    ++m_playGeneration;
    m_position = 0;
    m_duration = 0;
    m_triedUrls.clear();
    m_tracks = EngineTracks{};
    m_resumeChecked = false;
    m_endHandled = false;
    // No position from 0 on has -1 as its whole second, so the first report is passed on even at 0
    // s.
    m_lastWholeSecond = -1;
    setBuffering(true);
    setEnded(false);
    Q_EMIT positionChanged();
    Q_EMIT durationChanged();
}

void PlayerController::stopCountdown()
{
    m_countdownTimer.stop();
    if (m_countdownActive) {
        m_countdownActive = false;
        Q_EMIT countdownChanged();
    }
}

void PlayerController::playItemAt(int n)
{
    // An index outside the list is ignored, and so is a call after the player has closed.
    if (n < 0 || n >= count() || m_closed)
        return;
    const ContentItemPtr next = m_items[std::size_t(n)];
    // The reset comes before setItem because the surface may begin to report on the new stream as
    // soon as it has the address; a later reset would wipe those reports.
    resetPlaybackState();
    stopCountdown();
    setEnded(false);
    setItem(n, next, playUrlFor(*next, PlayUrlMoment::Switch, m_clock->nowMs()));
}

void PlayerController::playNextItem()
{
    // The list does not wrap: on the last item this does nothing, and playPreviousItem does
    // nothing on the first.
    if (m_index < count() - 1) {
        playItemAt(m_index + 1);
        showControls();
    }
}

void PlayerController::playPreviousItem()
{
    if (m_index > 0) {
        playItemAt(m_index - 1);
        showControls();
    }
}

void PlayerController::exitPlayer()
{
    // m_closed makes a second call return here, so the navigator is popped once only.
    if (m_closed)
        return;
    m_countdownTimer.stop();
    // The window is shared with the screens behind, so full screen, always-on-top and the small
    // minimum size are undone before leaving. A window in normal mode is left alone.
    if ((m_fullScreen || m_miniMode) && m_window) {
        m_window->setFullScreen(false);
        m_window->setAlwaysOnTop(false);
        m_window->applyPlayerStyle();
        m_window->setMinimumSize(NormalMinimumSize);
    }
    m_closed = true;
    navigator().pop();
}

// ---- window and application events -------------------------------------------------------

void PlayerController::setWindowObject(QObject *window)
{
    if (window == m_windowObject)
        return;
    m_windowObject = window;
    // The adapter made here is owned by the controller, whereas setPlayerWindow stores a pointer
    // it does not own and drops any adapter made earlier.
    if (auto *qwindow = qobject_cast<QWindow *>(window)) {
        m_ownWindow = std::make_unique<QtPlayerWindow>(qwindow);
        m_window = m_ownWindow.get();
        connectWindow();
    }
    Q_EMIT windowChanged();
}

void PlayerController::setPlayerWindow(PlayerWindow *window)
{
    m_ownWindow.reset();
    m_window = window;
    connectWindow();
}

void PlayerController::connectWindow()
{
    if (!m_window)
        return;
    // The surface is disposed when the window begins to close, without waiting for the
    // controller's destructor.
    connect(m_window, &PlayerWindow::closing, this, [this] {
        if (m_surface)
            m_surface->disposeStreamView();
    });
    connect(m_window, &PlayerWindow::focused, this, [this] {
        if (!m_closed)
            Q_EMIT focusRequested();
    });
    connect(m_window, &PlayerWindow::minimized, this, [this] {
        if (m_surface)
            m_surface->pauseStreamView();
    });
    connect(m_window, &PlayerWindow::restored, this, [this] {
        if (m_surface)
            m_surface->resumeStreamView();
    });
    connect(m_window, &PlayerWindow::fullScreenEntered, this, [this] {
        // Comparing with the known mode keeps the signal to real changes, for instance when the
        // user leaves full screen through the window system.
        if (!m_closed && !m_fullScreen) {
            m_fullScreen = true;
            Q_EMIT windowModeChanged();
        }
    });
    connect(m_window, &PlayerWindow::fullScreenLeft, this, [this] {
        if (!m_closed && m_fullScreen) {
            m_fullScreen = false;
            Q_EMIT windowModeChanged();
        }
    });
    // After the first frame: the window as the player wants it.
    QTimer::singleShot(0, this, &PlayerController::styleWindowForPlayer);
}

void PlayerController::styleWindowForPlayer()
{
    if (!m_window || m_closed)
        return;
    m_window->applyPlayerStyle();
    // The window may already be full screen when the player opens, so its real state is taken over
    // instead of assuming normal mode.
    const bool isFull = m_window->isFullScreen();
    if (isFull != m_fullScreen) {
        m_fullScreen = isFull;
        Q_EMIT windowModeChanged();
    }
}

void PlayerController::onLifecycleChange(Qt::ApplicationState state)
{
    if (m_closed)
        return;
    // Only these two states matter; hidden and suspended change nothing. m_appInactive also makes
    // showControls and toggleControls refuse until the application is active again.
    if (state == Qt::ApplicationInactive) {
        m_appInactive = true;
        setControlsVisible(false);
        Q_EMIT overlaysHiddenChanged();
    } else if (state == Qt::ApplicationActive) {
        m_appInactive = false;
        Q_EMIT overlaysHiddenChanged();
        setControlsVisible(true);
        armControlsAutoHide();
    }
}

// ---- reports of the surface ----------------------------------------------------------------

void PlayerController::setBuffering(bool buffering)
{
    if (buffering == m_buffering)
        return;
    m_buffering = buffering;
    Q_EMIT bufferingChanged();
}

void PlayerController::onSurfaceBuffering(bool buffering)
{
    setBuffering(buffering);
}

void PlayerController::onSurfaceDuration(double seconds)
{
    // Negative lengths count as 0. A length below one second is not taken as known yet, so the
    // resume offer waits for a later report.
    m_duration = std::max(0.0, seconds);
    Q_EMIT durationChanged();
    if (m_duration >= 1)
        offerResume();
}

void PlayerController::offerResume()
{
    // Several duration reports can arrive for one item; once the check is done, the later ones
    // stop here.
    if (m_resumeChecked || !m_item)
        return;
    if (!isLiveItem()) {
        StateContainer *c = container();
        // Without a store, or when the read fails, the saved position counts as 0 and playback
        // starts from the beginning.
        Result<ResumeNotifier *> resume = c ? c->read(resumeProvider) : Result<ResumeNotifier *>(makeError(QString()));
        const double saved = resume ? (*resume)->savedSeconds(m_item->id) : 0;
        // Positions of 10 s or less are not worth resuming. A saved 95.7 resumes at 95.
        if (saved > 10) {
            const double target = std::trunc(saved);
            const quint64 generation = m_playGeneration;
            QTimer::singleShot(resumeDelayMs, this, [this, target, generation] {
                // Meant for the item that asked: a switch within the delay drops it.
                if (m_closed || generation != m_playGeneration)
                    return;
                if (m_surface)
                    m_surface->seekStreamView(target);
                showPlayerToast(text(QStringLiteral("resume_watching")) + QStringLiteral(" : ") + formatMediaTime(target), 3);
                m_resumeChecked = true;
            });
            return;
        }
    }
    m_resumeChecked = true;
}

void PlayerController::onSurfacePosition(double seconds)
{
    // During a drag the slider shows the user's position, so reports are dropped. This also
    // suspends saving and end detection, which run from onPositionTick below.
    if (m_seekDragging)
        return;
    m_position = seconds;
    // Reports may come many times a second; 12.2 and 12.8 share the whole second 12 and cause one
    // signal. m_position still keeps the exact value.
    const int whole = int(std::floor(seconds));
    if (whole != m_lastWholeSecond) {
        m_lastWholeSecond = whole;
        Q_EMIT positionChanged();
    }
    onPositionTick();
}

void PlayerController::onPositionTick()
{
    if (!m_item || isLiveItem())
        return;
    // Saves when the whole second is a multiple of 30: 30, 60, 90 and so on. Position 0 and an
    // unknown length are never saved.
    const int s = int(m_position);
    const int d = int(m_duration);
    if (d > 0 && s > 0 && s % 30 == 0) {
        if (StateContainer *c = container())
            if (Result<ResumeNotifier *> resume = c->read(resumeProvider))
                (*resume)->saveResumePosition(m_item->id, s, d);
    }
    // The end is taken from the position, one second early: with a length of 3600 it is reached at
    // 3599. The flags keep further reports in that last second from handling it again.
    if (d > 0 && s >= d - 1 && !m_countdownActive && !m_ended && !m_endHandled)
        handleEndOfMedia();
}

void PlayerController::handleEndOfMedia()
{
    if (m_closed || !m_item)
        return;
    // Once per item until it is played again: the last second brings many reports.
    m_endHandled = true;
    if (StateContainer *c = container())
        if (Result<ResumeNotifier *> resume = c->read(resumeProvider))
            (*resume)->markItemFinished(m_item->id);
    // Three outcomes follow: a countdown when an episode or replay list has a next item, the ended
    // state when it is on its last one, and just visible controls for anything else, such as a
    // film.
    const bool episode = m_item->extra.text(u"type") == QLatin1String("series_episode");
    const bool replayList = m_item->extra.isTrue(u"is_replay") && count() > 1;
    if ((episode || replayList) && hasNext()) {
        m_countdownActive = true;
        m_countdownSeconds = 5;
        m_countdownTimer.start();
        Q_EMIT countdownChanged();
    } else if (episode || replayList) {
        setEnded(true);
        setControlsVisible(true);
        // The hide timer may still run from earlier, and the controls must stay while the ended
        // state is shown.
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
    // From 5 the first four ticks show 4, 3, 2 and 1, and the fifth starts the next item, so the
    // wait is five seconds.
    if (m_countdownSeconds < 2) {
        m_countdownTimer.stop();
        // playItemAt, reached through this call, clears m_countdownActive by way of stopCountdown.
        playNextItem();
        return;
    }
    --m_countdownSeconds;
    Q_EMIT countdownChanged();
}

void PlayerController::cancelCountdown()
{
    // m_endHandled stays set, so further reports from the last second do not start the countdown
    // again; a seek or an item switch clears it.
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
    m_controlsVisible = visible;
    Q_EMIT controlsVisibleChanged();
}

void PlayerController::showControls()
{
    if (m_miniMode || m_appInactive)
        return;
    setControlsVisible(true);
    armControlsAutoHide();
}

void PlayerController::toggleControls()
{
    if (m_miniMode || m_appInactive)
        return;
    // When this hides the controls a running hide timer is left alone; its timeout then finds
    // nothing to change.
    setControlsVisible(!m_controlsVisible);
    if (m_controlsVisible)
        armControlsAutoHide();
}

void PlayerController::armControlsAutoHide()
{
    // Each call starts the delay afresh and reads the setting again, so a changed choice applies
    // from the next call. The setting is in seconds: 3 becomes 3000 ms, and a negative value
    // becomes 0.
    m_autoHideTimer.stop();
    // Callers that leave the ended state must call setEnded(false) first, or no timer is started.
    if (m_ended)
        return;
    qint64 delay = SettingsKeys::controlsHideDelay.fallback;
    if (std::optional<Settings> s = settings())
        delay = s->value(SettingsKeys::controlsHideDelay);
    if (delay >= NeverHideSeconds)
        return;
    m_autoHideTimer.start(std::chrono::milliseconds(std::max<qint64>(0, delay) * 1000));
}

void PlayerController::showPlayerToast(const QString &text, int seconds)
{
    // Signals even when a toast is already showing, because the text may differ. Starting the
    // timer again gives the new text its full time.
    m_toastText = text;
    m_toastVisible = true;
    Q_EMIT toastChanged();
    m_toastTimer.start(std::chrono::seconds(std::max(0, seconds)));
}

void PlayerController::setToastVisible(bool visible)
{
    if (visible == m_toastVisible)
        return;
    m_toastVisible = visible;
    Q_EMIT toastChanged();
}

void PlayerController::setVolume(double volume)
{
    // Clamped before the comparison, so that raising the volume at 100 neither reaches the surface
    // nor emits a signal.
    volume = std::clamp(volume, 0.0, 100.0);
    if (volume == m_volume)
        return;
    m_volume = volume;
    if (m_surface)
        m_surface->setVolume(volume);
    Q_EMIT volumeChanged();
}

// ---- seeking -----------------------------------------------------------------------------------

void PlayerController::addSeekStep(int step)
{
    // Steps add up until a seek is made: three steps of 10 show +10s, +20s and +30s. Negative sums
    // bring their own minus sign, so only a plus is added.
    m_pendingSeekSeconds += step;
    const QString sign = m_pendingSeekSeconds >= 1 ? QStringLiteral("+") : QString();
    showPlayerToast(QStringLiteral("Seek: ") + sign + QString::number(m_pendingSeekSeconds) + u's', 2);
}

void PlayerController::queueSeek(int stepSeconds)
{
    if (isLiveItem())
        return;
    // Each press restarts the wait, so a quick series ends in a single seek instead of one per
    // press.
    m_seekApplyTimer.stop();
    addSeekStep(stepSeconds);
    m_seekApplyTimer.start();
}

void PlayerController::performQueuedSeek()
{
    m_seekApplyTimer.stop();
    // Opposite steps can cancel out, as with -10 then +10; no seek is made then.
    if (m_pendingSeekSeconds == 0)
        return;
    const double target = relativeSeekTarget(m_position, m_pendingSeekSeconds, m_duration);
    if (m_surface)
        m_surface->seekStreamView(target);
    m_pendingSeekSeconds = 0;
    // Playback may now be before the end again, so the end has to be recognised anew when it is
    // reached.
    m_endHandled = false;
    setToastVisible(false);
    setEnded(false);
}

void PlayerController::startSeekRepeat(int stepSeconds)
{
    if (isLiveItem())
        return;
    // While the key is held only the sum grows. The pending seek is stopped here and started again
    // by stopSeekRepeat, so the surface moves once, after release.
    m_seekApplyTimer.stop();
    m_seekRepeatStep = stepSeconds;
    addSeekStep(stepSeconds);
    m_seekRepeatTimer.start();
}

void PlayerController::stopSeekRepeat()
{
    // A release without a running repeat must not start a seek.
    if (!m_seekRepeatTimer.isActive())
        return;
    m_seekRepeatTimer.stop();
    m_seekApplyTimer.start();
}

void PlayerController::seekDragStart()
{
    m_seekDragging = true;
    Q_EMIT positionChanged();
}

void PlayerController::seekDragMove(double seconds)
{
    // Moves the displayed position only; the surface seeks once, when the drag ends.
    m_position = std::trunc(seconds);
    Q_EMIT positionChanged();
}

void PlayerController::seekDragEnd(double seconds)
{
    // Cleared first, so that position reports are accepted again from the seek on.
    m_seekDragging = false;
    m_position = std::trunc(seconds);
    m_endHandled = false;
    if (m_surface)
        m_surface->seekStreamView(std::trunc(seconds));
    Q_EMIT positionChanged();
    armControlsAutoHide();
}

void PlayerController::onPlayPauseButton()
{
    if (!m_surface)
        return;
    if (m_ended) {
        // After the end the button replays the item: back to 0, then the playback toggle. Clearing
        // m_endHandled lets the second ending be handled like the first, and setEnded(false) must
        // precede armControlsAutoHide, which returns at once while the ended state holds.
        m_surface->seekStreamView(0);
        m_surface->toggleStreamViewPlayback();
        m_endHandled = false;
        setEnded(false);
        armControlsAutoHide();
        return;
    }
    m_surface->toggleStreamViewPlayback();
}

void PlayerController::onDecoderButton()
{
    if (m_surface)
        m_surface->requestHardwareDecodingToggle();
}

// ---- input -------------------------------------------------------------------------------------

bool PlayerController::onPlayerKey(int qtKey, int modifiers, bool autoRepeat)
{
    // Returning false tells the caller that the key was not used. A held key therefore triggers
    // its action once, on the first press.
    if (autoRepeat || m_closed)
        return false;
    const qint64 id = logicalKeyId(qtKey, Qt::KeyboardModifiers(modifiers));
    if (id <= 0)
        return false;
    // The default bindings apply when there is no container or the user's mapping cannot be read.
    KeyMapping mapping = defaultKeyBindings();
    if (StateContainer *c = StateContainer::current())
        if (Result<KeyMappingNotifier *> holder = c->read(keyMappingProvider))
            mapping = (*holder)->value();
    const std::optional<AppAction> action = mapping.actionForKey(id);
    if (!action)
        return false;
    dispatchPlayerAction(*action);
    return true;
}

void PlayerController::dispatchPlayerAction(AppAction action)
{
    switch (action) {
    case AppAction::up:
    case AppAction::pageUp: playNextItem(); break;
    case AppAction::down:
    case AppAction::pageDown: playPreviousItem(); break;
    // Queued rather than made at once, so repeated presses add up; on live items queueSeek ignores
    // them.
    case AppAction::left: queueSeek(-10); break;
    case AppAction::right: queueSeek(10); break;
    case AppAction::select:
    case AppAction::playPause:
        if (m_surface)
            m_surface->toggleStreamViewPlayback();
        break;
    case AppAction::back: exitPlayer(); break;
    case AppAction::info: toggleControls(); break;
    case AppAction::menu:
        // The guide picker comes with the guide screen; until then the action has nothing to open.
        qCDebug(lcPlayback) << "📺 Guide: pas encore disponible dans le lecteur";
        break;
    }
}

bool PlayerController::onPlayerPointerDown(int buttons)
{
    int code = 0;
    // The value is compared as a whole, so two buttons held together match no case. The left
    // button also ends in the default, since taps are handled by onPlayerTap.
    switch (buttons) {
    case Qt::RightButton: code = MouseCode::secondaryButton; break;
    case Qt::MiddleButton: code = MouseCode::middleButton; break;
    case Qt::BackButton: code = MouseCode::backButton; break;
    case Qt::ForwardButton: code = MouseCode::forwardButton; break;
    default: return false;
    }
    KeyMapping mapping = defaultKeyBindings();
    if (StateContainer *c = StateContainer::current())
        if (Result<KeyMappingNotifier *> holder = c->read(keyMappingProvider))
            mapping = (*holder)->value();
    const std::optional<AppAction> action = mapping.actionForMouseCode(code);
    if (!action)
        return false;
    dispatchPlayerAction(*action);
    return true;
}

void PlayerController::stepVolume(double deltaY)
{
    if (m_miniMode)
        return;
    // A delta of 0 or more lowers the volume by 5 and a negative one raises it: from 52, to 47 or
    // 57. setVolume keeps the result within 0 to 100, and the toast shows what was really set.
    setVolume(deltaY >= 0 ? m_volume - 5 : m_volume + 5);
    showPlayerToast(text(QStringLiteral("volume")) + QStringLiteral(" : ") + QString::number(int(m_volume)) + u'%', 3);
}

void PlayerController::onDragStart()
{
    if (m_miniMode && m_window)
        m_window->startDrag();
}

void PlayerController::dragVolume(double deltaX, double deltaY)
{
    // In mini mode a drag moves the window instead of changing the volume.
    if (m_miniMode) {
        if (m_window)
            m_window->startDrag();
        return;
    }
    // Only mainly vertical movement counts, which leaves horizontal movement to item changes.
    if (std::abs(deltaY) <= std::abs(deltaX))
        return;
    // y grows downwards, so moving up raises the volume: a delta of -8 at 50 gives 58.
    setVolume(m_volume - deltaY);
    showPlayerToast(text(QStringLiteral("volume")) + QStringLiteral(" : ") + QString::number(int(m_volume)) + u'%', 1);
}

void PlayerController::flingToItem(double velocityX)
{
    // Slower movements are ignored, in both directions. A fling to the right has positive velocity
    // and goes to the previous item.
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
    if (m_miniMode)
        return;
    // A tap counts once no second tap can follow it.
    int recognise = 300;
    // The system's double-click time is used when there is a GUI application, else 300 ms.
    // onPlayerDoubleTap stops this timer, so a double tap does not toggle the controls as well.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        recognise = app->styleHints()->mouseDoubleClickInterval();
    m_tapTimer.start(recognise + tapDelayMs);
}

void PlayerController::onPlayerDoubleTap()
{
    if (m_miniMode)
        return;
    m_tapTimer.stop();
    toggleFullscreen();
}

void PlayerController::onMiniSurfaceDoubleTap()
{
    m_tapTimer.stop();
    toggleMiniPlayer();
}

// ---- backup source -----------------------------------------------------------------------------

void PlayerController::switchToBackupSource(const QString &reason)
{
    // One search at a time: the flag stays up until the delayed switch or the pause at the end has
    // run, and failures reported meanwhile are dropped.
    if (m_backupBusy || m_closed || !m_item)
        return;
    m_backupBusy = true;
    // Recorded before the search, so the address that has just failed is no candidate.
    m_triedUrls.insert(m_url);
    const QString key = cleanStreamName(m_item->name);
    showPlayerToast(QStringLiteral("SOS... (") + reason + u')');

    // A backup has the same cleaned name but another id, and an address not tried yet for this
    // item.
    auto isCandidate = [&](const ContentItem &candidate) {
        return !m_triedUrls.contains(candidate.url) && candidate.id != m_item->id && cleanStreamName(candidate.name) == key;
    };
    ContentItemPtr found;
    int foundIndex = -1;
    // The open playlist goes first: a match there also moves the index, so next and previous
    // continue from it. A match from the catalogue keeps the current index.
    for (int i = 0; i < count(); ++i) {
        if (isCandidate(*m_items[std::size_t(i)])) {
            found = m_items[std::size_t(i)];
            foundIndex = i;
            break;
        }
    }
    if (!found) {
        if (StateContainer *c = StateContainer::current()) {
            // What the parental lock keeps out is no one's backup.
            if (Result<ComputedHolder<CatalogueIndex> *> catalogue = c->read(unlockedCatalogueProvider)) {
                for (const ContentItemPtr &candidate : (*catalogue)->value().items()) {
                    if (candidate && isCandidate(*candidate)) {
                        found = candidate;
                        break;
                    }
                }
            }
        }
    }

    if (found) {
        showPlayerToast(text(QStringLiteral("backup_found")) + QStringLiteral(" : ") + found->name);
        qCInfo(lcPlayback).noquote() << "🆘 Source de secours:" << found->name << streamUrlForLog(found->url);
        // The delay leaves the toast time to be read. The shared pointer captured here keeps the
        // found item alive until then.
        QTimer::singleShot(backupSwitchDelayMs, this, [this, found, foundIndex] {
            if (m_closed)
                return;
            if (foundIndex < 0)
                setItem(m_index, found, found->url);
            else
                setItem(foundIndex, m_items[std::size_t(foundIndex)], found->url);
            setBuffering(true);
            m_backupBusy = false;
        });
        return;
    }

    // The set already holds the current address, so fewer than two entries means no backup was
    // ever played. With two or more, at least one backup was tried, and the round starts again
    // with an empty set from the address of the current item.
    if (m_triedUrls.size() < 2) {
        showPlayerToast(text(QStringLiteral("no_backup")));
    } else {
        showPlayerToast(text(QStringLiteral("no_backup")) + QStringLiteral(". ") + text(QStringLiteral("try_again"))
                        + QStringLiteral("..."));
        m_triedUrls.clear();
        const QString again = m_item->url;
        setBuffering(true);
        if (again == m_url) {
            // The surface already holds this address: open it again for real.
            if (m_surface)
                m_surface->reopenStream();
        } else {
            setItem(m_index, m_item, again);
        }
    }
    // Failures within this pause are ignored; without it a stream that fails at once would repeat
    // the search and its toast without a break.
    QTimer::singleShot(backupRetryPauseMs, this, [this] {
        if (!m_closed)
            m_backupBusy = false;
    });
}

// ---- window modes --------------------------------------------------------------------------------

void PlayerController::toggleFullscreen()
{
    toggleFullscreenTask();
}

void PlayerController::toggleMiniPlayer()
{
    toggleMiniPlayerTask();
}

QCoro::Task<> PlayerController::toggleFullscreenTask()
{
    // The controller may be destroyed during any wait below. The coroutine goes on regardless, so
    // `self` is tested after each wait before a member is touched.
    QPointer<PlayerController> self(this);
    if (m_transitionCover || !m_window)
        co_return;
    // Doubles as the guard against a second toggle, which returns above while it is set.
    m_transitionCover = true;
    Q_EMIT windowModeChanged();
    bool failed = false;
    QString failure;
    // Mini mode is left first and waited for, because leaving it restores the old geometry and
    // turns full screen off, which would undo a change made earlier.
    if (m_miniMode) {
        QCoro::Task<> leaving = toggleMiniPlayerTask();
        co_await std::move(leaving);
        if (!self || m_closed)
            co_return;
        {
            QCoro::Task<> wait = QCoro::sleepFor(150ms);
            co_await std::move(wait);
        }
        if (!self || m_closed)
            co_return;
        // The mini toggle returns without doing anything when another one is under way, so the
        // result is checked rather than assumed.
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
        // Asked of the window itself, since m_fullScreen could lag behind a change made through
        // the window system.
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
            if (!m_closed) {
                const QSize size = m_window->size();
                // A window can come back from full screen at a leftover small size: 370 x 210 is
                // enlarged to 1280 x 720 and centred, while 1000 x 600 is kept.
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
        if (!m_closed) {
            m_fullScreen = !wasFull;
        }
    }
    if (failed) {
        qCWarning(lcPlayback).noquote() << "toggleFullscreen error: " + failure;
        if (m_window) {
            // Falls back to a known state: not full screen, the recovery size, centred, with the
            // normal minimum.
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
        if (!m_closed)
            m_fullScreen = false;
    }
    m_transitionCover = false;
    Q_EMIT windowModeChanged();
}

QCoro::Task<> PlayerController::toggleMiniPlayerTask()
{
    QPointer<PlayerController> self(this);
    // One change at a time: a second press while the first is under way would measure a
    // window that is still changing and store its size as the wrong mode's.
    if (m_miniBusy || !m_window)
        co_return;
    m_miniBusy = true;
    std::optional<Settings> stored = settings();
    if (!m_miniMode) {
        if (m_window->isFullScreen()) {
            m_window->setFullScreen(false);
            {
                QCoro::Task<> wait = QCoro::sleepFor(150ms);
                co_await std::move(wait);
            }
            if (!self || !m_window) {
                if (self)
                    m_miniBusy = false;
                co_return;
            }
        }
        // Measured only after full screen has been left and the wait is over, so that the normal
        // geometry is what gets restored later.
        m_savedWindowSize = m_window->size();
        m_savedWindowPosition = m_window->position();
        // Missing settings count as "nothing saved" and lead to the default geometry; a failed
        // read is a different result and is handled as an error below.
        Result<std::optional<double>> x = stored ? stored->read(SettingsKeys::pipX) : Result<std::optional<double>>(std::nullopt);
        Result<std::optional<double>> y = stored ? stored->read(SettingsKeys::pipY) : Result<std::optional<double>>(std::nullopt);
        Result<std::optional<double>> w = stored ? stored->read(SettingsKeys::pipW) : Result<std::optional<double>>(std::nullopt);
        Result<std::optional<double>> h = stored ? stored->read(SettingsKeys::pipH) : Result<std::optional<double>>(std::nullopt);
        m_window->setMinimumSize(MiniMinimumSize);
        m_window->applyPlayerStyle();
        m_window->setAlwaysOnTop(true);
        if (!x || !y || !w || !h) {
            const QString error = !x ? x.errorMessage() : !y ? y.errorMessage() : !w ? w.errorMessage() : h.errorMessage();
            qCWarning(lcPlayback).noquote() << "toggleMiniPlayer error: " + error;
            m_miniMode = false;
            m_fullScreen = false;
            m_miniBusy = false;
            Q_EMIT windowModeChanged();
            Q_EMIT overlaysHiddenChanged();
            co_return;
        }
        const std::optional<double> px = x.value(), py = y.value(), pw = w.value(), ph = h.value();
        // Width and height are used only as a pair, and so are x and y; half a saved value falls
        // back to the default. The size is set before the position because alignment to the corner
        // depends on it.
        if (pw && ph)
            m_window->setSize(QSize(qRound(*pw), qRound(*ph)));
        else
            m_window->setSize(DefaultMiniSize);
        if (px && py)
            m_window->setPosition(QPoint(qRound(*px), qRound(*py)));
        else
            m_window->alignBottomRight();
        if (!m_closed) {
            m_miniMode = true;
            setControlsVisible(false);
            Q_EMIT windowModeChanged();
            Q_EMIT overlaysHiddenChanged();
        }
        // The window manager applies the new geometry meanwhile.
        {
            QCoro::Task<> wait = QCoro::sleepFor(150ms);
            co_await std::move(wait);
        }
        // Released only after the wait, so that a quick second press cannot measure a window still
        // on its way to mini size.
        if (self)
            m_miniBusy = false;
        co_return;
    }

    // Read before anything is restored: this is where the user left the mini window, and it is
    // stored for the next time.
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
    m_window->setFullScreen(false);
    {
        QCoro::Task<> wait = QCoro::sleepFor(100ms);
        co_await std::move(wait);
    }
    if (!self)
        co_return;
    // The normal minimum returns after the old size has been restored and has had time to settle.
    // The window pointer is tested again because it may have gone during the wait.
    if (m_window)
        m_window->setMinimumSize(NormalMinimumSize);
    if (!m_closed) {
        m_fullScreen = false;
        m_miniMode = false;
        Q_EMIT windowModeChanged();
        Q_EMIT overlaysHiddenChanged();
        setControlsVisible(true);
    }
    m_miniBusy = false;
}

} // namespace kelm
