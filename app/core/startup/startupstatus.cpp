/*
 * Holds the latest start-up failure in one object shared by C++ and QML, emitting changed on every
 * write.
 */
#include "core/startup/startupstatus.h"

#include <QQmlEngine>

namespace kelm {

StartupStatus &StartupStatus::instance()
{
    static StartupStatus status;
    return status;
}

StartupStatus *StartupStatus::create(QQmlEngine *, QJSEngine *)
{
    // The instance is a static, so the QML engine must not delete it.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void StartupStatus::setBoxFailure(const QString &box, const QString &reason)
{
    m_failedBox = box;
    m_failureReason = reason;
    Q_EMIT changed();
}

void StartupStatus::clear()
{
    m_failedBox.clear();
    m_failureReason.clear();
    Q_EMIT changed();
}

} // namespace kelm
