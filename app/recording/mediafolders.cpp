/*
 * Chooses the folders for recordings and downloads from the settings, with a default under
 * Documents, and creates a folder on demand. Choosing a path does not touch the disk, so callers
 * pass it through ensureFolder before they write.
 */
#include "recording/mediafolders.h"

#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kelm {

namespace {

QString inDocuments(const QString &name)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name);
}

} // namespace

QString recordingFolderPath(const Settings &settings)
{
    // A setting that cannot be read counts as unset, so the default folder is used instead of an
    // error.
    const QString chosen = settings.read(SettingsKeys::recordingPath).valueOr(QString());
    return chosen.isEmpty() ? inDocuments(QStringLiteral("IPTV_Recordings")) : chosen;
}

QString downloadFolderPath(const Settings &settings)
{
    const QString chosen = settings.read(SettingsKeys::downloadPath).valueOr(QString());
    return chosen.isEmpty() ? inDocuments(QStringLiteral("KELM_Downloads")) : chosen;
}

Result<QString> ensureFolder(const QString &path)
{
    if (QFileInfo(path).isDir())
        return path;
    if (!QDir().mkpath(path))
        return makeError(QStringLiteral("Impossible de créer le dossier : ") + QDir::toNativeSeparators(path));
    return path;
}

} // namespace kelm
