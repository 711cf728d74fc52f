#pragma once

#include "core/result.h"

#include <QString>

namespace kelm {

class Settings;

// Where recordings go: recording_path when it is set, else "IPTV_Recordings" in the user's
// Documents folder.
QString recordingFolderPath(const Settings &settings);
// Where downloads go: download_path when it is set, else "KELM_Downloads" in Documents.
QString downloadFolderPath(const Settings &settings);

// The folder, created with its missing parents; an error when it cannot be made.
Result<QString> ensureFolder(const QString &path);

} // namespace kelm
