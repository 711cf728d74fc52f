// The intro's sound player on a plain audio-only libmpv handle.
#include "shell/intro/introsoundplayer.h"

#include "playback/engine/mediaengine.h"

#include <QtConcurrent/QtConcurrentRun>

#include <mpv/client.h>

#include <utility>

namespace kelm {

namespace {

Error mpvError(const char *what, int status)
{
    return makeError(QStringLiteral("libmpv: %1 (%2)")
                         .arg(QLatin1String(what), QString::fromUtf8(mpv_error_string(status))));
}

class MpvIntroSoundPlayer final : public IntroSoundPlayer {
public:
    explicit MpvIntroSoundPlayer(mpv_handle *handle) : m_handle(handle) {}
    // Does nothing if dispose was called before, since the handle is then null. The class is
    // final, so the call from the destructor reaches this dispose.
    ~MpvIntroSoundPlayer() override { dispose(); }

    Result<void> play(const QUrl &file, int volume) override
    {
        if (!m_handle)
            return makeError(QStringLiteral("libmpv: lecteur déjà libéré"));
        if (!file.isLocalFile())
            return makeError(QStringLiteral("libmpv: seul un fichier local est lu: %1")
                                 .arg(file.toString()));
        // Kept in a variable because load points into its buffer until mpv_command returns.
        const QByteArray url = file.toString(QUrl::FullyEncoded).toUtf8();
        const char *load[] = {"loadfile", url.constData(), nullptr};
        // A negative status is an error. Success only means that mpv accepted the command; the
        // file itself is opened afterwards.
        if (const int status = mpv_command(m_handle, load); status < 0)
            return mpvError("ouverture impossible", status);
        // MPV_FORMAT_DOUBLE makes mpv read a double through the pointer, so the int must be
        // converted first.
        double level = volume;
        if (const int status = mpv_set_property(m_handle, "volume", MPV_FORMAT_DOUBLE, &level); status < 0)
            return mpvError("volume refusé", status);
        return {};
    }

    void stop() override
    {
        if (!m_handle)
            return;
        const char *stop[] = {"stop", nullptr};
        mpv_command(m_handle, stop);
    }

    QFuture<void> dispose() override
    {
        // Cleared before the teardown starts, so that later calls of play, stop and state see a
        // null handle and a second dispose does not destroy it again.
        mpv_handle *handle = std::exchange(m_handle, nullptr);
        if (!handle)
            return QtFuture::makeReadyFuture();
        // Ending the audio output can block for a while: never on the UI thread.
        return QtConcurrent::run([handle] { mpv_terminate_destroy(handle); });
    }

    std::optional<State> state() const override
    {
        State s;
        // All three values or none: the first property that cannot be read ends the chain and the
        // partly filled state is dropped. Position and duration are unavailable while no file is
        // open.
        if (!m_handle || mpv_get_property(m_handle, "time-pos", MPV_FORMAT_DOUBLE, &s.position) < 0
            || mpv_get_property(m_handle, "duration", MPV_FORMAT_DOUBLE, &s.duration) < 0
            || mpv_get_property(m_handle, "volume", MPV_FORMAT_DOUBLE, &s.volume) < 0)
            return std::nullopt;
        return s;
    }

private:
    mpv_handle *m_handle;
};

} // namespace

Result<std::unique_ptr<IntroSoundPlayer>> createMpvIntroSoundPlayer(const QByteArray &audioOutput)
{
    if (Result<void> engine = initMediaEngine(); !engine)
        return engine.error();
    mpv_handle *handle = mpv_create();
    if (!handle)
        return makeError(QStringLiteral("libmpv: impossible de créer un lecteur"));
    // These are set between mpv_create and mpv_initialize because some, such as config and
    // load-scripts, have an effect only before initialisation. The demuxer limit of 33,554,432
    // bytes is 32 MiB.
    const std::pair<const char *, QByteArray> options[] = {
        {"vid", "no"}, // sound only: no video track, no video output
        {"vo", "null"},
        {"ytdl", "no"},
        {"load-scripts", "no"},
        {"config", "no"},
        {"terminal", "no"},
        {"input-default-bindings", "no"},
        {"msg-level", "all=warn"},
        {"demuxer-max-bytes", "33554432"},
        // Nothing the file names may reach beyond the local file system.
        {"demuxer-lavf-o", "protocol_whitelist=file"},
        // The player stays open, silent, once the sound has ended.
        {"idle", "yes"},
        {"ao", audioOutput},
    };
    for (const auto &[name, value] : options) {
        // Only audioOutput can be empty here; skipping it leaves the ao option unset.
        if (value.isEmpty())
            continue;
        if (const int status = mpv_set_option_string(handle, name, value.constData()); status < 0) {
            // No player owns the handle yet, so each failure from here on has to destroy it before
            // returning. The error text needs only the option's name and the status, not the
            // handle.
            mpv_terminate_destroy(handle);
            return mpvError(name, status);
        }
    }
    if (const int status = mpv_initialize(handle); status < 0) {
        mpv_terminate_destroy(handle);
        return mpvError("initialisation impossible", status);
    }
    // From here the player owns the handle and its destructor releases it. The pointer is
    // converted to the interface type first, so that the Result is built from exactly the type it
    // holds.
    return std::unique_ptr<IntroSoundPlayer>(std::make_unique<MpvIntroSoundPlayer>(handle));
}

} // namespace kelm
