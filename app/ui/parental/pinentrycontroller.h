#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace kelm {

class ParentalNotifier;
class StateContainer;

// Behind the PIN entry dialog: checks what was typed against the lock's PIN and keeps the
// dialog's wrong-PIN flag (set until the dialog goes) and the wait after too many wrong PINs.
class PinEntryController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool wrongPin READ wrongPin NOTIFY changed)
    // Seconds before the next PIN is compared; 0 when it is compared at once.
    Q_PROPERTY(int waitSeconds READ waitSeconds NOTIFY changed)

public:
    explicit PinEntryController(QObject *parent = nullptr);
    PinEntryController(StateContainer *container, QObject *parent);

    bool wrongPin() const { return m_wrongPin; }
    int waitSeconds() const { return m_waitSeconds; }

    // True when the PIN opens the lock; otherwise the flag and the wait are updated and the
    // dialog empties its field and stays.
    Q_INVOKABLE bool submit(const QString &entered);
    // A new opening of the dialog: the flag goes, the wait (the lock's) stays.
    Q_INVOKABLE void reset();

Q_SIGNALS:
    void changed();

private:
    ParentalNotifier *lock() const;
    void updateWait();

    QPointer<StateContainer> m_container;
    bool m_wrongPin = false;
    int m_waitSeconds = 0;
    QTimer m_tick;
};

} // namespace kelm
