#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QFuture>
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
    // Releases the engine away from the calling thread; the future ends once it is gone.
    // The player does nothing afterwards. Deleting a player disposes it too, unwaited.
    virtual QFuture<void> dispose() = 0;

    struct State {
        double position = 0; // seconds
        double duration = 0;
        double volume = 0;
    };
    // Playback as the engine reports it; nothing before the file is open.
    virtual std::optional<State> state() const = 0;
};

using IntroSoundPlayerFactory = std::function<Result<std::unique_ptr<IntroSoundPlayer>>()>;

// An audio-only libmpv player for local files only. The audio output is the engine's
// default unless named ("null" in tests).
Result<std::unique_ptr<IntroSoundPlayer>> createMpvIntroSoundPlayer(const QByteArray &audioOutput = {});

} // namespace kelm
