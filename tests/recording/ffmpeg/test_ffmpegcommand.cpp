/*
 * Checks the text handed to ffmpeg and the text read back from it, without ever starting ffmpeg.
 * An address first goes through ffmpegSourceFor(), which refuses it or splits it into an input and
 * request options; the recording or download builder then places these around the input. Order
 * matters in the expected lists, because ffmpeg applies an option to the next file named after it.
 * The remaining tests cover file names, the search for the program, and the cutting of output into
 * lines.
 */
#include "recording/ffmpeg/ffmpegcommand.h"
#include "recording/ffmpeg/ffmpegprogram.h"
#include "recording/ffmpeg/ffmpegsource.h"
#include "recording/ffmpeg/linebuffer.h"

#include "support/qtprinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm;

namespace {

// For addresses that must be accepted. A refusal is reported with its reason, and an empty source
// is returned so that the caller fails on its comparisons instead of reading a missing value.
FfmpegSource source(const QString &url)
{
    Result<FfmpegSource> s = ffmpegSourceFor(url);
    EXPECT_TRUE(s.ok()) << url.toStdString() << ": " << (s ? std::string() : s.errorMessage().toStdString());
    return s ? *s : FfmpegSource{};
}

bool hasPair(const QStringList &args, const QString &option, const QString &value)
{
    // Looks at the first occurrence only, and an option in last place has no value: with "-i" at
    // the end, at + 1 equals the size and the answer is false.
    const qsizetype at = args.indexOf(option);
    return at >= 0 && at + 1 < args.size() && args.at(at + 1) == value;
}

} // namespace

TEST(RecordingCommand, TheRecorderCommandLineForAnHttpChannel)
{
    // Options before -i govern reading, those after it govern writing, and the output path closes
    // the list. The analysis and timeout values are in microseconds, so 1000000 is one second and
    // 20000000 is twenty, while the reconnect delay of 30 is in seconds.
    const QStringList args = recordingArguments(source("http://h:8080/live/u/p/7.ts"), "/rec/REC_A_1.mp4", "mp4");
    EXPECT_EQ(args, QStringList({"-y", "-re", "-analyzeduration", "1000000", "-probesize", "1000000", "-reconnect",
                                 "1", "-reconnect_streamed", "1", "-reconnect_delay_max", "30", "-timeout",
                                 "20000000", "-i", "http://h:8080/live/u/p/7.ts", "-c:v", "copy", "-c:a", "aac",
                                 "-movflags", "faststart", "-bsf:a", "aac_adtstoasc", "/rec/REC_A_1.mp4"}));
}

TEST(RecordingCommand, EachRecordingFormatHasItsExtensionAndCodecs)
{
    struct Case {
        QString format, extension;
        bool reencode, indexFirst;
    };
    // Format names are matched with their case: "MKV" gives mkv, but "mkv" is unknown and falls
    // back to mp4, as do the empty text and "WEBM".
    const Case cases[] = {
        {"MP4", "mp4", false, true},  {"MOV", "mov", false, true}, {"MKV", "mkv", false, false},
        {"TS", "ts", false, false},   {"AVI", "avi", true, false}, {"mp4", "mp4", false, true},
        {"mkv", "mp4", false, true},  {"", "mp4", false, true},    {"WEBM", "mp4", false, true},
    };
    for (const Case &c : cases) {
        const QString ext = recordingExtension(c.format);
        EXPECT_EQ(ext, c.extension) << c.format.toStdString();
        // The builder is given the extension, not the setting's text, so the fallback decides the
        // codecs as well.
        const QStringList args = recordingArguments(source("http://h/live/u/p/1.ts"), "/r/x." + ext, ext);
        EXPECT_TRUE(hasPair(args, "-c:v", c.reencode ? "libx264" : "copy")) << c.format.toStdString();
        EXPECT_TRUE(hasPair(args, "-c:a", "aac")) << c.format.toStdString();
        EXPECT_EQ(args.contains("-movflags"), c.indexFirst) << c.format.toStdString();
        // The audio filter goes with the MP4 family: AAC from a transport stream carries ADTS
        // headers, which MP4 and MOV do not store that way.
        EXPECT_EQ(args.contains("-bsf:a"), c.indexFirst) << c.format.toStdString();
        EXPECT_EQ(args.last(), "/r/x." + ext);
    }
}

