/*
 * Has typed PINs compared by the notifier read from the state container, and mirrors its remaining
 * wait in whole seconds. An attempt runs as a coroutine that ends in pinAccepted or pinRefused,
 * with m_checking keeping a second one out meanwhile. A one-second timer polls the wait and stops
 * once it reaches zero.
 */
#include "ui/parental/pinentrycontroller.h"

#include "core/parental/parentalnotifier.h"

#include <QPointer>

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

void PinEntryController::submit(const QString &entered)
{
    if (!m_checking)
        check(entered);
}

QCoro::Task<> PinEntryController::check(QString entered)
{
    ParentalNotifier *notifier = lock();
    // Without a notifier nothing can be compared, so the PIN counts as wrong.
    if (!notifier) {
        m_wrongPin = true;
        Q_EMIT changed();
        Q_EMIT pinRefused();
        co_return;
    }
    QPointer<PinEntryController> self(this);
    m_checking = true;
    Q_EMIT changed();
    QCoro::Task<PinAttempt> trying = notifier->tryPin(std::move(entered));
    const PinAttempt attempt = co_await std::move(trying);
    if (!self)
        co_return; // the dialog went meanwhile
    m_checking = false;
    if (attempt.verdict == PinVerdict::Accepted) {
        Q_EMIT changed();
        Q_EMIT pinAccepted();
        co_return;
    }
    // Other verdicts are refused too, but leave the wrong-PIN flag as it was.
    if (attempt.verdict == PinVerdict::Wrong)
        m_wrongPin = true;
    updateWait();
    Q_EMIT changed();
    Q_EMIT pinRefused();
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
    // Rounded up, so that 0 means the wait is over: 1 ms gives 1, 1000 gives 1, 1001 gives 2.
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
