#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QString>

namespace kelm {

// The intro's sound file, rewritten at every start.
inline constexpr char IntroSoundFileName[] = "intro_ultimate.wav";

// Where it goes: on Windows the user's own temporary folder; elsewhere the user's cache
// folder of the app, never the shared /tmp where another user could plant a file first.
QString introSoundFolder();

// The file in that folder: "<folder>/intro_ultimate.wav".
QString introSoundFilePath(const QString &folder);

// Writes the bytes to the file in the folder, creating the folder (owner-only) when it is
// missing. The file is replaced in one step: a reader sees the old file or the new one,
// never half of it. Gives the file's path.
Result<QString> writeIntroSoundFile(const QString &folder, const QByteArray &bytes);

} // namespace kelm
