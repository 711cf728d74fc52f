#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kelm {

class ParentalNotifier;
class StateContainer;

// Behind the security tab: the lock's switch, the PIN change and the locked groups among the
// catalogue's groups. While the lock is on, switching it off, changing the PIN and unlocking a
// group first ask for the current PIN (once per visit of the tab); switching it on and locking
// a group do not.
class SecurityTabController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active NOTIFY changed)
    // Every group of the catalogue, in the catalogue's order.
    Q_PROPERTY(QStringList groups READ groups NOTIFY changed)
    Q_PROPERTY(QStringList lockedGroups READ lockedGroups NOTIFY changed)

public:
    explicit SecurityTabController(QObject *parent = nullptr);
    SecurityTabController(StateContainer *container, QObject *parent);

    bool active() const;
    QStringList groups() const;
    QStringList lockedGroups() const;

    // The switch, the change_pin row and a group's check box. Each runs at once or raises
    // pinRequired and waits for pinEntered / pinRefused.
    Q_INVOKABLE void requestActive(bool on);
    Q_INVOKABLE void requestChangePin();
    Q_INVOKABLE void requestToggleGroup(const QString &name);

    // The PIN dialog's answer.
    Q_INVOKABLE void pinEntered();
    Q_INVOKABLE void pinRefused();

    // The new-PIN dialog's "OK": four digits store the new PIN (not awaited) and give true so
    // the dialog closes; anything shorter does nothing.
    Q_INVOKABLE bool confirmNewPin(const QString &text);

Q_SIGNALS:
    void changed();
    void pinRequired();
    void changePinDialogRequested();

private:
    enum class Pending { None, SwitchOff, ChangePin, Unlock };
    ParentalNotifier *lock() const;
    bool needsPin() const;
    void run(Pending what, const QString &group);

    QPointer<StateContainer> m_container;
    bool m_unlocked = false;
    Pending m_pending = Pending::None;
    QString m_pendingGroup;
};

} // namespace kelm
