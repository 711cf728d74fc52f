#include "support/loopbackhttpserver.h"
#include "support/testmedia.h"
#include "support/waitfor.h"

#include "core/http/httpclient.h"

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
        EXPECT_NEAR(info->durationSeconds, c.spec.seconds, 0.15);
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

    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    const auto missing = TestMedia::clip(spec(0.7, "ts", false)); // a spec nothing else caches
    qputenv("PATH", path);
    ASSERT_FALSE(missing.ok());
    EXPECT_THAT(missing.errorMessage().toStdString(), ::testing::HasSubstr("ffmpeg not found"));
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
    ffprobe.start(TestMedia::ffprobeProgram(), {"-v", "error", "-show_entries", "format=duration", "-of",
                                                "default=nw=1:nk=1", server.url("/movie/u/p/7.mp4")});
    ASSERT_TRUE(ffprobe.waitForFinished(10000));
    EXPECT_EQ(ffprobe.exitCode(), 0) << ffprobe.readAllStandardError().toStdString();
    EXPECT_NEAR(ffprobe.readAllStandardOutput().trimmed().toDouble(), 2.0, 0.15);

    bool seeked = false;
    for (const auto &request : server.requests())
        seeked = seeked || (request.hasHeader("Range") && request.header("Range") != "bytes=0-");
    EXPECT_TRUE(seeked) << "the client should have asked for the index at the end";
}

TEST(FixtureMedia, LiveStreamArrivesAtAboutRealTime)
{
    kelm::test::LoopbackHttpServer server;
    const auto url = TestMedia::serveLive(server, "/live/u/p/1.ts", 2.0);
    ASSERT_TRUE(url.ok()) << url.errorMessage().toStdString();
    ClipSpec liveSpec = spec(2.0, "ts", true);
    const qint64 total = QFileInfo(TestMedia::clip(liveSpec).value()).size();

    std::unique_ptr<QNetworkAccessManager> client(kelm::createAppHttpClient());
    std::unique_ptr<QNetworkReply> reply(client->get(QNetworkRequest(QUrl(url.value()))));
    qint64 received = 0;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] { received += reply->readAll().size(); });
    ASSERT_TRUE(kelm::test::waitFor([&] { return received > 0; }, 2s));
    kelm::test::spinFor(400ms);

    // About a fifth of the stream after 0.4 s of 2 s; generous bounds, the point is "not all at once".
    EXPECT_GT(received, total / 20);
    EXPECT_LT(received, total * 3 / 5);
    EXPECT_EQ(reply->rawHeader("Content-Type"), QByteArray("video/mp2t"));
    EXPECT_FALSE(reply->hasRawHeader("Content-Length"));
    EXPECT_FALSE(reply->hasRawHeader("Accept-Ranges"));
    reply->abort();
}

} // namespace
