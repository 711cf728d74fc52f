/*
 * Builds the engine's configuration as ordered lists of name and value texts, from creation
 * options to the properties set for a stream. Stored settings are first read into
 * StreamEngineSettings, whose fields then steer the buffer size and the stream properties. Order
 * matters, because entries are applied one after the other and a later one replaces an earlier one
 * of the same name. The only state that changes is the list of extra options, kept behind a mutex.
 */
#include "playback/engine/engineoptions.h"

#include "core/http/httpprofile.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"

#include <QMutex>
#include <QStringList>

namespace kelm {

StreamEngineSettings readStreamEngineSettings(const Settings *settings)
{
    StreamEngineSettings s;
    if (!settings)
        return s;
    // Read strictly, in order: the first value of another kind stops the reading there.
    Result<QString> mode = settings->read(SettingsKeys::interpolationMode.strictly());
    if (!mode)
        return s;
    s.interpolationMode = std::move(mode).value();
    Result<bool> hwdec = settings->read(SettingsKeys::enableHwdec.strictly());
    // With "smooth" stored as the mode and a text stored for hwdec, the result is "smooth", true
    // and "normal", even if the buffer mode is stored as "large".
    if (!hwdec)
        return s;
    s.enableHwdec = *hwdec;
    Result<QString> buffer = settings->read(SettingsKeys::bufferMode.strictly());
    if (buffer)
        s.bufferMode = std::move(buffer).value();
    return s;
}

int readStreamTimeoutSeconds(const Settings *settings)
{
    if (!settings)
        return 10;
    Result<qint64> seconds = settings->read(SettingsKeys::streamTimeout.withDefault(10));
    // The default given to the key covers an absent value; the second 10 covers a read that fails.
    return seconds ? int(*seconds) : 10;
}

bool isSeekableStream(const QString &url)
{
    // The match is case-sensitive and includes both slashes, so "/series/a/b/7.mkv" is seekable
    // while "/movies/7.mkv" is not.
    return url.contains(QLatin1String("/movie/")) || url.contains(QLatin1String("/series/"))
           || url.contains(QLatin1String("/timeshift/"));
}

qint64 demuxerBufferBytes(bool seekable, const QString &bufferMode)
{
    // Seekable streams ignore the buffer mode: "large" gives 256 MiB to a live channel but a film
    // keeps 128 MiB. For live channels, a mode other than "large" gives the small size.
    if (seekable)
        return SeekableDemuxerBuffer;
    return bufferMode == QLatin1String("large") ? LargeDemuxerBuffer : SmallDemuxerBuffer;
}

QStringList engineProtocols(bool allowLocalFiles)
{
    QStringList protocols = {QStringLiteral("udp"), QStringLiteral("rtp"), QStringLiteral("tcp"),
                             QStringLiteral("tls"), QStringLiteral("data")};
    if (allowLocalFiles)
        protocols << QStringLiteral("file");
    protocols << QStringLiteral("http") << QStringLiteral("https") << QStringLiteral("crypto");
    return protocols;
}

QString demuxerLavfOptions(bool allowLocalFiles)
{
    // The whitelist holds commas, which also separate the options of this text; the brackets keep
    // it together as one value. Without local files it reads
    // [udp,rtp,tcp,tls,data,http,https,crypto].
    return QStringLiteral("seg_max_retry=5,strict=experimental,allowed_extensions=ALL,protocol_whitelist=[%1]")
        .arg(engineProtocols(allowLocalFiles).join(u','));
}

QString streamInfoProbe(bool live, bool atPosition, bool recording)
{
    return live && !atPosition && !recording ? QStringLiteral("nostreams") : QStringLiteral("auto");
}

QString systemCaBundle(EnginePlatform platform, bool (*exists)(const QString &path))
{
    if (platform == EnginePlatform::Windows)
        return {};
    static const QStringList places = {
        QStringLiteral("/etc/ssl/certs/ca-certificates.crt"), // Debian, Ubuntu, Arch
        QStringLiteral("/etc/pki/tls/certs/ca-bundle.crt"),   // Fedora, RHEL
        QStringLiteral("/etc/ssl/ca-bundle.pem"),             // openSUSE
        QStringLiteral("/etc/ssl/cert.pem"),                  // Alpine, BSDs
    };
    // The paths are tried in list order through the caller's function, so a test can decide which
    // of them exist without touching the disk.
    for (const QString &place : places)
        if (exists(place))
            return place;
    return {};
}

QString engineUserAgent()
{
    return QString::fromLatin1(httpProfileUserAgent(HttpProfile::Streams));
}

EngineSettings baseEngineOptions(EnginePlatform platform, const QString &caBundle, const QString &cacheDir)
{
    EngineSettings options = {
        {QStringLiteral("ytdl"), QStringLiteral("no")},
        {QStringLiteral("load-scripts"), QStringLiteral("no")},
        {QStringLiteral("config"), QStringLiteral("no")},
        {QStringLiteral("terminal"), QStringLiteral("no")},
        {QStringLiteral("input-default-bindings"), QStringLiteral("no")},
        {QStringLiteral("input-vo-keyboard"), QStringLiteral("no")},
        {QStringLiteral("audio-client-name"), EngineTitle},
        {QStringLiteral("tls-verify"), QStringLiteral("yes")},
    };
    // An empty bundle only leaves this option out; tls-verify stays "yes", so certificates are
    // still checked.
    if (platform == EnginePlatform::Linux && !caBundle.isEmpty())
        options.append({QStringLiteral("tls-ca-file"), caBundle});
    if (!cacheDir.isEmpty())
        options.append({QStringLiteral("cache-dir"), cacheDir});
    return options;
}

EngineSettings streamCreationOptions(qint64 bufferBytes)
{
    // The one figure sets two separate limits, for data read ahead and for data kept behind the
    // playing position: 134217728 means 128 MiB for each, not for both together.
    const QString buffer = QString::number(bufferBytes);
    const QString no = QStringLiteral("no");
    const QString yes = QStringLiteral("yes");
    return {
        {QStringLiteral("idle"), yes},
        {QStringLiteral("pause"), yes},
        {QStringLiteral("keep-open"), yes},
        {QStringLiteral("audio-display"), no},
        {QStringLiteral("network-timeout"), QStringLiteral("5")},
        {QStringLiteral("scale"), QStringLiteral("bilinear")},
        {QStringLiteral("dscale"), QStringLiteral("bilinear")},
        {QStringLiteral("dither"), no},
        {QStringLiteral("cache"), yes},
        {QStringLiteral("cache-on-disk"), yes},
        {QStringLiteral("hr-seek"), yes},
        {QStringLiteral("hr-seek-framedrop"), no},
        {QStringLiteral("correct-downscaling"), no},
        {QStringLiteral("linear-downscaling"), no},
        {QStringLiteral("sigmoid-upscaling"), no},
        {QStringLiteral("hdr-compute-peak"), no},
        {QStringLiteral("subs-fallback"), yes},
        {QStringLiteral("subs-with-matching-audio"), yes},
        {QStringLiteral("osc"), no},
        {QStringLiteral("osd-level"), QStringLiteral("0")},
        {QStringLiteral("title"), EngineTitle},
        {QStringLiteral("demuxer-max-bytes"), buffer},
        {QStringLiteral("demuxer-max-back-bytes"), buffer},
        {QStringLiteral("vo"), QStringLiteral("null")},
        {QStringLiteral("vid"), no},
        // The surface opens each stream with the whitelist that fits it; this is the safe one.
        {QStringLiteral("demuxer-lavf-o"), demuxerLavfOptions(false)},
        {QStringLiteral("sub-ass"), no},
        {QStringLiteral("sub-visibility"), no},
        {QStringLiteral("secondary-sub-visibility"), no},
    };
}

EngineSettings auxiliaryCreationOptions()
{
    // The whitelist here includes "file", because playLocalAudio opens a file URL with these
    // options; without it the demuxer would refuse the sound.
    return {
        {QStringLiteral("vo"), QStringLiteral("null")},
        {QStringLiteral("demuxer-max-bytes"), QString::number(AuxiliaryDemuxerBuffer)},
        {QStringLiteral("demuxer-lavf-o"), demuxerLavfOptions(true)},
    };
}

EngineSettings streamProperties(const StreamEngineSettings &settings, bool seekable,
                                const std::optional<QString> &audioDevice, EnginePlatform platform)
{
    const bool windows = platform == EnginePlatform::Windows;
    const QString no = QStringLiteral("no");
    const QString yes = QStringLiteral("yes");
    // Some of these replace values from streamCreationOptions: network-timeout goes from 5 to 20,
    // keep-open becomes "no" for a live channel, and cache-on-disk and hr-seek become "no" for a
    // seekable stream. They must therefore be set after creation.
    EngineSettings p = {
        {QStringLiteral("user-agent"), engineUserAgent()},
        {QStringLiteral("network-timeout"), QStringLiteral("20")},
        {QStringLiteral("cache"), yes},
        {QStringLiteral("cache-secs"), QStringLiteral("10")},
        {QStringLiteral("cache-pause"), no},
        {QStringLiteral("cache-pause-wait"), QStringLiteral("2")},
        // Direct3D 11 on Windows; here the render API draws through OpenGL.
        {QStringLiteral("gpu-api"), windows ? QStringLiteral("d3d11") : QStringLiteral("opengl")},
    };
    if (settings.enableHwdec) {
        // Decoding on the GPU with copy-back; on Linux whichever known decoder works (VA-API, NVDEC).
        p.append({QStringLiteral("hwdec"), windows ? QStringLiteral("d3d11va-copy") : QStringLiteral("auto-copy-safe")});
        p.append({QStringLiteral("vd-lavc-dr"), no});
    } else {
        p.append({QStringLiteral("hwdec"), no});
    }
    p.append({QStringLiteral("framedrop"), QStringLiteral("vo")});
    if (windows) {
        p.append({QStringLiteral("d3d11-output-format"), QStringLiteral("nv12")});
        p.append({QStringLiteral("d3d11-flip"), no});
    }
    const QString &mode = settings.interpolationMode;
    // The engine interpolates only while video is synchronised to the display, so both properties
    // change together. "smooth" and "max" give the same values; other texts, unknown ones
    // included, select audio sync without interpolation.
    if (mode == QLatin1String("smooth") || mode == QLatin1String("max")) {
        p.append({QStringLiteral("video-sync"), QStringLiteral("display-resample")});
        p.append({QStringLiteral("interpolation"), yes});
        p.append({QStringLiteral("tscale"), QStringLiteral("oversample")});
        p.append({QStringLiteral("video-sync-max-video-change"), QStringLiteral("5")});
    } else {
        p.append({QStringLiteral("video-sync"), QStringLiteral("audio")});
        p.append({QStringLiteral("interpolation"), no});
    }
    p.append({QStringLiteral("audio-buffer"), QStringLiteral("0.5")});
    if (seekable) {
        p.append({QStringLiteral("hr-seek"), no});
        p.append({QStringLiteral("force-seekable"), yes});
        p.append({QStringLiteral("demuxer-readahead-secs"), QStringLiteral("20")});
        p.append({QStringLiteral("demuxer-cache-wait"), no});
        p.append({QStringLiteral("keep-open"), yes});
        p.append({QStringLiteral("cache-on-disk"), no});
    } else {
        p.append({QStringLiteral("demuxer-cache-wait"), no});
        p.append({QStringLiteral("keep-open"), no});
    }
    // Without a chosen device the property is not written at all, which leaves the engine's own
    // selection in place.
    if (audioDevice)
        p.append({QStringLiteral("audio-device"), *audioDevice});
    return p;
}

EngineSettings videoOutputAttachProperties()
{
    // The order counts: the output becomes libmpv before a video track is selected. The other way
    // round, the track would start on the null output set at creation.
    return {{QStringLiteral("vo"), QStringLiteral("libmpv")}, {QStringLiteral("vid"), QStringLiteral("auto")}};
}

QString hardwareDecoding(EnginePlatform platform)
{
    return platform == EnginePlatform::Windows ? QStringLiteral("auto") : QStringLiteral("auto-copy-safe");
}

QString toggledHwdec(const QString &current, EnginePlatform platform)
{
    // Every value except "no" counts as on. On Windows a surface started with "d3d11va-copy" goes
    // to "no" and then to "auto", not back to its first value.
    return current == QLatin1String("no") ? hardwareDecoding(platform) : QStringLiteral("no");
}

namespace {
QMutex extraMutex;
EngineSettings extraOptions;
} // namespace

void setExtraEngineOptions(EngineSettings options)
{
    QMutexLocker lock(&extraMutex);
    // Only players constructed after this call are affected, since each one takes its copy of the
    // list in its constructor.
    extraOptions = std::move(options);
}

EngineSettings extraEngineOptions()
{
    QMutexLocker lock(&extraMutex);
    // The copy is made before the lock is released, so the caller can read it while another thread
    // replaces the list.
    return extraOptions;
}

} // namespace kelm
