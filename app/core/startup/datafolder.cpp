#include "core/startup/datafolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace kelm {

Result<QString> ensureDataFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (path.isEmpty())
        return makeError(QStringLiteral("Dossier de données introuvable"));
    if (!QDir().mkpath(path))
        return makeError(QStringLiteral("Impossible de créer le dossier de données: %1").arg(path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString windowsJoin(const QString &folder, const QString &name)
{
    QString base = folder;
    if (base.endsWith(QLatin1Char('\\')))
        base.chop(1);
    return base + QLatin1Char('\\') + name;
}

QString nativeJoin(const QString &folder, const QString &name)
{
#ifdef Q_OS_WIN
    return windowsJoin(folder, name);
#else
    QString base = folder;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1Char('/') + name;
#endif
}

} // namespace kelm
