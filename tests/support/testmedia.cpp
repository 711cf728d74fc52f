/*
 * Generates small test clips with ffmpeg, inspects media with ffprobe and routes the results on a
 * loopback HTTP server. clip() checks a spec, turns it into a file name that doubles as its cache
 * key, and encodes only when that file does not exist yet. The live and HLS paths both start from
 * an MPEG-TS clip obtained this way. One cache folder and one mutex serve the whole process, and
 * the mutex is held while ffmpeg runs, so clip() must not be called with it already locked.
 */
#include "support/testmedia.h"

#include "support/loopbackhttpserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace kelm::test {

namespace {

constexpr int kToolTimeoutMs = 120000;

// The mutex guards both the folder pointer and the files inside. The QTemporaryDir removes the
// folder when it is destroyed, so returned clip paths are good only as long as the cache lives.
struct MediaCache {
    QMutex mutex;
    std::unique_ptr<QTemporaryDir> folder;
};

// Taken before main(), so that a TempDataFolder redirecting TMPDIR during a test cannot make the
// process-wide cache live (and die) inside it.
const QString g_processTempPath = QDir::tempPath();

// A function-local static is built on first use, safely even when several threads arrive together,
// and is destroyed at normal process exit, which removes the cached media.
MediaCache &cache()
{
    static MediaCache instance;
    return instance;
}

// The name is the cache key, so every field that affects the output must appear in it; a new
// ClipSpec field left out would make different specs share one file. The default spec gives
// "clip_2.000s_320x240_25fps_audio_faststart.mp4", while a solid red picture with a 500 kbit/s mux
// rate adds "_solid_red_500kbps" before the extension.
QString fileNameFor(const ClipSpec &spec)
{
    QString extras;
    if (spec.pattern != QLatin1String("testsrc2"))
        extras += QLatin1Char('_') + spec.pattern;
    if (spec.pattern == QLatin1String("solid"))
        extras += QLatin1Char('_') + spec.colour;
    if (spec.tsMuxRateKbps > 0)
        extras += QStringLiteral("_%1kbps").arg(spec.tsMuxRateKbps);
    if (spec.secondAudio)
        extras += QStringLiteral("_2a");
    if (spec.withSubtitle)
        extras += QStringLiteral("_sub");
    return QStringLiteral("clip_%1s_%2x%3_%4fps_%5_%6%7.%8")
        .arg(QString::number(spec.seconds, 'f', 3))
        .arg(spec.width)
        .arg(spec.height)
        .arg(spec.fps)
        .arg(spec.withAudio ? QStringLiteral("audio") : QStringLiteral("mute"))
        .arg(spec.faststart ? QStringLiteral("faststart") : QStringLiteral("tailindex"))
        .arg(extras)
        .arg(spec.container);
}

// Builds the lavfi source description for the picture. The colour and sizes go into the filter
// text unescaped, so clip() has to validate the spec first; a pattern that is neither "quadrants"
// nor "solid" falls through to testsrc2.
QString videoSource(const ClipSpec &spec, const QString &seconds)
{
    // The base picture is red and three boxes cover the other quarters, leaving red at the top
    // left. At 320x240, w is 160 and h is 120, so the boxes start at (160,0), (0,120) and
    // (160,120). Green is written as 0x00FF00 because ffmpeg's named "green" is the darker
    // 0x008000.
    if (spec.pattern == QLatin1String("quadrants")) {
        const int w = spec.width / 2;
        const int h = spec.height / 2;
        return QStringLiteral("color=c=red:s=%1x%2:r=%3:d=%4,"
                              "drawbox=x=%5:y=0:w=%5:h=%6:color=0x00FF00:t=fill,"
                              "drawbox=x=0:y=%6:w=%5:h=%6:color=blue:t=fill,"
                              "drawbox=x=%5:y=%6:w=%5:h=%6:color=white:t=fill")
            .arg(spec.width).arg(spec.height).arg(spec.fps).arg(seconds).arg(w).arg(h);
    }
    if (spec.pattern == QLatin1String("solid"))
        return QStringLiteral("color=c=%1:s=%2x%3:r=%4:d=%5").arg(spec.colour).arg(spec.width).arg(spec.height).arg(spec.fps).arg(seconds);
    return QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4")
        .arg(spec.width).arg(spec.height).arg(spec.fps).arg(seconds);
}

struct ToolRun {
    bool ok = false;
    QByteArray out;
    QString message;
};

// Runs a program to completion and blocks the caller meanwhile. Failure to start, a timeout, a
// crash and a non-zero exit code all come back as ok == false with a message; standard output is
// returned only on success.
ToolRun runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        return {false, {}, QStringLiteral("%1 did not start: %2").arg(program, process.errorString())};
    }
    // Closing standard input gives the tool end-of-file, so one that reads it cannot sit waiting
    // for input.
    process.closeWriteChannel();
    if (!process.waitForFinished(kToolTimeoutMs)) {
        // The second wait lets the killed process end before the QProcess goes out of scope.
        process.kill();
        process.waitForFinished();
        return {false, {}, QStringLiteral("%1 did not finish within %2 s").arg(program).arg(kToolTimeoutMs / 1000)};
    }
    const QByteArray err = process.readAllStandardError();
    // The exit code means something only after a normal exit, so both are tested. The message
    // keeps just the last 2000 bytes of the error output, where the final failure normally
    // appears.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return {false, {}, QStringLiteral("%1 %2 failed (exit %3): %4")
                               .arg(program, arguments.join(QLatin1Char(' ')))
                               .arg(process.exitCode())
                               .arg(QString::fromUtf8(err.right(2000)))};
    }
    return {true, process.readAllStandardOutput(), {}};
}

} // namespace

