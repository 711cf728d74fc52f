/*
 * Starts a local sound on an auxiliary engine player. The load and the volume wait in call order
 * until its core is ready, so the caller isn't blocked.
 */
#include "playback/engine/audioplayer.h"

#include "playback/engine/engineplayer.h"

namespace kelm {

std::unique_ptr<EnginePlayer> playLocalAudio(const QUrl &file, double volume)
{
    if (!file.isLocalFile())
        return nullptr;
    auto player = std::make_unique<EnginePlayer>(auxiliaryCreationOptions(), "warn");
    player->loadFile(file.toString(QUrl::FullyEncoded), {});
    player->setProperty(QStringLiteral("volume"), QString::number(volume));
    return player;
}

} // namespace kelm
