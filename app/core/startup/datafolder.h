#pragma once

#include "core/result.h"

#include <QString>

namespace kelm {

// The per-user data folder of every box and of the guide cache:
// the application-data folder named after the company and the product (Linux:
// ~/.local/share/<company>/kelm_pro). Created owner-only (0700), with every missing folder
// above it: boxes hold passwords.
Result<QString> ensureDataFolder();

// Where the data folder is, without creating or touching anything.
QString dataFolderPath();

// Creates `path` and each missing folder above it, each owner-only; existing folders are left
// as they are.
Result<void> makeOwnerOnlyPath(const QString &path);

// Joins a folder and a file name the Windows way ("\", one trailing "\" of the folder cut).
// Kept pure so the Windows form stays testable; nativeJoin gives the form this platform uses.
QString windowsJoin(const QString &folder, const QString &name);
QString nativeJoin(const QString &folder, const QString &name);

} // namespace kelm
