// The intro's sound player on the engine layer's audio-only player.
#include "features/intro/introsoundplayer.h"

#include "playback/engine/audioplayer.h"
#include "playback/engine/engineplayer.h"
#include "playback/engine/mediaengine.h"

namespace kelm {

namespace {

// Plays one local file at a time on an engine player it owns. play() replaces that player, and
// state() answers from the values the player last reported.
class EngineIntroSoundPlayer final : public IntroSoundPlayer {
public:
    ~EngineIntroSoundPlayer() override { dispose(); }

    Result<void> play(const QUrl &file, int volume) override
    {
        // Disposal is final: a later play() returns an error and opens nothing.
        if (m_disposed)
            return makeError(QStringLiteral("lecteur du son d'intro déjà libéré"));
        // Checked before release(), so a refused file leaves the current sound playing.
        if (!file.isLocalFile())
            return makeError(QStringLiteral("seul un fichier local est lu: %1").arg(file.toString()));
        // The previous player and its values go first; if opening then fails, state() has nothing
        // old to report.
        release();
        m_engine = playLocalAudio(file, volume);
        if (!m_engine)
            return makeError(QStringLiteral("ouverture impossible: %1").arg(file.toString()));
        // Kept as the engine reports them, so that state() needs no round trip.
        QObject::connect(m_engine.get(), &EnginePlayer::propertyChanged, m_engine.get(),
                         [this](const QString &name, const QVariant &value) { remember(name, value); });
        // Observed after connecting, so that the first reports already reach remember().
        for (const char *name : {"time-pos", "duration", "volume"})
            m_engine->observe(QString::fromLatin1(name));
        return {};
    }

    // Keeps the player and the last values; only release() drops them.
    void stop() override
    {
        if (m_engine)
            m_engine->command({QStringLiteral("stop")});
    }

    void dispose() override
    {
        // A second call finds no player left and changes nothing.
        m_disposed = true;
        release();
    }

    std::optional<State> state() const override
    {
        // Without a reported position there is no state at all, whereas a missing duration or
        // volume counts as 0.
        if (!m_engine || !m_position)
            return std::nullopt;
        return State{*m_position, m_duration.value_or(0), m_volume.value_or(0)};
    }

private:
    void release()
    {
        // The engine ends on an engine thread; nothing waits for it here.
        if (m_engine)
            m_engine->dispose();
        m_engine.reset();
        // Cleared so that the next file does not start with this one's position, duration or
        // volume.
        m_position.reset();
        m_duration.reset();
        m_volume.reset();
    }

    void remember(const QString &name, const QVariant &value)
    {
        // Stays empty for an invalid value, so a position that becomes unavailable makes state()
        // return nothing again.
        std::optional<double> number;
        if (value.isValid())
            number = value.toDouble();
        if (name == QLatin1String("time-pos"))
            m_position = number;
        else if (name == QLatin1String("duration"))
            m_duration = number;
        else if (name == QLatin1String("volume"))
            m_volume = number;
    }

    std::unique_ptr<EnginePlayer> m_engine;
    std::optional<double> m_position;
    std::optional<double> m_duration;
    std::optional<double> m_volume;
    bool m_disposed = false;
};

} // namespace

Result<std::unique_ptr<IntroSoundPlayer>> createEngineIntroSoundPlayer()
{
    // The engine must be initialised before a player exists; its error is passed on to the caller.
    if (Result<void> engine = initMediaEngine(); !engine)
        return engine.error();
    return std::unique_ptr<IntroSoundPlayer>(std::make_unique<EngineIntroSoundPlayer>());
}

} // namespace kelm
