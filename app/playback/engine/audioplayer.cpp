#include "playback/engine/audioplayer.h"

#include "playback/engine/engineplayer.h"

namespace kelm {

std::unique_ptr<EnginePlayer> playLocalAudio(const QString &path, double volume)
{
    auto player = std::make_unique<EnginePlayer>(auxiliaryCreationOptions(), "warn");
    player->loadFile(path, {});
    player->setProperty(QStringLiteral("volume"), QString::number(volume));
    return player;
}

} // namespace kelm