QString TestMedia::ffmpegProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

QString TestMedia::ffprobeProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
}

// Returns the path of a clip matching the spec, encoding it on the first request. The file belongs
// to the cache and is shared by later callers of the same spec, so a test that wants to alter it
// should work on a copy.
kelm::Result<QString> TestMedia::clip(const ClipSpec &spec)
{
    // The container becomes the file extension and picks the muxer below, where the last branch
    // takes anything other than mp4 and ts to be mkv.
    static const QStringList containers = {QStringLiteral("mp4"), QStringLiteral("ts"), QStringLiteral("mkv")};
    if (!containers.contains(spec.container))
        return kelm::makeError(QStringLiteral("unknown container \"%1\" (mp4, ts or mkv)").arg(spec.container));
    // Sizes must be even because yuv420p stores colour at half resolution in both directions:
    // 320x240 passes, 321x240 does not. The colour is limited to letters and digits because it
    // ends up in both the filter text and the file name, so "0x00FF00" is accepted and
    // "red:s=64x64" is rejected. A second audio track needs the first, which keeps the input
    // numbers used below fixed.
    if (spec.seconds <= 0 || spec.width < 16 || spec.height < 16 || spec.width % 2 || spec.height % 2 || spec.fps <= 0
        || (spec.withSubtitle && spec.container != QLatin1String("mkv")) || (spec.secondAudio && !spec.withAudio)
        || !QStringList{QStringLiteral("testsrc2"), QStringLiteral("quadrants"), QStringLiteral("solid")}.contains(spec.pattern)
        || (spec.pattern == QLatin1String("solid") && !QRegularExpression(QStringLiteral("^[A-Za-z0-9]+$")).match(spec.colour).hasMatch()))
        return kelm::makeError(QStringLiteral("unusable clip spec: %1").arg(fileNameFor(spec)));

    MediaCache &c = cache();
    // One encode at a time: tests of one process share the cache, and a second caller of the same
    // spec must wait for the first rather than encode it again.
    QMutexLocker lock(&c.mutex);
    // The folder is made on first use, and made again if something removed it during the run.
    if (!c.folder || !QFileInfo::exists(c.folder->path())) {
        c.folder = std::make_unique<QTemporaryDir>(QDir(g_processTempPath).filePath(QStringLiteral("kelm-media-XXXXXX")));
        if (!c.folder->isValid())
            return kelm::makeError(QStringLiteral("cannot create a media folder: %1").arg(c.folder->errorString()));
    }
    // Existence alone counts as a hit, because a clip receives this name only after ffmpeg has
    // succeeded. A hit also returns before ffmpeg is looked up.
    const QString target = c.folder->filePath(fileNameFor(spec));
    if (QFileInfo::exists(target))
        return target;

    const QString ffmpeg = ffmpegProgram();
    if (ffmpeg.isEmpty())
        return kelm::makeError(QStringLiteral("ffmpeg not found on the PATH: it is a declared test dependency "
                                              "(scripts/install-deps.sh)"));

    // Uses the same three decimals as the file name, so the encoded length and the cache key
    // agree.
    const QString seconds = QString::number(spec.seconds, 'f', 3);
    QStringList args = {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                        QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                        QStringLiteral("-i"), videoSource(spec, seconds)};
    // Counts the -i inputs so that the subtitle can be mapped by number. Video is input 0, the
    // first audio 1 and the second 2, which puts the subtitle at 1, 2 or 3 depending on the audio
    // tracks present.
    int inputs = 1;
    if (spec.withAudio) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:beep_factor=4:sample_rate=48000:duration=%1").arg(seconds);
        ++inputs;
    }
    if (spec.secondAudio) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=880:sample_rate=48000:duration=%1").arg(seconds);
        ++inputs;
    }
    QString subtitlePath;
    if (spec.withSubtitle) {
        subtitlePath = c.folder->filePath(fileNameFor(spec) + QStringLiteral(".srt"));
        QFile srt(subtitlePath);
        if (!srt.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return kelm::makeError(QStringLiteral("cannot write %1").arg(subtitlePath));
        // The cue ends on a whole second, at least 1: a 0.5 s clip truncates to 0, and the minimum
        // turns that into 00:00:01,000 instead of an empty cue.
        const int whole = int(spec.seconds);
        srt.write(QStringLiteral("1\n00:00:00,000 --> 00:00:%1,000\nBonjour\n\n")
                      .arg(qMax(1, whole), 2, 10, QLatin1Char('0')).toUtf8());
        // Closing writes out the buffered text before ffmpeg opens the file.
        srt.close();
        args << QStringLiteral("-i") << subtitlePath;
    }
    // Streams are mapped explicitly because ffmpeg's default selection takes just one audio stream
    // and would drop the second track. With -map in use, any stream not listed here is left out of
    // the clip.
    args << QStringLiteral("-map") << QStringLiteral("0:v");
    if (spec.withAudio)
        args << QStringLiteral("-map") << QStringLiteral("1:a");
    if (spec.secondAudio)
        args << QStringLiteral("-map") << QStringLiteral("2:a");
    if (spec.withSubtitle)
        args << QStringLiteral("-map") << QStringLiteral("%1:s").arg(inputs)
             << QStringLiteral("-c:s") << QStringLiteral("srt")
             << QStringLiteral("-metadata:s:s:0") << QStringLiteral("language=fre");
    if (spec.secondAudio)
        args << QStringLiteral("-metadata:s:a:0") << QStringLiteral("language=fre")
             << QStringLiteral("-metadata:s:a:0") << QStringLiteral("title=Français")
             << QStringLiteral("-metadata:s:a:1") << QStringLiteral("language=eng")
             << QStringLiteral("-metadata:s:a:1") << QStringLiteral("title=English");
    // A key frame every second keeps seeking tests quick and exact enough.
    args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
         << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
         << QStringLiteral("-g") << QString::number(spec.fps);
    if (spec.withAudio)
        args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("96k");
    // The format is named in every branch because the output path ends in ".part", from which
    // ffmpeg could not infer a muxer.
    if (spec.container == QLatin1String("mp4")) {
        if (spec.faststart)
            args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
        args << QStringLiteral("-f") << QStringLiteral("mp4");
    } else if (spec.container == QLatin1String("ts")) {
        if (spec.tsMuxRateKbps > 0)
            args << QStringLiteral("-muxrate") << QStringLiteral("%1k").arg(spec.tsMuxRateKbps);
        args << QStringLiteral("-f") << QStringLiteral("mpegts");
    } else {
        args << QStringLiteral("-f") << QStringLiteral("matroska");
    }
    // Encode under a temporary name so a failed run never leaves a half file the cache would take.
    const QString partial = target + QStringLiteral(".part");
    // The output goes last, since ffmpeg applies options to the file that follows them.
    args << partial;
    const ToolRun run = runTool(ffmpeg, args);
    if (!run.ok) {
        QFile::remove(partial);
        return kelm::makeError(run.message);
    }
    // QFile::rename does not overwrite an existing file. That suits this step: the target was
    // found absent above, and the lock has been held since.
    if (!QFile::rename(partial, target))
        return kelm::makeError(QStringLiteral("cannot move %1 into place").arg(partial));
    return target;
}

