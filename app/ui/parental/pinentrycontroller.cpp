#include "ui/parental/pinentrycontroller.h"

#include "core/parental/parentalnotifier.h"

namespace kelm {

PinEntryController::PinEntryController(QObject *parent) : PinEntryController(StateContainer::current(), parent) {}

PinEntryController::PinEntryController(StateContainer *container, QObject *parent)
    : QObject(parent), m_container(container)
{
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &PinEntryController::updateWait);
    updateWait();
}

ParentalNotifier *PinEntryController::lock() const
{
    if (!m_container)
        return nullptr;
    Result<ParentalNotifier *> notifier = m_container->read(parentalProvider);
    return notifier ? *notifier : nullptr;
}

bool PinEntryController::submit(const QString &entered)
{
    ParentalNotifier *notifier = lock();
    const PinAttempt attempt = notifier ? notifier->tryPin(entered) : PinAttempt{PinVerdict::Wrong};
    if (attempt.verdict == PinVerdict::Accepted)
        return true;
    if (attempt.verdict == PinVerdict::Wrong)
        m_wrongPin = true;
    updateWait();
    Q_EMIT changed();
    return false;
}

void PinEntryController::reset()
{
    m_wrongPin = false;
    updateWait();
    Q_EMIT changed();
}

void PinEntryController::updateWait()
{
    ParentalNotifier *notifier = lock();
    const qint64 ms = notifier ? notifier->waitRemainingMs() : 0;
    const int seconds = int((ms + 999) / 1000);
    if (seconds > 0 && !m_tick.isActive())
        m_tick.start();
    else if (seconds == 0)
        m_tick.stop();
    if (seconds != m_waitSeconds) {
        m_waitSeconds = seconds;
        Q_EMIT changed();
    }
}

} // namespace kelm