TEST(RecordingCommand, ReconnectOptionsGoOnlyOnHttpInputs)
{
    struct Case {
        QString url;
        bool reconnect;
        QString input;
    };
    const Case cases[] = {
        {"https://h/live/u/p/1.m3u8", true, "https://h/live/u/p/1.m3u8"},
        {"rtmp://h/live/stream", false, "rtmp://h/live/stream"},
        {"udp://239.0.0.1:1234", false, "udp://239.0.0.1:1234"},
        // Local inputs fail with them; they reach ffmpeg as "file:" paths.
        {"/media/films/a b.ts", false, "file:/media/films/a b.ts"},
        {"file:///media/films/a%20b.ts", false, "file:/media/films/a b.ts"},
    };
    for (const Case &c : cases) {
        const FfmpegSource s = source(c.url);
        EXPECT_EQ(s.input, c.input);
        for (const QStringList &args : {recordingArguments(s, "/r/a.mp4", "mp4"), downloadArguments(s, "/d/a.mp4", "mp4")}) {
            // The same source goes through both builders, and -re marks the recording one. For the
            // https case the recording must have the reconnect options and the download must not;
            // for the others neither may.
            EXPECT_EQ(args.contains("-reconnect"), c.reconnect && args.contains("-re")) << c.url.toStdString();
            EXPECT_EQ(args.contains("-timeout"), c.reconnect && args.contains("-re")) << c.url.toStdString();
            EXPECT_TRUE(hasPair(args, "-i", c.input));
        }
    }
}

TEST(RecordingCommand, TheDownloadCommandLine)
{
    const FfmpegSource s = source("http://h/movie/u/p/9.mkv");
    // "-progress pipe:1" writes key=value lines to standard output for the queue to read, and
    // -nostats keeps the usual status line out of the error output.
    EXPECT_EQ(downloadArguments(s, "/d/DL_F_1.mp4", "mp4"),
              QStringList({"-y", "-i", "http://h/movie/u/p/9.mkv", "-c:v", "copy", "-c:a", "aac", "-movflags",
                           "faststart", "-bsf:a", "aac_adtstoasc", "-progress", "pipe:1", "-nostats", "/d/DL_F_1.mp4"}));
    // Only mp4 puts its index first; a download reads at full speed and never reconnects.
    for (const QString fmt : {"mkv", "mov", "ts"}) {
        // "mov" differs here from a recording, which does put the index of a MOV first.
        const QStringList args = downloadArguments(s, "/d/DL_F_1." + fmt, fmt);
        EXPECT_FALSE(args.contains("-movflags")) << fmt.toStdString();
        EXPECT_FALSE(args.contains("-bsf:a")) << fmt.toStdString();
        EXPECT_FALSE(args.contains("-re"));
        EXPECT_FALSE(args.contains("-reconnect"));
    }
}

TEST(RecordingCommand, HeadersOfTheUrlSuffixBecomeRequestOptions)
{
    // The part after "|" is split at "&" and its values are percent-decoded, so VLC%2F3 becomes
    // VLC/3. Origin has no ffmpeg option of its own and goes into -headers as a raw line, which
    // needs its closing CR LF.
    const FfmpegSource s = source("http://h/live/u/p/1.ts|User-Agent=VLC%2F3&Referer=http://site/&Origin=http://o");
    EXPECT_EQ(s.input, "http://h/live/u/p/1.ts");
    EXPECT_EQ(s.requestOptions, QStringList({"-user_agent", "VLC/3", "-referer", "http://site/", "-headers",
                                             "Origin: http://o\r\n"}));
    const QStringList args = recordingArguments(s, "/r/a.ts", "ts");
    // Placed after -i, these options would no longer apply to the request for the input.
    EXPECT_LT(args.indexOf("-user_agent"), args.indexOf("-i"));
    EXPECT_TRUE(source("http://h/live/u/p/1.ts").requestOptions.isEmpty());
}

