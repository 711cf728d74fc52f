#pragma once

#include "core/result.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace kelm {

// What the intro needs of a media player: one local sound file, played once.
class IntroSoundPlayer {
public:
    virtual ~IntroSoundPlayer() = default;

    // Opens the local file, starts playing it at once and sets the volume (0..100).
    virtual Result<void> play(const QUrl &file, int volume) = 0;
    virtual void stop() = 0;
    // Releases the engine; its end happens away from the calling thread. The player does
    // nothing afterwards. Deleting a player disposes it too.
    virtual void dispose() = 0;

    struct State {
        double position = 0; // seconds
        double duration = 0;
        double volume = 0;
    };
    // Playback as the engine reports it; nothing before the file plays or after it stopped.
    virtual std::optional<State> state() const = 0;
};

using IntroSoundPlayerFactory = std::function<Result<std::unique_ptr<IntroSoundPlayer>>()>;

// The intro's player on the engine layer's audio-only player: local files only, the engine
// options of every player of the process (tests add "ao=null" there).
Result<std::unique_ptr<IntroSoundPlayer>> createEngineIntroSoundPlayer();

} // namespace kelm
