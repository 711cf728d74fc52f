/*
 * Plays one channel of a list at a time and moves through the list by key, typed number, fling or
 * stream failure. These ways meet in zapTo(), which checks the index, has the session play the
 * item and shows the info bar. The session's itemChanged signal then renews the programme line and
 * announces the new channel. Two single-shot timers hide the info bar and commit a number left
 * unfinished. Once m_closed is set, by close() or the destructor, it stays set, and late timers,
 * keys and failures do nothing.
 */
#include "features/zapping/zappingcontroller.h"

#include "catalogue/guide/currentprogramme.h"
#include "core/input/keymapping.h"
#include "core/input/logicalkeys.h"
#include "core/input/playerkeyrule.h"
#include "core/navigation/navigator.h"
#include "core/state/statecontainer.h"
#include "features/zapping/logging.h"
#include "playback/appstate.h"
#include "playback/engine/streamrequest.h"
#include "playback/surface/streamview.h"

#include <QDateTime>

#include <cmath>

namespace kelm {

namespace {

QString hhmm(qint64 ms)
{
    // The result is in local time, which is what fromMSecsSinceEpoch gives without a time zone.
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm"));
}

// 0 to 9 for a digit of the main row or of the keypad, else -1.
int digitOfKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // A main-row digit is its character code: '7' is 55, and 55 - 48 gives 7. Keypad digits are
    // counted from numpad0 in the same way.
    const qint64 id = logicalKeyId(qtKey, modifiers);
    if (id >= '0' && id <= '9')
        return int(id - '0');
    if (id >= LogicalKey::numpad0 && id <= LogicalKey::numpad0 + 9)
        return int(id - LogicalKey::numpad0);
    return -1;
}

} // namespace

ZappingController::ZappingController(QObject *parent) : QObject(parent), m_session(new PlaybackSession(this))
{
    // Zapping reacts to a failing channel itself: it moves on.
    m_session->setSwitchesToBackup(false);
    m_session->setRecoversStreams(false);
    m_session->setKeepsResume(false);
    m_session->setVolume(50);

    m_infoTimer.setSingleShot(true);
    m_infoTimer.setInterval(infoMs);
    connect(&m_infoTimer, &QTimer::timeout, this, [this] {
        if (!m_closed)
            setInfoVisible(false);
    });
    m_numberTimer.setSingleShot(true);
    m_numberTimer.setInterval(numberMs);
    connect(&m_numberTimer, &QTimer::timeout, this, &ZappingController::commitZapNumber);

    // The programme line is renewed before channelChanged goes out, so a listener that reads both
    // does not see the new channel with the old programme.
    connect(m_session, &PlaybackSession::itemChanged, this, [this] {
        followProgramme();
        Q_EMIT channelChanged();
    });
    connect(m_session, &PlaybackSession::bufferingChanged, this, &ZappingController::loadingChanged);
    connect(m_session, &PlaybackSession::surfaceChanged, this, &ZappingController::surfaceChanged);
}

// Stops the timers and the session as close() does, but leaves the navigator alone: destroying the
// controller pops no screen.
ZappingController::~ZappingController()
{
    m_closed = true;
    m_infoTimer.stop();
    m_numberTimer.stop();
    m_session->close();
}

// Only the address is kept, so the clock must outlive this controller. Set it before open(), since
// followProgramme() hands the clock to the programme it builds for a channel.
void ZappingController::setClock(const Clock &clock)
{
    m_clock = &clock;
    m_session->setClock(clock);
}

// ---- opening ---------------------------------------------------------------------------------

QVariant ZappingController::channels() const
{
    return QVariant::fromValue(m_session->isOpen() ? m_session->items() : m_pendingChannels);
}

void ZappingController::setChannels(const QVariant &channels)
{
    open(channels.value<ContentList>());
}

void ZappingController::open(ContentList channels)
{
    // A list is taken once: a second one is ignored while the session is open, and a closed
    // controller cannot be opened again.
    if (m_session->isOpen() || m_closed)
        return;
    m_session->open(std::move(channels), 0);
    if (!m_session->isOpen())
        return;
    qCInfo(lcZapping).noquote() << "📺 Zapping:" << m_session->count() << "chaînes";
    showZapInfo();
    Q_EMIT focusRequested();
}

