#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kelm {

// What went wrong at start-up that the user must know about: the box that could not be
// opened, and why. The boxes after it stay closed and the ones before it keep working; the
// root shows this until the app ends.
class StartupStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString failedBox READ failedBox NOTIFY changed)
    Q_PROPERTY(QString failureReason READ failureReason NOTIFY changed)

public:
    static StartupStatus &instance();
    static StartupStatus *create(QQmlEngine *, QJSEngine *);

    QString failedBox() const { return m_failedBox; }
    QString failureReason() const { return m_failureReason; }
    void setBoxFailure(const QString &box, const QString &reason);
    void clear();

Q_SIGNALS:
    void changed();

private:
    // Not default-constructible from outside: QML must take the one instance from create().
    StartupStatus() = default;
    QString m_failedBox;
    QString m_failureReason;
};

} // namespace kelm
