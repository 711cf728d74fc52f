#pragma once

#include "core/input/appaction.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// An action that a screen may answer (back, playPause, info, menu, pageUp, pageDown), raised
// by a bound key or mouse button at the focused view. A handler that answers sets `accepted`;
// otherwise the request goes on to the enclosing views.
class RemoteActionEvent : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int action READ actionValue CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool isAutoRepeat READ isAutoRepeat CONSTANT)
    Q_PROPERTY(bool accepted READ isAccepted WRITE setAccepted)

public:
    RemoteActionEvent(AppAction action, bool autoRepeat, QObject *parent = nullptr)
        : QObject(parent), m_action(action), m_autoRepeat(autoRepeat)
    {
    }

    AppAction action() const { return m_action; }
    int actionValue() const { return int(m_action); }
    QString name() const { return appActionName(m_action); }
    bool isAutoRepeat() const { return m_autoRepeat; }
    bool isAccepted() const { return m_accepted; }
    void setAccepted(bool accepted) { m_accepted = accepted; }

private:
    AppAction m_action;
    bool m_autoRepeat;
    bool m_accepted = false;
};

} // namespace kelm
