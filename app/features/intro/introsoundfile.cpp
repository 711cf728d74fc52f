/*
 * Stores the rendered sound under a fixed name in a folder of the user's and hands back either its
 * path or an error text.
 */
#include "features/intro/introsoundfile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace kelm {

QString introSoundFolder()
{
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
#else
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
#endif
}

QString introSoundFilePath(const QString &folder)
{
    return folder + QLatin1Char('/') + QLatin1String(IntroSoundFileName);
}

Result<QString> writeIntroSoundFile(const QString &folder, const QByteArray &bytes)
{
    if (folder.isEmpty())
        return makeError(QStringLiteral("aucun dossier pour le son d'intro"));
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder))
            return makeError(QStringLiteral("dossier impossible à créer: %1").arg(folder));
        // Applies just to a folder created here; one that already exists keeps its permissions.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString path = introSoundFilePath(folder);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return makeError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    // The bytes sit in a temporary file until commit() puts it in place of the target. Returning
    // before that destroys the QSaveFile uncommitted, so the previous sound file stays as it was.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return makeError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return path;
}

} // namespace kelm
