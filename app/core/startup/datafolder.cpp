/*
 * Works out where the data folder is, creates it for the owner alone and joins file names to
 * folders. ensureDataFolder asks dataFolderPath for the place, has makeOwnerOnlyPath create what
 * is missing, then sets the permissions of the folder itself.
 */
#include "core/startup/datafolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kelm {

namespace {

constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

} // namespace

QString dataFolderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

Result<void> makeOwnerOnlyPath(const QString &path)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    // The missing folders, from the deepest existing one down to `path`.
    QStringList missing;
    QString existing = absolute;
    // Climbs until something exists: for /a/b/c with only /a present, `missing` ends as /a/b,
    // /a/b/c.
    while (!QFileInfo::exists(existing)) {
        missing.prepend(existing);
        const QString parent = QFileInfo(existing).absolutePath();
        // A root is its own parent; without this stop a root that does not exist would loop
        // forever. The isDir() test below then reports it.
        if (parent == existing)
            break;
        existing = parent;
    }
    if (!QFileInfo(existing).isDir())
        return makeError(QStringLiteral("Impossible de créer le dossier de données: %1 n'est pas un dossier").arg(existing));
    // Parents come first because mkdir makes a single level. When mkdir fails but the folder is
    // there, something else created it meanwhile, and that counts as success.
    for (const QString &folder : missing) {
        // Created owner-only from the start: never readable by others, not even for a moment.
        if (!QDir().mkdir(folder, ownerOnly) && !QFileInfo(folder).isDir())
            return makeError(QStringLiteral("Impossible de créer le dossier de données: %1").arg(folder));
    }
    return {};
}

Result<QString> ensureDataFolder()
{
    const QString path = dataFolderPath();
    if (path.isEmpty())
        return makeError(QStringLiteral("Dossier de données introuvable"));
    if (Result<void> made = makeOwnerOnlyPath(path); !made)
        return made.error();
    // Also narrows a folder that existed before, which makeOwnerOnlyPath leaves untouched.
    QFile::setPermissions(path, ownerOnly);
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
    // For the root "/" the base becomes empty, and the join still gives "/name" with a single
    // slash.
    QString base = folder;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1Char('/') + name;
#endif
}

} // namespace kelm
