/*
 * Puts a PIN check between the security tab and the parental notifier, which holds the lock's
 * state. Requests that loosen the lock or change the PIN go through run(), which either acts at
 * once or parks the request in m_pending and raises pinRequired; pinEntered() then runs the parked
 * request and pinRefused() drops it. Changes in the lock or the catalogue's groups come back
 * through the container's watches as the single signal changed.
 */
#include "features/settings/security/securitytabcontroller.h"

#include "catalogue/views/grouplists.h"
#include "core/parental/parentalnotifier.h"
#include "core/parental/parentalpin.h"

namespace kelm {

SecurityTabController::SecurityTabController(QObject *parent)
    : SecurityTabController(StateContainer::current(), parent)
{
}

SecurityTabController::SecurityTabController(StateContainer *container, QObject *parent)
    : QObject(parent), m_container(container)
{
    if (m_container) {
        m_container->watch(parentalProvider, this, [this] { Q_EMIT changed(); });
        m_container->watch(allGroupsProvider, this, [this] { Q_EMIT changed(); });
    }
}

// Null without a container or when the provider cannot be read, so each caller tests the result
// before using it.
ParentalNotifier *SecurityTabController::lock() const
{
    if (!m_container)
        return nullptr;
    Result<ParentalNotifier *> notifier = m_container->read(parentalProvider);
    return notifier ? *notifier : nullptr;
}

bool SecurityTabController::active() const
{
    ParentalNotifier *notifier = lock();
    return notifier && notifier->active();
}

QStringList SecurityTabController::groups() const
{
    if (!m_container)
        return {};
    Result<ComputedHolder<QStringList> *> groups = m_container->read(allGroupsProvider);
    return groups ? (*groups)->value() : QStringList();
}

QStringList SecurityTabController::lockedGroups() const
{
    ParentalNotifier *notifier = lock();
    return notifier ? notifier->lockedGroups() : QStringList();
}

// Nothing sets m_unlocked back to false, so one correct PIN serves for as long as this controller
// lives.
bool SecurityTabController::needsPin() const
{
    return active() && !m_unlocked;
}

void SecurityTabController::requestActive(bool on)
{
    if (on == active()) {
        Q_EMIT changed(); // puts a switch that moved by itself back
        return;
    }
    if (!on) {
        run(Pending::SwitchOff, {});
        return;
    }
    if (ParentalNotifier *notifier = lock())
        (void)notifier->setParentalActive(true);
}

void SecurityTabController::requestChangePin()
{
    run(Pending::ChangePin, {});
}

void SecurityTabController::requestToggleGroup(const QString &name)
{
    ParentalNotifier *notifier = lock();
    if (!notifier)
        return;
    if (notifier->lockedGroups().contains(name))
        run(Pending::Unlock, name);
    else
        (void)notifier->toggleLockedGroup(name);
}

// There is a single slot for a waiting request: a second one made before the PIN is answered
// replaces the first.
void SecurityTabController::run(Pending what, const QString &group)
{
    if (what == Pending::None)
        return;
    if (needsPin()) {
        m_pending = what;
        m_pendingGroup = group;
        Q_EMIT pinRequired();
        return;
    }
    ParentalNotifier *notifier = lock();
    if (!notifier)
        return;
    switch (what) {
    case Pending::SwitchOff:
        (void)notifier->setParentalActive(false);
        break;
    case Pending::ChangePin:
        Q_EMIT changePinDialogRequested();
        break;
    case Pending::Unlock:
        // Looked up again because the group may have been unlocked while the PIN was awaited, and
        // a toggle would then lock it.
        if (notifier->lockedGroups().contains(group))
            (void)notifier->toggleLockedGroup(group);
        break;
    case Pending::None:
        break;
    }
}

void SecurityTabController::pinEntered()
{
    m_unlocked = true;
    // m_unlocked has to be set before run(), or needsPin() would park the request again. The slot
    // is emptied on the way, so with nothing waiting run() receives None and returns.
    const Pending what = std::exchange(m_pending, Pending::None);
    run(what, std::exchange(m_pendingGroup, QString()));
}

void SecurityTabController::pinRefused()
{
    m_pending = Pending::None;
    m_pendingGroup.clear();
    Q_EMIT changed(); // the switch or box the user moved goes back
}

bool SecurityTabController::confirmNewPin(const QString &text)
{
    ParentalNotifier *notifier = lock();
    // needsPin() is tested here too, since this can be called without going through
    // requestChangePin().
    if (!notifier || !isPlainPin(text) || needsPin())
        return false;
    (void)notifier->setParentalPin(text);
    return true;
}

} // namespace kelm