TEST(RecordingCommand, AddressesFfmpegMustNotBeGivenAreRefused)
{
    // Leading spaces must not hide a dash. Protocols that wrap or join other inputs are refused
    // even around an ordinary http address, and so is anything that is neither a full address nor
    // an absolute path.
    const QString refusedUrls[] = {
        "",
        "-i /etc/passwd",
        "  -filter_complex x",
        "concat:/etc/passwd|/etc/hosts",
        "subfile,,start,0,end,100,,:/etc/passwd",
        "pipe:0",
        "fd:3",
        "data:text/plain;base64,AAAA",
        "cache:http://h/a.ts",
        "relative/film.mkv",
        "http:relative-without-slashes",
    };
    for (const QString &url : refusedUrls) {
        const Result<FfmpegSource> s = ffmpegSourceFor(url);
        EXPECT_FALSE(s.ok()) << url.toStdString();
        if (!s)
            EXPECT_FALSE(s.errorMessage().isEmpty());
    }
    // The error names the address without the account's secrets.
    const Result<FfmpegSource> hidden = ffmpegSourceFor("concat:http://h/live/bob/s3cret/1.ts|http://h/x.ts");
    ASSERT_FALSE(hidden.ok());
    EXPECT_FALSE(hidden.errorMessage().contains("s3cret")) << hidden.errorMessage().toStdString();
    EXPECT_FALSE(hidden.errorMessage().contains("bob")) << hidden.errorMessage().toStdString();
}

TEST(RecordingCommand, FileNamesDropTheNineCharactersAndCarryTheLocalStamp)
{
    // The nine characters are removed, not replaced, and the outer spaces are trimmed afterwards.
    // A name made only of them becomes empty, while accents and inner spaces stay.
    const struct {
        QString name, clean;
    } names[] = {
        {"TF1 HD", "TF1 HD"},
        {R"(  <A>:"B"/C\D|E?F*  )", "ABCDEF"},
        {R"( <>:"/\|?* )", ""},
        {"Été à Paris", "Été à Paris"},
    };
    for (const auto &n : names)
        EXPECT_EQ(cleanMediaName(n.name), n.clean) << n.name.toStdString();

    // TZ is UTC in the tests: local time is the instant itself.
    const QDateTime at(QDate(2024, 1, 1), QTime(12, 34, 56), Qt::UTC);
    EXPECT_EQ(fileStamp(at), "20240101_123456");
    // An empty clean name still gives a usable file: REC_, nothing, then _ and the stamp, hence
    // the two underscores. The next check shows that a slash at the end of the folder is not
    // doubled.
    EXPECT_EQ(mediaFilePath("/rec", "REC_", R"( <>:"/\|?* )", at, "mp4"), "/rec/REC__20240101_123456.mp4");
    EXPECT_EQ(mediaFilePath("/dl/", "DL_", "Film: 2", at, "mkv"), "/dl/DL_Film 2_20240101_123456.mkv");
}

TEST(FfmpegProgram, TheOneNextToTheExecutableWinsOverThePath)
{
    QTemporaryDir folder;
    // The bare name leaves the search to the PATH, which is also the answer for a folder that does
    // not exist.
    EXPECT_EQ(ffmpegProgramIn(folder.path()), "ffmpeg");
    EXPECT_EQ(ffmpegProgramIn(folder.filePath("missing")), "ffmpeg");
    QFile program(folder.filePath("ffmpeg"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\n");
    program.close();
    EXPECT_EQ(ffmpegProgramIn(folder.path()), "ffmpeg") << "not executable: not a program";
    // The execute right is added to the existing ones, so only this changes between the two
    // answers.
    program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    // The canonical path is compared because the temporary folder may itself be reached through a
    // link.
    EXPECT_EQ(ffmpegProgramIn(folder.path()), QFileInfo(program).canonicalFilePath());
}

TEST(LineBuffer, APieceWithoutItsLineEndWaitsForTheRest)
{
    LineBuffer buffer;
    EXPECT_TRUE(buffer.append("out_time").isEmpty());
    EXPECT_TRUE(buffer.append("_ms=12").isEmpty());
    // The three pieces join into "out_time_ms=125", and "progress=con" is kept for the next call.
    EXPECT_EQ(buffer.append("5\nprogress=con"), QList<QByteArray>({"out_time_ms=125"}));
    // CR LF counts as one line end, and a lone CR ends a line as well, as in the status line
    // ffmpeg keeps rewriting.
    EXPECT_EQ(buffer.append("tinue\r\nframe=1\rframe=2\r"), QList<QByteArray>({"progress=continue", "frame=1", "frame=2"}));
    // The first LF directly follows the CR that ended the previous piece, and the second makes an
    // empty line. Neither yields a line, and "last" waits for its end.
    EXPECT_EQ(buffer.append("\n\nlast"), QList<QByteArray>());
    // The rest is handed over once; a second flush has nothing left to give.
    EXPECT_EQ(buffer.flush(), QList<QByteArray>({"last"}));
    EXPECT_TRUE(buffer.flush().isEmpty());
}