// Runs ffprobe with JSON output and copies out the container, duration and stream facts. Fields
// missing from the JSON become zero or empty.
kelm::Result<MediaInfo> TestMedia::probe(const QString &path)
{
    const QString ffprobe = ffprobeProgram();
    if (ffprobe.isEmpty())
        return kelm::makeError(QStringLiteral("ffprobe not found on the PATH: it comes with ffmpeg, a declared "
                                              "test dependency"));
    const ToolRun run = runTool(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                                          QStringLiteral("json"), QStringLiteral("-show_format"),
                                          QStringLiteral("-show_streams"), path});
    if (!run.ok)
        return kelm::makeError(run.message);
    // Unparsable output gives an empty object rather than an error here, and the empty format name
    // is then caught at the end.
    const QJsonObject root = QJsonDocument::fromJson(run.out).object();
    MediaInfo info;
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    info.formatName = format.value(QStringLiteral("format_name")).toString();
    // ffprobe writes numbers as text here.
    info.durationSeconds = format.value(QStringLiteral("duration")).toString().toDouble();
    for (const QJsonValue &value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
        info.codecs << stream.value(QStringLiteral("codec_name")).toString();
        // Width and height come from the first video stream alone, while codecs gathers the names
        // of all streams in file order.
        if (type == QLatin1String("video") && !info.hasVideo) {
            info.hasVideo = true;
            info.width = stream.value(QStringLiteral("width")).toInt();
            info.height = stream.value(QStringLiteral("height")).toInt();
        } else if (type == QLatin1String("audio")) {
            info.hasAudio = true;
        }
    }
    if (info.formatName.isEmpty())
        return kelm::makeError(QStringLiteral("ffprobe found no media format in %1").arg(path));
    return info;
}

