#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace kelm {

class ParentalNotifier;
class StateContainer;

// Behind the PIN entry dialog: checks what was typed against the lock's PIN (off the UI thread)
// and keeps the dialog's wrong-PIN flag (set until the dialog goes) and the wait after too many
// wrong PINs.
class PinEntryController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool wrongPin READ wrongPin NOTIFY changed)
    // Seconds before the next PIN is compared; 0 when it is compared at once.
    Q_PROPERTY(int waitSeconds READ waitSeconds NOTIFY changed)
    // A PIN is being compared.
    Q_PROPERTY(bool checking READ checking NOTIFY changed)

public:
    explicit PinEntryController(QObject *parent = nullptr);
    PinEntryController(StateContainer *container, QObject *parent);

    bool wrongPin() const { return m_wrongPin; }
    int waitSeconds() const { return m_waitSeconds; }
    bool checking() const { return m_checking; }

    // Compares the PIN, then answers with pinAccepted, or with pinRefused after updating the
    // flag and the wait (the dialog empties its field and stays). Ignored while one is compared.
    Q_INVOKABLE void submit(const QString &entered);
    QCoro::Task<> check(QString entered);
    // A new opening of the dialog: the flag goes, the wait (the lock's) stays.
    Q_INVOKABLE void reset();

Q_SIGNALS:
    void changed();
    void pinAccepted();
    void pinRefused();

private:
    ParentalNotifier *lock() const;
    void updateWait();

    QPointer<StateContainer> m_container;
    bool m_wrongPin = false;
    bool m_checking = false;
    int m_waitSeconds = 0;
    QTimer m_tick;
};

} // namespace kelm
