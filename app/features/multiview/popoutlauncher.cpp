/*
 * Launches the running executable again as a detached process and returns whether that start
 * succeeded.
 */
#include "features/multiview/popoutlauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace kelm {

bool startPopoutProcess(const QStringList &arguments)
{
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments, QDir::currentPath());
}

} // namespace kelm
