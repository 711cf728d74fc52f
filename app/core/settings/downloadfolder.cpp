/*
 * Chooses the download folder and normalises its path; the Settings overload only looks up the
 * stored value and passes it on.
 */
#include "core/settings/downloadfolder.h"

#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"

#include <QDir>
#include <QStandardPaths>

namespace kelm {

QString downloadFolderFor(const QString &downloadPath)
{
    // cleanPath drops doubled and trailing separators: "/media//films/" becomes "/media/films".
    if (!downloadPath.isEmpty())
        return QDir::cleanPath(downloadPath);
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                           + QStringLiteral("/KELM_Downloads"));
}

QString downloadFolder(const Settings &settings)
{
    return downloadFolderFor(settings.value(SettingsKeys::downloadPath));
}

} // namespace kelm