void ZappingController::setSurface(StreamView *surface)
{
    // Drops the old view's connections, so its late errors are not blamed on the channel playing
    // now, and setting the same view twice does not report each failure twice.
    if (StreamView *old = m_session->surface())
        old->disconnect(this);
    if (surface) {
        // The surface arms its start time-out (stream_timeout) once, when it starts: only a
        // first channel that never starts times out; later ones stay until the user moves on.
        connect(surface, &StreamView::timeout, this, &ZappingController::onStreamTimeout);
        connect(surface, &StreamView::error, this, &ZappingController::onStreamError);
    }
    // The session gets the view last, when its signals are already connected, so a failure right
    // at the start is not missed.
    m_session->setSurface(surface);
}

// ---- channels ----------------------------------------------------------------------------------

void ZappingController::zapTo(int i)
{
    // With 5 channels, a step on from index 4 asks for 5 and is dropped, so a failing last channel
    // stays where it is.
    if (m_closed || i < 0 || i >= count())
        return;
    m_session->playItemAt(i);
    showZapInfo();
}

QString ZappingController::channelName() const
{
    return m_session->itemName();
}

QString ZappingController::channelLogo() const
{
    const ContentItem *item = m_session->item();
    return item && item->logo ? *item->logo : QString();
}

void ZappingController::showZapInfo()
{
    if (m_closed)
        return;
    setInfoVisible(true);
    // Starting a running timer restarts it: the bar stays for infoMs after the latest call, not
    // the first.
    m_infoTimer.start();
}

void ZappingController::togglePlayback()
{
    m_session->togglePlayback();
    showZapInfo();
}

void ZappingController::close()
{
    if (m_closed)
        return;
    // Set before the session closes and the navigator pops, so a call back into close() from
    // either returns at once and only one screen is popped.
    m_closed = true;
    m_infoTimer.stop();
    m_numberTimer.stop();
    m_session->close();
    navigator().pop();
}

void ZappingController::setInfoVisible(bool visible)
{
    // The bar starts out visible, so the first showZapInfo() emits nothing here but still starts
    // the timer that hides it.
    if (visible == m_infoVisible)
        return;
    m_infoVisible = visible;
    Q_EMIT infoVisibleChanged();
}

// ---- number entry ------------------------------------------------------------------------------

void ZappingController::appendZapDigit(int digit)
{
    if (m_closed || digit < 0 || digit > 9)
        return;
    // The wait counts from the latest digit, so the timer must not run out while this one is being
    // added.
    m_numberTimer.stop();
    setTypedNumber(m_typedNumber + QChar(u'0' + digit));
    showZapInfo();
    // Leading zeros count as digits: 0, 0, 7 commits at once as channel 7, while 1, 2 waits for a
    // third digit or the timer.
    if (m_typedNumber.size() < 3)
        m_numberTimer.start();
    else
        commitZapNumber();
}

void ZappingController::commitZapNumber()
{
    m_numberTimer.stop();
    bool ok = false;
    const int number = m_typedNumber.toInt(&ok);
    // Cleared whatever the number was, so the next digit starts a new one. With nothing typed,
    // toInt fails and no channel changes.
    setTypedNumber(QString());
    // With 40 channels, 12 plays index 11, while 0 and 41 leave the current channel on.
    if (ok && number >= 1 && number <= count())
        zapTo(number - 1);
}

void ZappingController::setTypedNumber(QString text)
{
    if (text == m_typedNumber)
        return;
    m_typedNumber = std::move(text);
    Q_EMIT typedNumberChanged();
}

// ---- input -------------------------------------------------------------------------------------

bool ZappingController::onZappingKey(int qtKey, int modifiers, bool autoRepeat)
{
    // Repeats of a held key are reported as unused, so holding a key does not race through the
    // channels.
    if (m_closed || autoRepeat)
        return false;
    const auto mods = Qt::KeyboardModifiers(modifiers);
    // Digits come before the key mapping: a digit key that is also mapped to an action still types
    // a number.
    if (const int digit = digitOfKey(qtKey, mods); digit >= 0) {
        appendZapDigit(digit);
        return true;
    }
    // A mapped key counts as used even when its action does nothing here, as with left, right and
    // menu.
    if (const std::optional<AppAction> action = playerActionForKey(currentKeyMapping(), qtKey, mods, false)) {
        dispatchZappingAction(*action);
        return true;
    }
    // Keys no action holds keep their television meaning.
    switch (logicalKeyId(qtKey, mods)) {
    case LogicalKey::arrowUp:
    case LogicalKey::channelUp: nextChannel(); return true;
    case LogicalKey::arrowDown:
    case LogicalKey::channelDown: previousChannel(); return true;
    case LogicalKey::escape: close(); return true;
    case LogicalKey::enter: showZapInfo(); return true;
    default: return false;
    }
}

