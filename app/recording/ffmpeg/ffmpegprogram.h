#pragma once

#include <QString>

namespace kelm {

// The ffmpeg program to start: the one shipped next to the running executable when it is
// there, else the bare name, which the system looks up on the PATH.
QString ffmpegProgram();

// The same rule for a given folder of the executable (tests name their own folder).
QString ffmpegProgramIn(const QString &executableFolder);

} // namespace kelm
