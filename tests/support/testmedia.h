#pragma once

#include "core/result.h"
#include "support/scriptedresponse.h"

#include <QString>
#include <QStringList>

namespace kelm::test {

class LoopbackHttpServer;

// What a generated clip looks like: colour bars with a moving counter and, optionally, a tone.
struct ClipSpec {
    double seconds = 2.0;
    int width = 320;
    int height = 240;
    int fps = 25;
    // "mp4", "ts" or "mkv".
    QString container = QStringLiteral("mp4");
    bool withAudio = true;
    // MP4 only: index at the front, so playback over HTTP can start before the end arrives.
    bool faststart = true;
    // "testsrc2" (moving bars and a counter), "quadrants": red, green, blue and white
    // quarters (top left, top right, bottom left, bottom right), or "solid": the whole picture
    // in `colour`; the last two for checking pixels.
    QString pattern = QStringLiteral("testsrc2");
    // The colour of a "solid" picture, as ffmpeg names it ("red", "0x00FF00").
    QString colour = QStringLiteral("red");
    // MPEG-TS only: a constant rate of the whole stream in kbit/s, padded as broadcast streams
    // are (0: what the encoders give, which for a still picture is a trickle).
    int tsMuxRateKbps = 0;
    // A second audio track (880 Hz). Tracks are tagged: French "Français" first, then
    // English "English".
    bool secondAudio = false;
    // MKV only: a French subtitle track saying "Bonjour" for the whole clip.
    bool withSubtitle = false;
};

struct MediaInfo {
    double durationSeconds = 0;
    // ffprobe's format name, e.g. "mov,mp4,m4a,3gp,3g2,mj2", "mpegts", "matroska,webm".
    QString formatName;
    int width = 0;
    int height = 0;
    bool hasVideo = false;
    bool hasAudio = false;
    QStringList codecs;
};

// Media made by ffmpeg at test time, never committed nor downloaded. Clips are cached per test
// process, so asking twice for the same spec costs one encode. ffmpeg is a declared dependency:
// when it is missing the Result says so, and the test should fail on it, not skip.
class TestMedia {
public:
    static kelm::Result<QString> clip(const ClipSpec &spec = {});
    static kelm::Result<MediaInfo> probe(const QString &path);

    // A live channel: an MPEG-TS clip sent at about its real-time rate, with no length and no
    // ranges, the way an IPTV server streams. Tune it further before serving (e.g. stallAfter).
    static kelm::Result<ScriptedResponse> liveResponse(double seconds = 30.0);
    // The same of a clip of `spec` (its container becomes MPEG-TS).
    static kelm::Result<ScriptedResponse> liveResponse(const ClipSpec &spec);
    // Routes `path` of `server` to liveResponse(seconds) and returns its URL.
    static kelm::Result<QString> serveLive(LoopbackHttpServer &server, const QString &path,
                                           double seconds = 30.0);
    static kelm::Result<QString> serveLive(LoopbackHttpServer &server, const QString &path, const ClipSpec &spec);

    // A VOD HLS rendition of `spec` (MPEG-TS segments of about `segmentSeconds`), routed on
    // `server` under `prefix` ("/hls/a/" gives .../a/index.m3u8 and .../a/seg0.ts...). Returns
    // the playlist URL.
    static kelm::Result<QString> serveHls(LoopbackHttpServer &server, const QString &prefix,
                                          const ClipSpec &spec, double segmentSeconds = 1.0);

    // The ffmpeg and ffprobe programs on the PATH; empty when missing.
    static QString ffmpegProgram();
    static QString ffprobeProgram();
};

} // namespace kelm::test
