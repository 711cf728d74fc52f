#pragma once

#include "core/result.h"
#include "features/intro/introsoundplayer.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <memory>

namespace kelm {

// The intro's sound: rendered anew at every start, written to the intro's sound file and
// played at volume 80 through an audio-only player of the engine layer, which it holds until
// disposed.
class IntroSound {
public:
    // The player factory defaults to the process-wide one (playerFactory()), the folder to
    // introSoundFolder().
    explicit IntroSound(IntroSoundPlayerFactory factory = {}, QString folder = {});
    // Disposes the player.
    ~IntroSound();
    IntroSound(const IntroSound &) = delete;
    IntroSound &operator=(const IntroSound &) = delete;

    // The WAV bytes, rendered on worker threads (the voices side by side, then mixed in
    // their fixed order: the same bytes as a render in one go).
    static QFuture<QByteArray> renderInBackground();

    // Writes the rendered sound and plays it. Never fails to its caller: whatever goes
    // wrong leaves the intro silent, and keeps a player that was made.
    void playIntroSound(const QByteArray &wav);
    // The same steps, telling what went wrong.
    Result<void> tryPlayIntroSound(const QByteArray &wav);

    // Lets go of the player, if one is held; its engine ends away from the UI thread and
    // errors are ignored. Nothing is held afterwards.
    void disposePlayerSafely();

    IntroSoundPlayer *player() const { return m_player.get(); }

    // The player every IntroSound makes unless given its own: the engine layer's audio-only
    // player by default (tests put a fake one here).
    static void setPlayerFactory(IntroSoundPlayerFactory factory);
    static IntroSoundPlayerFactory playerFactory();

private:
    IntroSoundPlayerFactory m_factory;
    QString m_folder;
    std::unique_ptr<IntroSoundPlayer> m_player;
};

} // namespace kelm
