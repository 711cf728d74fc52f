#pragma once

// The media engine's configuration for the whole application: the options every engine
// player is created with, the properties a video surface sets before it opens a stream,
// and the demuxer buffer sizes. Pure functions of their inputs, so the Windows form stays
// testable on Linux.

#include <QList>
#include <QString>

#include <optional>

namespace kelm {

class Settings;

// One engine option or property, written to the engine as text.
struct EngineSetting {
    QString name;
    QString value;
    friend bool operator==(const EngineSetting &, const EngineSetting &) = default;
};
using EngineSettings = QList<EngineSetting>;

enum class EnginePlatform { Windows, Linux };

constexpr EnginePlatform currentEnginePlatform()
{
#ifdef Q_OS_WIN
    return EnginePlatform::Windows;
#else
    return EnginePlatform::Linux;
#endif
}

// The three settings that shape a video surface, read once when it is created.
struct StreamEngineSettings {
    QString interpolationMode = QStringLiteral("off");
    bool enableHwdec = true;
    QString bufferMode = QStringLiteral("normal");
    friend bool operator==(const StreamEngineSettings &, const StreamEngineSettings &) = default;
};

// Reads interpolation_mode, enable_hwdec and buffer_mode in that order. Absent keys keep
// their default; the first value of another kind stops the reading, so it and the keys
// after it keep their defaults. No settings (a detached surface) or a settingsBox that is not
// open gives the defaults.
StreamEngineSettings readStreamEngineSettings(const Settings *settings);

// stream_timeout in seconds (10 when absent or not an integer).
int readStreamTimeoutSeconds(const Settings *settings);

// Films, episodes and catch-up replays are seekable; live channels are not.
bool isSeekableStream(const QString &url);

inline constexpr qint64 SmallDemuxerBuffer = 67108864;    // 64 MiB
inline constexpr qint64 SeekableDemuxerBuffer = 134217728; // 128 MiB
inline constexpr qint64 LargeDemuxerBuffer = 268435456;    // 256 MiB
inline constexpr qint64 AuxiliaryDemuxerBuffer = 33554432; // 32 MiB: intro sound, device list

qint64 demuxerBufferBytes(bool seekable, const QString &bufferMode);

// Protocols the engine may open. A remote stream never gets "file": a playlist served
// over the network must not make the engine read local files.
QStringList engineProtocols(bool allowLocalFiles);
// The demuxer's own options, with the protocol whitelist in its bracketed form.
QString demuxerLavfOptions(bool allowLocalFiles);

// How the demuxer learns a stream's tracks before playing it. A live channel opens on the
// tracks its container declares ("nostreams"): reading ahead for every track's details costs
// up to a second of a real-time stream on each channel switch, and the decoders learn the
// details from the first packets anyway. A stream that declares no track, an open at a
// position and a stream being recorded (the recorder writes the details into its file) get
// the engine's full reading ("auto").
QString streamInfoProbe(bool live, bool atPosition, bool recording);

// The system's CA bundle for certificate checks of https streams, the first of the usual
// places that `exists` accepts; empty on Windows (the TLS library uses the system store)
// or when none is found.
QString systemCaBundle(EnginePlatform platform, bool (*exists)(const QString &path));

// The User-Agent of every stream the engine opens: the HTTP policy's one for streams.
QString engineUserAgent();
inline const QString EngineTitle = QStringLiteral("KELM PRO");

// Options every engine player of the application is created with, whatever it plays:
// no external downloader, no user scripts or configuration, checked certificates. The
// on-disk stream cache goes to `cacheDir`: without configuration the engine has no folder
// for it and falls back to memory with an error at every opening.
EngineSettings baseEngineOptions(EnginePlatform platform, const QString &caBundle, const QString &cacheDir = {});

// The options a video surface's engine player is created with (after the base ones).
EngineSettings streamCreationOptions(qint64 bufferBytes);

// An audio-only player (the intro sound) or a temporary one (the audio device list).
EngineSettings auxiliaryCreationOptions();

// The properties a video surface sets, in order, once its video output is attached.
EngineSettings streamProperties(const StreamEngineSettings &settings, bool seekable,
                                const std::optional<QString> &audioDevice, EnginePlatform platform);

// What the video output sets when it attaches to the engine player.
EngineSettings videoOutputAttachProperties();

// The hwdec value after the decoder button: from "no" the platform's automatic choice
// (hardwareDecoding), otherwise "no".
QString toggledHwdec(const QString &current, EnginePlatform platform);

// Hardware decoding as the decoder button turns it back on: "auto" on Windows; on Linux the
// automatic choice among the decoders known to work with copy-back, so that a decoder that
// cannot open here is passed over quietly instead of reporting a decoding error.
QString hardwareDecoding(EnginePlatform platform);

// Options added to every engine player of the process after the built-in ones: tests and
// benchmarks pass "ao=null" here. Empty in the application.
void setExtraEngineOptions(EngineSettings options);
EngineSettings extraEngineOptions();

} // namespace kelm
