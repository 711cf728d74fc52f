#pragma once

#include "core/clock.h"
#include "core/result.h"
#include "core/settings/settings.h"
#include "core/state/statecontainer.h"
#include "core/parental/parentalstate.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// What an entered PIN got.
enum class PinVerdict {
    Accepted,
    Wrong,
    // Too many wrong PINs in a row: the PIN was not even compared; try again after `waitMs`.
    Wait,
    // Another PIN is being compared: this one was not.
    Busy,
};

struct PinAttempt {
    PinVerdict verdict;
    qint64 waitMs = 0; // until the next PIN is compared (Wait, and Wrong from the fifth on)
};

// How long the next PIN waits after `failures` wrong ones in a row: nothing for the first four,
// then 30 s after the fifth, doubling with every further one, at most 15 minutes.
qint64 wrongPinDelayMs(int failures);

// The parental lock (parental_pin, locked_groups, parental_active) and the PIN checks.
// Every change is written first and published once the write reached the file, so a failed
// write leaves the published state as it was.
class ParentalNotifier : public StateHolder<ParentalState> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the state container")
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(QStringList lockedGroups READ lockedGroups NOTIFY changed)

public:
    // Starts on (default PIN, no group, off); call loadParentalSettings to read the settings.
    explicit ParentalNotifier(Settings settings, const Clock &clock = systemClock());

    bool active() const { return value().active; }
    QStringList lockedGroups() const { return value().lockedGroups; }
    Q_INVOKABLE bool isLocked(const QString &category) const { return value().locks(category); }

    // Reads the three keys and publishes them, at once. A PIN found in plain form is replaced
    // by its digest, in the settings (not awaited) and in the state. A PIN that cannot be read
    // opens nothing rather than falling back to the default one.
    void loadParentalSettings();

    // Locks a group that is not locked, unlocks one that is (its first occurrence).
    QCoro::Task<Result<void>> toggleLockedGroup(QString name);
    // Stores the digest of a four-digit PIN; anything else is refused.
    QCoro::Task<Result<void>> setParentalPin(QString pin);
    QCoro::Task<Result<void>> setParentalActive(bool active);

    // Compares an entered PIN with the current one on a worker thread (a digest costs
    // milliseconds), unless wrong ones came too fast: from the fifth wrong PIN in a row, each
    // next one is compared only after a growing delay. The series and its wait are stored, and
    // an attempt counts from the moment it is compared, so neither a restart nor quitting
    // during a check gives a free try. A right PIN ends the series.
    QCoro::Task<PinAttempt> tryPin(QString entered);
    // How long the next PIN must still wait (0: it is compared at once).
    qint64 waitRemainingMs() const;

    // Opens a locked group for the rest of this run (the right PIN was entered for it): its
    // items show again in every list until the lock is switched or its PIN changes.
    void unlockForSession(const QString &group);

private:
    QCoro::Task<Result<void>> writeThenPublish(BoxWrite write, std::function<void(ParentalState &)> apply);
    void storeAttempts();

    Settings m_settings;
    const Clock &m_clock;
    // What the queued writes will have stored: toggles build on it, so two quick toggles both count.
    QStringList m_requestedGroups;
    int m_failures = 0;
    qint64 m_waitUntilMs = 0;
    bool m_checking = false;
};

// The process's parental lock, read from the settings on its first read.
Result<std::unique_ptr<ParentalNotifier>> createParentalNotifier(StateContainer &container);
inline const Provider<ParentalNotifier> parentalProvider{"parentalProvider", createParentalNotifier};

} // namespace kelm
