/*
 * Checks the media helpers that other tests can build on: clips made to a spec, cached, probed and
 * served over HTTP. The tests turn a ClipSpec into a file path through TestMedia::clip, then
 * examine that file directly or compare it with what a loopback server delivers. The clip cache is
 * shared between calls, so the durations and containers chosen in one test matter to the others.
 */
#include "support/loopbackhttpserver.h"
#include "support/tempdatafolder.h"
#include "support/testmedia.h"
#include "support/waitfor.h"

#include "core/http/httpclient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using kelm::test::ClipSpec;
using kelm::test::TestMedia;

namespace {

ClipSpec spec(double seconds, const char *container, bool audio, bool faststart = true, int w = 320, int h = 240)
{
    ClipSpec s;
    s.seconds = seconds;
    s.container = QString::fromLatin1(container);
    s.withAudio = audio;
    s.faststart = faststart;
    s.width = w;
    s.height = h;
    return s;
}

TEST(FixtureMedia, GeneratesClipsThatProbeAsRequested)
{
    // The two mp4 rows differ only in faststart, so both index positions are covered; the mkv row
    // is the one without audio and with a size other than the default.
    const struct {
        ClipSpec spec;
        const char *format;
    } cases[] = {
        {spec(2.0, "mp4", true, true), "mp4"},
        {spec(2.0, "mp4", true, false), "mp4"},
        {spec(1.5, "ts", true), "mpegts"},
        {spec(1.0, "mkv", false, true, 160, 120), "matroska"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.spec.container.toStdString() + (c.spec.faststart ? "" : " tail index"));
        const auto path = TestMedia::clip(c.spec);
        ASSERT_TRUE(path.ok()) << path.errorMessage().toStdString();
        const auto info = TestMedia::probe(path.value());
        ASSERT_TRUE(info.ok()) << info.errorMessage().toStdString();
        // Containers round durations to whole frames and packets, hence the tolerance: the 1.5 s
        // clip passes from 1.35 to 1.65.
        EXPECT_NEAR(info->durationSeconds, c.spec.seconds, 0.15);
        // A substring match because FFmpeg names some formats as a list, such as "matroska,webm".
        EXPECT_THAT(info->formatName.toStdString(), ::testing::HasSubstr(c.format));
        EXPECT_TRUE(info->hasVideo);
        EXPECT_EQ(info->width, c.spec.width);
        EXPECT_EQ(info->height, c.spec.height);
        EXPECT_EQ(info->hasAudio, c.spec.withAudio);

        if (c.spec.container == QLatin1String("mp4")) {
            // Where the index sits decides whether a player can start before the whole file arrived.
            QFile file(path.value());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            const bool indexFirst = bytes.indexOf("moov") < bytes.indexOf("mdat");
            EXPECT_EQ(indexFirst, c.spec.faststart);
        }

        // Taken before the second request, so a clip regenerated under the same path would still
        // show up as a newer modification time.
        const QDateTime made = QFileInfo(path.value()).lastModified();
        const auto again = TestMedia::clip(c.spec);
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(again.value(), path.value()) << "the same spec comes from the cache";
        EXPECT_EQ(QFileInfo(again.value()).lastModified(), made);
    }
}

TEST(FixtureMedia, ExplainsWhyNoClipCanBeMade)
{
    const auto unknown = TestMedia::clip(spec(1.0, "avi", false));
    ASSERT_FALSE(unknown.ok());
    EXPECT_THAT(unknown.errorMessage().toStdString(), ::testing::HasSubstr("avi"));

    // With PATH pointing nowhere the generator cannot be found. The duration of 0.7 must stay
    // unique to this test, since a cached clip could be returned without running it.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    const auto missing = TestMedia::clip(spec(0.7, "ts", false)); // a spec nothing else caches
    // Restored before the assertions, because a failing ASSERT returns at once and would leave
    // later tests in this process without their PATH.
    qputenv("PATH", path);
    ASSERT_FALSE(missing.ok());
    EXPECT_THAT(missing.errorMessage().toStdString(), ::testing::HasSubstr("ffmpeg not found"));
}

TEST(FixtureMedia, CacheLivesOutsideTemporaryDataFolders)
{
    // Declared outside the block so that it outlives the folder, whose destructor has run by the
    // time the file is looked for again.
    QString path;
    {
        kelm::test::TempDataFolder folder;
        const auto clip = TestMedia::clip(spec(0.5, "mkv", false));
        ASSERT_TRUE(clip.ok()) << clip.errorMessage().toStdString();
        path = clip.value();
        EXPECT_FALSE(path.startsWith(folder.root()));
    }
    EXPECT_TRUE(QFileInfo::exists(path));
    const auto again = TestMedia::clip(spec(0.5, "mkv", false));
    ASSERT_TRUE(again.ok()) << again.errorMessage().toStdString();
    EXPECT_EQ(again.value(), path);
}

// A real media client against the server while this thread blocks in a process wait: the index
// of a tail-index MP4 is only reachable by seeking, i.e. with Range requests.
TEST(FixtureMedia, MediaClientSeeksThroughServedFile)
{
    const auto path = TestMedia::clip(spec(2.0, "mp4", true, false));
    ASSERT_TRUE(path.ok()) << path.errorMessage().toStdString();
    kelm::test::LoopbackHttpServer server;
    server.serveFile("/movie/u/p/7.mp4", path.value(), "video/mp4");

    QProcess ffprobe;
    // These options print the bare duration with no section wrapper or key, so the trimmed output
    // parses directly as a number.
    ffprobe.start(TestMedia::ffprobeProgram(), {"-v", "error", "-show_entries", "format=duration", "-of",
                                                "default=nw=1:nk=1", server.url("/movie/u/p/7.mp4")});
    ASSERT_TRUE(ffprobe.waitForFinished(10000));
    EXPECT_EQ(ffprobe.exitCode(), 0) << ffprobe.readAllStandardError().toStdString();
    EXPECT_NEAR(ffprobe.readAllStandardOutput().trimmed().toDouble(), 2.0, 0.15);

    // A request for "bytes=0-" merely reads from the start, so it does not count; a range starting
    // further in, such as "bytes=5000-", does.
    bool seeked = false;
    for (const auto &request : server.requests())
        seeked = seeked || (request.hasHeader("Range") && request.header("Range") != "bytes=0-");
    EXPECT_TRUE(seeked) << "the client should have asked for the index at the end";
}

TEST(FixtureMedia, LiveStreamArrivesAtAboutRealTime)
{
    kelm::test::LoopbackHttpServer server;
    const auto url = TestMedia::serveLive(server, "/live/u/p/1.ts", 1.0);
    ASSERT_TRUE(url.ok()) << url.errorMessage().toStdString();
    // Must describe the same clip that serveLive streams, or the byte comparison below fails.
    QFile file(TestMedia::clip(spec(1.0, "ts", true)).value());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    std::unique_ptr<QNetworkAccessManager> client(kelm::createAppHttpClient());
    // Started after the clip exists, so generating it cannot inflate the measured time.
    QElapsedTimer clock;
    clock.start();
    const auto reply = kelm::test::runTask(kelm::httpGet(client.get(), QUrl(url.value())), 10s);
    const qint64 elapsedMs = clock.elapsed();

    ASSERT_TRUE(reply.ok()) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply->body, file.readAll());
    // A lower bound only: a loaded machine can make it slower, never faster.
    EXPECT_GE(elapsedMs, 800) << "a one-second stream should take about a second";
    EXPECT_EQ(reply->header("Content-Type"), QByteArray("video/mp2t"));
    // A live stream announces neither a length nor range support, so a client cannot treat it as a
    // seekable file.
    EXPECT_TRUE(reply->header("Content-Length").isEmpty());
    EXPECT_TRUE(reply->header("Accept-Ranges").isEmpty());
}

} // namespace