void ZappingController::dispatchZappingAction(AppAction action)
{
    // There is no default, so a compiler that warns about unhandled enum values can point out a
    // new AppAction.
    switch (action) {
    case AppAction::up:
    case AppAction::pageUp: nextChannel(); break;
    case AppAction::down:
    case AppAction::pageDown: previousChannel(); break;
    case AppAction::select:
    case AppAction::playPause: togglePlayback(); break;
    case AppAction::info: showZapInfo(); break;
    case AppAction::back: close(); break;
    case AppAction::left:
    case AppAction::right:
    case AppAction::menu: break;
    }
}

void ZappingController::onHorizontalFling(double velocityX)
{
    // Either direction closes, but only above the limit: -600 closes, 500 does not.
    if (std::abs(velocityX) > closeFlingSpeed)
        close();
}

void ZappingController::onVerticalFling(double velocityY)
{
    // Upward speeds are negative: -450 goes to the next channel, 450 to the previous one, and 200
    // is too slow for either.
    if (velocityY < -zapFlingSpeed)
        nextChannel();
    else if (velocityY > zapFlingSpeed)
        previousChannel();
}

// ---- failing channels --------------------------------------------------------------------------

void ZappingController::onStreamTimeout()
{
    stepAwayFrom(m_session->url(), timeoutStepMs);
}

void ZappingController::onStreamError()
{
    stepAwayFrom(m_session->url(), errorStepMs);
}

void ZappingController::stepAwayFrom(const QString &failingUrl, int delayMs)
{
    // An engine reports several errors for one refused address: the channel is stepped over
    // once. Each visit has its own address (the reload parameter), so coming back to a
    // channel that failed before gives it a new chance.
    if (m_closed || failingUrl.isEmpty() || m_failedUrls.contains(failingUrl))
        return;
    // Noted before the timer starts: if a time-out and an error both come for one address, one
    // step follows, with the delay of whichever came first.
    m_failedUrls.insert(failingUrl);
    qCWarning(lcZapping).noquote() << "⏭️ Chaîne en échec, suivante dans" << delayMs << "ms:"
                                   << streamUrlForLog(failingUrl);
    // Tied to this controller: a step due after the screen closed never comes.
    QTimer::singleShot(delayMs, this, [this, failingUrl] {
        // The user moved on meanwhile: that choice stands.
        if (!m_closed && m_session->url() == failingUrl)
            nextChannel();
    });
}

// ---- the programme on air ----------------------------------------------------------------------

void ZappingController::followProgramme()
{
    // The old programme goes first and its connection with it, so a late change for the previous
    // channel cannot arrive. The signal at the end is sent even when no new one is built, because
    // the line must then turn empty.
    m_programme.reset();
    StateContainer *c = openAppState();
    if (const ContentItem *item = m_session->item(); item && c) {
        m_programme = std::make_unique<CurrentProgramme>(*c, *item, *m_clock);
        connect(m_programme.get(), &CurrentProgramme::changed, this, &ZappingController::programmeChanged);
    }
    Q_EMIT programmeChanged();
}

bool ZappingController::hasProgramme() const
{
    // The object can exist while it holds no programme, so both are tested; the getters below rely
    // on this before they dereference the value.
    return m_programme && m_programme->value().has_value();
}

QString ZappingController::programmeTitle() const
{
    return hasProgramme() ? m_programme->value()->title : QString();
}

QString ZappingController::programmeTimes() const
{
    if (!hasProgramme())
        return {};
    const EpgProgramme &p = *m_programme->value();
    return hhmm(p.start) + QStringLiteral(" → ") + hhmm(p.end);
}

double ZappingController::programmeProgress() const
{
    // The kelm:: is needed: inside the class the plain name means this method, which hides the
    // free function.
    return hasProgramme() ? kelm::programmeProgress(*m_programme->value(), m_clock->nowMs()) : 0;
}

QString ZappingController::nextProgrammeText() const
{
    // Tests next() and not hasProgramme(), so the following programme can show even when nothing
    // is known to be on air.
    if (!m_programme || !m_programme->next())
        return {};
    const EpgProgramme &p = *m_programme->next();
    return hhmm(p.start) + u' ' + p.title;
}

} // namespace kelm
