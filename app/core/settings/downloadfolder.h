#pragma once

#include <QString>

namespace kelm {

class Settings;

// The folder downloads are written to: `downloadPath` when it is not empty, else
// "KELM_Downloads" in the user's documents folder. Nothing is created here.
QString downloadFolderFor(const QString &downloadPath);
// The same for the stored download_path.
QString downloadFolder(const Settings &settings);

} // namespace kelm
