#pragma once

#include <QUrl>

#include <memory>

namespace kelm {

class EnginePlayer;

// An engine player with no video for short sounds (the intro): it opens the local file at
// once, by its percent-encoded file URL, and plays it at `volume` (0 to 100). Null when the
// URL names no local file. The caller keeps it as long as the sound may play; disposing or
// destroying it stops the sound and ends the engine off the UI thread.
std::unique_ptr<EnginePlayer> playLocalAudio(const QUrl &file, double volume);

} // namespace kelm
