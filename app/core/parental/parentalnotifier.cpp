/*
 * Holds the parental lock's state, loads and stores it, and limits how fast PINs can be tried.
 * Loading publishes one complete state; later setting changes go through writeThenPublish, which
 * applies them to the state only after the write succeeded. PIN attempts keep their own count and
 * wait, stored beside the settings but not part of the published state. The coroutines can outlive
 * the holder, so they check a QPointer after waiting before they touch a member.
 */
#include "core/parental/parentalnotifier.h"

#include "core/settings/settingskeys.h"
#include "core/logging.h"
#include "core/parental/parentalpin.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace kelm {

namespace K = SettingsKeys;

// Worked through: 5 failures give 30 s, 6 give 60 s, 9 give 480 s; 10 would give 960 s and is cut
// to 900 s.
qint64 wrongPinDelayMs(int failures)
{
    constexpr qint64 first = 30'000;
    constexpr qint64 longest = 15 * 60'000;
    if (failures < 5)
        return 0;
    // Bounds the shift as well as the delay: a count of 1000 would otherwise shift a 64-bit value
    // by 995, which is undefined.
    const int doublings = std::min(failures - 5, 10);
    return std::min(first << doublings, longest);
}

// The clock is kept by reference and must outlive the holder.
ParentalNotifier::ParentalNotifier(Settings settings, const Clock &clock)
    : StateHolder<ParentalState>(ParentalState{defaultParentalPin(), {}, false}), m_settings(settings),
      m_clock(clock)
{
}

void ParentalNotifier::loadParentalSettings()
{
    ParentalState next{defaultParentalPin(), {}, false};
    if (Result<Box *> box = m_settings.box(); !box) {
        // No settings to read: the lock lives in memory, off, with the default PIN.
        qCWarning(lcCore) << "⚠️ Contrôle parental: réglages indisponibles:" << box.errorMessage();
        m_requestedGroups.clear();
        publish(std::move(next));
        return;
    }
    Result<QString> pin = m_settings.read(K::parentalPin.withDefault(defaultParentalPin()));
    if (!pin) {
        // An unreadable PIN must not turn into the well-known default one.
        qCWarning(lcCore) << "⚠️ Contrôle parental: code PIN illisible:" << pin.errorMessage();
        next.pin = QString();
    } else if (isPlainPin(*pin) && m_settings.contains(K::parentalPin).valueOr(false)) {
        // Only a plain PIN really present in the settings gets here: read() also yields the
        // default for an absent key, and that one must stay unwritten.
        next.pin = digestParentalPin(*pin);
        (void)m_settings.write(K::parentalPin, next.pin);
    } else {
        next.pin = *pin;
    }
    next.lockedGroups = m_settings.value(K::lockedGroups);
    next.active = m_settings.value(K::parentalActive);
    m_requestedGroups = next.lockedGroups;

    // The series of wrong PINs goes on where the last run left it. A clock set back must not
    // stretch the wait beyond the longest the series can ask for.
    m_failures = int(std::clamp<qint64>(m_settings.value(K::parentalWrongPins), 0, 1000));
    const qint64 longest = wrongPinDelayMs(m_failures);
    // With 5 failures and a stored time an hour ahead, the wait ends 30 s from now; with 4
    // failures the stored time is ignored.
    m_waitUntilMs = longest > 0 ? std::clamp<qint64>(m_settings.value(K::parentalRetryAt), 0, m_clock.nowMs() + longest)
                                : 0;
    publish(std::move(next));
}

void ParentalNotifier::storeAttempts()
{
    // With no box open the series still counts, but in memory only.
    if (!m_settings.box())
        return;
    (void)m_settings.write(K::parentalWrongPins, qint64(m_failures));
    (void)m_settings.write(K::parentalRetryAt, m_waitUntilMs);
}

QCoro::Task<Result<void>> ParentalNotifier::writeThenPublish(BoxWrite write,
                                                             std::function<void(ParentalState &)> apply)
{
    QPointer<ParentalNotifier> self(this);
    Result<void> written = co_await write;
    // The holder went away during the write: the caller still gets the outcome, but no member may
    // be used.
    if (!self)
        co_return written;
    if (!written) {
        qCWarning(lcCore) << "⚠️ Contrôle parental: écriture impossible:" << written.errorMessage();
        co_return written;
    }
    // Built on the state as it is now, so a change that completed meanwhile is kept.
    ParentalState next = value();
    // Runs only past the check on `self`, which is what lets toggleLockedGroup's callback capture
    // `this`.
    apply(next);
    publish(std::move(next));
    co_return written;
}

