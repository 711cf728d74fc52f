#pragma once

#include <QString>

#include <memory>

namespace kelm {

class EnginePlayer;

// An engine player with no video for short sounds (the intro): it opens the local file at
// once and plays it at `volume` (0 to 100). The caller keeps it as long as the sound may
// play; destroying it stops the sound and ends the engine off the UI thread.
std::unique_ptr<EnginePlayer> playLocalAudio(const QString &path, double volume);

} // namespace kelm