kelm::Result<ScriptedResponse> TestMedia::liveResponse(double seconds)
{
    ClipSpec spec;
    spec.seconds = seconds;
    return liveResponse(spec);
}

// The container is forced to MPEG-TS on a copy, so the caller's spec is untouched. A clip()
// failure is passed on unchanged.
kelm::Result<ScriptedResponse> TestMedia::liveResponse(const ClipSpec &spec)
{
    ClipSpec ts = spec;
    ts.container = QStringLiteral("ts");
    const auto path = clip(ts);
    if (!path)
        return path.error();
    const qint64 size = QFileInfo(path.value()).size();
    // The average rate in bytes per second makes sending the clip take about as long as playing
    // it: 600000 bytes over 30 s gives 20000. The minimum of 1 below keeps a rounded-down rate
    // from becoming zero.
    const auto rate = qint64(double(size) / ts.seconds);
    ScriptedResponse response = ScriptedResponse::file(path.value(), "video/mp2t");
    response.ranges(false).closeDelimited().throttled(qMax<qint64>(1, rate));
    return response;
}

// Cuts the cached MPEG-TS clip into segments without re-encoding, then routes the segments and
// playlist. The cuts can fall only on key frames, which clip() places every second, so a
// segmentSeconds below 1 does not give shorter segments.
kelm::Result<QString> TestMedia::serveHls(LoopbackHttpServer &server, const QString &prefix, const ClipSpec &spec,
                                          double segmentSeconds)
{
    ClipSpec source = spec;
    source.container = QStringLiteral("ts");
    const auto clipPath = clip(source);
    if (!clipPath)
        return clipPath.error();
    const QFileInfo clipInfo(clipPath.value());
    // completeBaseName() drops only the last suffix. baseName() would stop at the first dot and
    // reduce "clip_2.000s_320x240..." to "clip_2", mixing up different clips. The segment length
    // is included because it changes the result too.
    const QString folder = clipInfo.absolutePath() + QStringLiteral("/hls_")
                           + clipInfo.completeBaseName() + QStringLiteral("_") + QString::number(segmentSeconds, 'f', 2);
    const QString playlist = folder + QStringLiteral("/index.m3u8");
    {
        // clip() has already released this mutex; calling it inside this block would deadlock, as
        // QMutex is not recursive by default.
        QMutexLocker lock(&cache().mutex);
        if (!QFileInfo::exists(playlist)) {
            QDir().mkpath(folder);
            const ToolRun run = runTool(ffmpegProgram(),
                                        {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                                         QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), clipPath.value(),
                                         QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("hls"),
                                         QStringLiteral("-hls_time"), QString::number(segmentSeconds),
                                         QStringLiteral("-hls_list_size"), QStringLiteral("0"),
                                         QStringLiteral("-hls_playlist_type"), QStringLiteral("vod"),
                                         QStringLiteral("-hls_segment_filename"), folder + QStringLiteral("/seg%d.ts"),
                                         folder + QStringLiteral("/index.part.m3u8")});
            if (!run.ok)
                return kelm::makeError(run.message);
            // The playlist gets its final name last, so its presence means segmentation finished.
            // Moving it within the same folder leaves it beside its segments.
            if (!QFile::rename(folder + QStringLiteral("/index.part.m3u8"), playlist))
                return kelm::makeError(QStringLiteral("cannot move the HLS playlist into place"));
        }
    }
    // "/hls/a" and "/hls/a/" therefore both give "/hls/a/index.m3u8".
    QString base = prefix;
    if (!base.endsWith(u'/'))
        base += u'/';
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.ts")}, QDir::Files))
        server.serveFile(base + name, folder + u'/' + name, "video/mp2t");
    server.serveFile(base + QStringLiteral("index.m3u8"), playlist, "application/vnd.apple.mpegurl");
    return server.url(base + QStringLiteral("index.m3u8"));
}

kelm::Result<QString> TestMedia::serveLive(LoopbackHttpServer &server, const QString &path, double seconds)
{
    ClipSpec spec;
    spec.seconds = seconds;
    return serveLive(server, path, spec);
}

// Nothing is routed on the server if the clip cannot be made.
kelm::Result<QString> TestMedia::serveLive(LoopbackHttpServer &server, const QString &path, const ClipSpec &spec)
{
    auto response = liveResponse(spec);
    if (!response)
        return response.error();
    server.on(path, std::move(response.value()));
    return server.url(path);
}

} // namespace kelm::test