QCoro::Task<Result<void>> ParentalNotifier::toggleLockedGroup(QString name)
{
    QStringList groups = m_requestedGroups;
    if (const qsizetype at = groups.indexOf(name); at >= 0)
        groups.removeAt(at);
    else
        groups.append(name);
    // Set before the first suspension: toggling A then B from an empty list requests [A], then [A,
    // B], even while the first write is pending.
    m_requestedGroups = groups;
    QPointer<ParentalNotifier> self(this);
    BoxWrite write = m_settings.write(K::lockedGroups, groups);
    // Writes can end in any order: whichever ends publishes the latest request, never an older one.
    auto task = writeThenPublish(write, [this, name](ParentalState &s) {
        s.lockedGroups = m_requestedGroups;
        s.sessionUnlocked.removeAll(name); // locked again, or no longer locked: asks anew
    });
    Result<void> done = co_await std::move(task);
    if (!done && self)
        m_requestedGroups = value().lockedGroups;
    co_return done;
}

QCoro::Task<Result<void>> ParentalNotifier::setParentalPin(QString pin)
{
    if (!isPlainPin(pin))
        co_return makeError(QStringLiteral("le code PIN doit avoir quatre chiffres"));
    const QString stored = digestParentalPin(pin);
    BoxWrite write = m_settings.write(K::parentalPin, stored);
    auto task = writeThenPublish(write, [stored](ParentalState &s) {
        s.pin = stored;
        s.sessionUnlocked.clear();
    });
    co_return co_await std::move(task);
}

QCoro::Task<Result<void>> ParentalNotifier::setParentalActive(bool active)
{
    BoxWrite write = m_settings.write(K::parentalActive, active);
    auto task = writeThenPublish(write, [active](ParentalState &s) {
        s.active = active;
        s.sessionUnlocked.clear();
    });
    co_return co_await std::move(task);
}

QCoro::Task<PinAttempt> ParentalNotifier::tryPin(QString entered)
{
    // A refusal for Wait or Busy comes before the count is raised, so it does not lengthen the
    // series.
    if (const qint64 wait = waitRemainingMs(); wait > 0)
        co_return PinAttempt{PinVerdict::Wait, wait};
    if (m_checking)
        co_return PinAttempt{PinVerdict::Busy};
    // Raised before suspending, so a second call during the comparison gets Busy.
    m_checking = true;
    // Counted before it is compared; a right PIN takes it back.
    ++m_failures;
    storeAttempts();
    QPointer<ParentalNotifier> self(this);
    // The worker gets copies of both strings and never reaches into the holder, which may change
    // or vanish meanwhile.
    QFuture<bool> comparing =
        QtConcurrent::run([entered, expected = value().pin] { return checkEnteredPin(entered, expected); });
    const bool right = co_await comparing;
    if (!self)
        co_return PinAttempt{right ? PinVerdict::Accepted : PinVerdict::Wrong};
    m_checking = false;
    if (right) {
        m_failures = 0;
        m_waitUntilMs = 0;
        storeAttempts();
        co_return PinAttempt{PinVerdict::Accepted};
    }
    // The count already includes this attempt, so the fifth wrong PIN is the first to set a wait.
    const qint64 delay = wrongPinDelayMs(m_failures);
    m_waitUntilMs = delay > 0 ? m_clock.nowMs() + delay : 0;
    storeAttempts();
    co_return PinAttempt{PinVerdict::Wrong, delay};
}

qint64 ParentalNotifier::waitRemainingMs() const
{
    return std::max<qint64>(0, m_waitUntilMs - m_clock.nowMs());
}

void ParentalNotifier::unlockForSession(const QString &group)
{
    // Also stops a group already opened from being appended twice.
    if (!value().locks(group))
        return;
    ParentalState next = value();
    next.sessionUnlocked.append(group);
    publish(std::move(next));
}

Result<std::unique_ptr<ParentalNotifier>> createParentalNotifier(StateContainer &container)
{
    // Loaded before it is handed over, so no reader sees the constructor's placeholder state.
    auto notifier = std::make_unique<ParentalNotifier>(Settings::of(container));
    notifier->loadParentalSettings();
    return notifier;
}

} // namespace kelm
