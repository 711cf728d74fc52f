// What the video surface does when streams misbehave, or when what it is asked to open is
// not what it seems: live reconnects, per-stream headers, secrets in logs, local files
// named awkwardly, remote playlists pointing at local files, the engine recorder, TLS.

#include "playbacktestsupport.h"

#include "support/testmedia.h"
#include "support/waitfor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// A live channel whose first answer misbehaves and whose later answers are `later`.
struct FlakyChannel {
    // The state is held by shared pointers because the handler outlives this object: the tests
    // declare the channel after the server, so the channel is destroyed first while the server
    // still holds the handler.
    std::shared_ptr<std::atomic<int>> served = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<QMutex> mutex = std::make_shared<QMutex>();
    // Arrival time of each request in milliseconds since handler() was called, guarded by the
    // mutex.
    std::shared_ptr<std::vector<qint64>> atMs = std::make_shared<std::vector<qint64>>();
    std::shared_ptr<QElapsedTimer> clock = std::make_shared<QElapsedTimer>();

    // Call it once per channel: a second call would restart the clock that the recorded times
    // refer to, while the request counter would not go back to the first answer.
    RequestHandler handler(ScriptedResponse first, ScriptedResponse later)
    {
        clock->start();
        // The named captures copy the pointers themselves. Using the members directly would
        // capture `this`, which dangles once the channel is gone.
        return [=, served = served, mutex = mutex, atMs = atMs, clock = clock](const RecordedRequest &) {
            {
                QMutexLocker lock(mutex.get());
                atMs->push_back(clock->elapsed());
            }
            // fetch_add returns the count before the increment, so exactly one request gets
            // `first`, even when two arrive together.
            return served->fetch_add(1) == 0 ? first : later;
        };
    }
    std::vector<qint64> times() const
    {
        // Copies under the lock, so a test can read the times while requests are still coming in.
        QMutexLocker lock(mutex.get());
        return *atMs;
    }
};

// Bytes of the 20-second live clip that make about `seconds` of it.
qint64 liveBytesFor(double seconds)
{
    // These settings have to match the clip behind TestMedia::liveResponse(20), or the byte counts
    // would refer to another file.
    ClipSpec spec;
    spec.seconds = 20;
    spec.container = "ts";
    const auto path = TestMedia::clip(spec);
    // A linear share of the file size: 3 seconds are 3/20, or 15 %, of the bytes. The bit rate
    // varies, hence "about". Without a clip the result is 0, so callers check first that the live
    // response could be made.
    return path ? qint64(QFileInfo(path.value()).size() * seconds / 20) : 0;
}

} // namespace

TEST(StreamViewReconnect, AStalledLiveChannelIsReopenedAndPlaysOnWithoutAFailure)
{
    LoopbackHttpServer server;
    auto live = TestMedia::liveResponse(20);
    ASSERT_TRUE(live.ok()) << live.errorMessage().toStdString();
    ScriptedResponse stalling = live.value();
    // The connection stays open but falls silent after about three seconds of media, so the
    // surface gets no error or end and must notice the silence itself.
    stalling.stallAfter(liveBytesFor(3));
    FlakyChannel channel;
    server.on("/live/u/p/1.ts", channel.handler(stalling, live.value()));

    // The second argument is the start time-out in seconds.
    HeadlessSurface surface(server.url("/live/u/p/1.ts"), 6);
    surface.start();
    // Being past one second means the stream counts as started, so a later entry in timeoutsAtMs
    // would come from a failed reconnect and not from the start time-out.
    ASSERT_TRUE(surface.playsPast(1.2));
    ASSERT_TRUE(server.waitForRequests(2, 20s, "/live/u/p/1.ts")) << "the stall is noticed and the channel reopened";
    // The reopened channel plays again.
    const size_t reportsBefore = surface.record.positions.size();
    ASSERT_TRUE(waitFor([&] { return surface.record.positions.size() > reportsBefore + 20; }, 10s));
    // Playing again is not enough: the surface must also leave its reconnecting state.
    ASSERT_TRUE(waitFor([&] { return !surface.view->isReconnecting(); }, 5s));
    EXPECT_TRUE(surface.record.timeoutsAtMs.empty());
    EXPECT_TRUE(surface.record.errors.isEmpty()) << surface.record.errors.join(" | ").toStdString();
    EXPECT_TRUE(everyRequestCarries(server, "User-Agent", StreamUserAgent));
}

TEST(StreamViewReconnect, AChannelThatCannotBeReopenedFailsOnceAfterAFewSpacedTries)
{
    LoopbackHttpServer server;
    auto live = TestMedia::liveResponse(20);
    ASSERT_TRUE(live.ok());
    ScriptedResponse dropping = live.value();
    // Unlike the stall above, the connection is torn down here, and each later request is answered
    // with 404, so no try can succeed.
    dropping.resetAfter(liveBytesFor(3));
    FlakyChannel channel;
    server.on("/live/u/p/2.ts", channel.handler(dropping, ScriptedResponse::withStatus(404)));

    HeadlessSurface surface(server.url("/live/u/p/2.ts"), 6);
    surface.start();
    ASSERT_TRUE(surface.playsPast(1.2));
    // Giving up is reported through the same signal as the start time-out, not through the error
    // signal.
    ASSERT_TRUE(waitFor([&] { return !surface.record.timeoutsAtMs.empty(); }, 30s));
    // Leaves time for a fourth try or a second report, which the checks below would then catch.
    spinFor(1500ms);

    const std::vector<qint64> times = channel.times();
    ASSERT_EQ(times.size(), 4u) << "the first open and three tries";
    // Starts at 2 because the gap between the first open and the first try also contains the
    // playback before the reset. The two gaps checked are those between the three tries; 950
    // instead of 1000 leaves room for timer inaccuracy.
    for (size_t i = 2; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], 950) << "at most one request a second";
    EXPECT_EQ(surface.record.timeoutsAtMs.size(), 1u);
    EXPECT_TRUE(surface.record.errors.isEmpty()) << "the tries' own failures are not reported: "
                                                 << surface.record.errors.join(" | ").toStdString();
}

// The rows differ in address and in how the first answer ends. A live address alone does not lead
// to a reopen: the stream must also have ended before the duration it declares.
TEST(StreamViewReconnect, OnlyAnEarlyEndOfALiveStreamIsReopened)
{
    const auto film = [] {
        ClipSpec s;
        s.seconds = 4;
        return TestMedia::clip(s);
    }();
    ASSERT_TRUE(film.ok());
    auto live = TestMedia::liveResponse(20);
    ASSERT_TRUE(live.ok());
    ScriptedResponse cut = live.value();
    // Cut once playback is well under way, as a dropped connection does.
    cut.closeAfter(liveBytesFor(6));

    struct Case {
        const char *name;
        QString path;
        ScriptedResponse first;
        // Whether a second request is expected for the path.
        bool reopened;
    } cases[] = {
        // A live channel whose connection simply ends: reopened.
        {"live cut short", "/live/u/p/3.ts", cut, true},
        // A whole file under a live-looking address ends where its duration says: not reopened.
        {"file played to its end", "/live/u/p/4.mp4", ScriptedResponse::file(film.value(), "video/mp4"), false},
        // A film ends: never reopened.
        {"film", "/movie/u/p/5.mp4", ScriptedResponse::file(film.value(), "video/mp4"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server;
        FlakyChannel channel;
        // The later answer is playable in each row, so an unwanted reopen would succeed quietly;
        // the request count is what gives it away.
        server.on(c.path, channel.handler(c.first, live.value()));
        HeadlessSurface surface(server.url(c.path), 6);
        surface.start();
        ASSERT_TRUE(surface.playsPast(1.2));
        if (c.reopened) {
            EXPECT_TRUE(server.waitForRequests(2, 20s, c.path));
        } else {
            // The film lasts 4 seconds. From 2.5 the wait below runs another 2.5 seconds, well
            // past its end, so a reopen would have had time to show.
            ASSERT_TRUE(waitFor([&] { return surface.record.lastPosition() > 2.5; }, 10s));
            spinFor(2500ms);
            EXPECT_EQ(server.requestCount(c.path), 1);
        }
        EXPECT_TRUE(surface.record.timeoutsAtMs.empty());
    }
}

TEST(StreamViewReconnect, AFileThatStallsUnderALiveAddressCarriesOnWhereItStopped)
{
    ClipSpec spec;
    spec.seconds = 12;
    const auto film = TestMedia::clip(spec);
    ASSERT_TRUE(film.ok());
    const qint64 size = QFileInfo(film.value()).size();
    // Served slowly enough that playback catches up with it, then stalled for good.
    ScriptedResponse cut = ScriptedResponse::file(film.value(), "video/mp4");
    // size / 12 bytes a second delivers the 12-second film at about playing speed, so little is
    // buffered ahead. The stall at 4/10 of the bytes falls near 4.8 seconds, well after the start
    // and well before the end.
    cut.ranges(false).throttled(size / 12).stallAfter(size * 4 / 10);
    LoopbackHttpServer server;
    FlakyChannel channel;
    // This address has no "/live/" in it and is still reopened after a stall, while the "/movie/"
    // address above is left alone at its end.
    server.on("/vod/film.mp4", channel.handler(cut, ScriptedResponse::file(film.value(), "video/mp4")));

    HeadlessSurface surface(server.url("/vod/film.mp4"), 6);
    surface.start();
    ASSERT_TRUE(surface.playsPast(2.0));
    ASSERT_TRUE(server.waitForRequests(2, 30s, "/vod/film.mp4"));
    // Read once the reopening request has arrived, when playback has used up what it had.
    const double stoppedAt = surface.record.lastPosition();
    const size_t before = surface.record.positions.size();
    ASSERT_TRUE(waitFor([&] { return surface.record.positions.size() > before + 10; }, 15s));
    // Resuming may land a little before the stop, so 1.5 seconds back are allowed: after a stop at
    // 4.5 each new position must exceed 3.0. A restart from 0 would fail at once.
    for (size_t i = before; i < surface.record.positions.size(); ++i)
        EXPECT_GT(surface.record.positions[i], stoppedAt - 1.5) << "not back to the start";
    EXPECT_TRUE(surface.record.timeoutsAtMs.empty());
}

// The headers may come from the URL suffix, from the setters or from both, and all three rows must
// lead to the same requests. HLS is used because the engine opens each segment by itself, so
// headers set for the playlist alone would show up as missing.
TEST(StreamViewHeaders, PerStreamHeadersGoWithEveryRequestAndNeverIntoTheLog)
{
    LoopbackHttpServer server;
    ClipSpec spec;
    spec.seconds = 6;
    const auto hls = TestMedia::serveHls(server, "/live/john/s3cret/", spec, 1.0);
    ASSERT_TRUE(hls.ok()) << hls.errorMessage().toStdString();

    struct Case {
        const char *name;
        QString url;
        QString userAgentInput;
        QString referrerInput;
    } cases[] = {
        {"url suffix", hls.value() + "|User-Agent=Box%20Agent/2.1&Referer=http://portal.example/page", {}, {}},
        {"playlist entry", hls.value(), "Box Agent/2.1", "http://portal.example/page"},
        {"suffix wins", hls.value() + "|User-Agent=Box%20Agent/2.1&Referer=http://portal.example/page",
         "Other Agent", "http://elsewhere.example/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The server is shared by the rows, so its record is emptied to keep one row's requests
        // from counting for the next.
        server.clearRequests();
        LogCapture log;
        {
            // The inner scope destroys the surface before the log is searched, so lines written
            // during its teardown are searched too.
            HeadlessSurface surface(c.url);
            surface.view->setHttpUserAgent(c.userAgentInput);
            surface.view->setHttpReferrer(c.referrerInput);
            surface.start();
            ASSERT_TRUE(surface.playsPast(2.5));
        }
        // Playing past 2.5 seconds of one-second segments takes the playlist and several segments.
        // The minimum keeps the header checks from passing on a nearly empty record.
        EXPECT_GE(server.requestCount(), 3);
        EXPECT_TRUE(everyRequestCarries(server, "User-Agent", "Box Agent/2.1"));
        EXPECT_TRUE(everyRequestCarries(server, "Referer", "http://portal.example/page"));
        // An empty capture would make the searches below pass without proving anything.
        EXPECT_FALSE(log.lines().isEmpty());
        // The agent is looked for both decoded and as the suffix writes it, since either form
        // could reach a log line.
        for (const QString &secret : {QStringLiteral("Box Agent"), QStringLiteral("Box%20Agent"),
                                      QStringLiteral("portal.example"), QStringLiteral("s3cret")})
            EXPECT_FALSE(log.contains(secret)) << secret.toStdString() << " in " << log.lines().join("\n").toStdString();
    }
}

TEST(StreamViewHeaders, FurtherSuffixHeadersGoWithTheStreamCommasIncluded)
{
    LoopbackHttpServer server;
    ClipSpec spec;
    spec.seconds = 4;
    const auto clip = TestMedia::clip(spec);
    ASSERT_TRUE(clip.ok());
    server.on("/movie/u/p/h.mp4", ScriptedResponse::file(clip.value(), "video/mp4"));
    // "a%2C%20b" must arrive as the single value "a, b". The engine takes further headers as a
    // comma-separated list, so a comma passed on bare would split one header into two.
    HeadlessSurface surface(server.url("/movie/u/p/h.mp4") + "|Origin=http://portal.example&X-Token=a%2C%20b&User-Agent=UA%2C%20with%20comma");
    surface.start();
    ASSERT_TRUE(surface.playsPast(0.5));
    EXPECT_TRUE(everyRequestCarries(server, "Origin", "http://portal.example"));
    EXPECT_TRUE(everyRequestCarries(server, "X-Token", "a, b"));
    EXPECT_TRUE(everyRequestCarries(server, "User-Agent", "UA, with comma"));
}

TEST(StreamViewHeaders, EndingOneSurfaceDoesNotSendTheOthersEngineLinesToStandardError)
{
    // libmpv hands FFmpeg's own lines (full segment URLs among them) to one engine core; when
    // that core ended while another played, they went to the standard error output.
    LoopbackHttpServer server;
    ClipSpec spec;
    spec.seconds = 8;
    const auto first = TestMedia::serveHls(server, "/live/john/s3cret/", spec, 1.0);
    const auto second = TestMedia::serveHls(server, "/live/mary/t0psecret/", spec, 1.0);
    ASSERT_TRUE(first.ok() && second.ok());
    LogCapture log;
    // Held by pointer so that it can be ended in the middle of the test while the other surface
    // plays on. It has to start first, because the case is about the earlier core ending.
    auto earlier = std::make_unique<HeadlessSurface>(first.value());
    earlier->start();
    ASSERT_TRUE(earlier->playsPast(0.5));
    HeadlessSurface later(first.value());
    later.start();
    ASSERT_TRUE(later.playsPast(0.5));
    earlier.reset();
    // The engine ends in the background after the surface is gone, so the new stream is opened
    // only after a pause.
    spinFor(500ms);
    // A new address makes the engine open fresh segments, and so write lines that hold their URLs,
    // after the first core has ended.
    later.view->setUrl(second.value());
    ASSERT_TRUE(server.waitForRequests(3, 10s, QString()));
    // By the time this segment is requested the second stream is well under way. The short wait
    // after it lets late log lines arrive.
    ASSERT_TRUE(waitFor([&] { return server.requestCount("/live/mary/t0psecret/seg2.ts") > 0; }, 10s));
    spinFor(300ms);
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains("s3cret") || line.contains("t0psecret")) << line.toStdString();
}

TEST(StreamViewHeaders, ErrorsQuoteNoPasswords)
{
    LoopbackHttpServer server;
    server.onPrefix("/", ScriptedResponse::withStatus(404));
    LogCapture log;
    // Puts a password in each of the three places a URL can hold one: the user info, the path and
    // the query.
    HeadlessSurface surface(server.url("/live/john/s3cret/9.ts?password=hunter2").replace("http://", "http://john:pw123@"));
    surface.start();
    ASSERT_TRUE(waitFor([&] { return !surface.record.errors.isEmpty(); }, 10s));
    // Error texts are searched together with the log, since they leave the surface by another way.
    const QString everything = log.lines().join('\n') + surface.record.errors.join('\n');
    // The masked address must be there, which shows that the URL was really quoted; otherwise the
    // searches below could pass on silence.
    EXPECT_TRUE(everything.contains("/live/***/***/9.ts")) << everything.toStdString();
    for (const char *secret : {"s3cret", "hunter2", "pw123"})
        EXPECT_FALSE(everything.contains(secret)) << secret;
}

TEST(StreamViewLocal, LocalFilesWithAwkwardNamesPlayWhateverFormTheirUrlTakes)
{
    ClipSpec spec;
    spec.seconds = 4;
    const auto clip = TestMedia::clip(spec);
    ASSERT_TRUE(clip.ok());
    QTemporaryDir folder;
    // Percent sign, "#", space, accent and brackets each mean something else, or need encoding,
    // inside a URL.
    const QString path = folder.filePath(QStringLiteral("Films/100% Pur #2 été [VF].mp4"));
    // QFile::copy does not create missing folders, so "Films" has to exist first.
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(QFile::copy(clip.value(), path));

    // In the first form the path is joined on unencoded, so its "%" and "#" are part of the name.
    // In the second they are escapes to decode. The third is no URL at all.
    const QString cases[] = {
        QStringLiteral("file://") + path, // as the local scan writes it
        QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded), // as playlists write it
        path,
    };
    for (const QString &url : cases) {
        SCOPED_TRACE(url.toStdString());
        HeadlessSurface surface(url);
        surface.start();
        EXPECT_TRUE(surface.playsPast(0.8));
    }
}

TEST(StreamViewLocal, ARemotePlaylistCannotMakeTheEngineReadLocalFiles)
{
    ClipSpec spec;
    spec.seconds = 4;
    spec.container = "ts";
    const auto clip = TestMedia::clip(spec);
    ASSERT_TRUE(clip.ok());
    // A complete playlist whose single segment is a file: URL. The same bytes are used from disk
    // and from the server, so that where the playlist came from is the one difference between the
    // two halves.
    const QByteArray playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:4\n#EXT-X-PLAYLIST-TYPE:VOD\n"
                                "#EXTINF:4.0,\n" + QUrl::fromLocalFile(clip.value()).toEncoded() + "\n#EXT-X-ENDLIST\n";
    QTemporaryDir folder;
    const QString localPlaylist = folder.filePath("local.m3u8");
    {
        // The scope closes the file, so its content is written out before the engine reads it.
        QFile f(localPlaylist);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(playlist);
    }
    LoopbackHttpServer server;
    server.on("/live/u/p/evil.m3u8", ScriptedResponse::text(playlist, 200, "application/vnd.apple.mpegurl"));

    // The same playlist read from disk plays its local segment...
    HeadlessSurface local(localPlaylist);
    local.start();
    EXPECT_TRUE(local.playsPast(1.0));
    // ...but served over the network it does not get to open it.
    HeadlessSurface remote(server.url("/live/u/p/evil.m3u8"), 30);
    remote.start();
    // Makes sure the playlist was really asked for, so that the missing playback is not just a
    // surface that did nothing.
    ASSERT_TRUE(server.waitForRequests(1, 5s));
    spinFor(3s);
    // No position above zero means nothing from the local segment was played.
    EXPECT_LE(remote.record.maxPosition(), 0.0);
}

TEST(StreamViewRecorder, TheEngineRecorderWritesWhereItCanAndSaysWhenItCannot)
{
    LoopbackHttpServer server;
    const auto live = TestMedia::serveLive(server, "/live/u/p/rec.ts", 20);
    ASSERT_TRUE(live.ok());
    HeadlessSurface surface(live.value());
    surface.start();
    ASSERT_TRUE(surface.playsPast(0.5));

    QTemporaryDir folder;
    const QString target = folder.filePath("REC_test.ts");
    // Set on a channel that is already playing; the task's result says whether the engine accepted
    // the file.
    const auto started = runTask(surface.view->setEngineRecordFile(target));
    ASSERT_TRUE(started.ok()) << started.errorMessage().toStdString();
    // The channel opened on its declared tracks; the recorder needs them read in full.
    EXPECT_EQ(runTask(surface.view->readEngineProperty("demuxer-lavf-probe-info")).value(), "auto");
    // Without a window only the sound is recorded, and the muxer writes it in large blocks:
    // record a few seconds, stop, then the file holds them.
    const double from = surface.record.lastPosition();
    // Measured in playback time, not wall time, so a slow machine still records three seconds of
    // media.
    ASSERT_TRUE(waitFor([&] { return surface.record.lastPosition() > from + 3; }, 10s));
    EXPECT_TRUE(runTask(surface.view->clearEngineRecordFile()).ok());
    // The muxer may write its last block after the stop has been confirmed, so the size is awaited
    // instead of read once.
    ASSERT_TRUE(waitFor([&] { return QFileInfo(target).size() > 20000; }, 5s)) << QFileInfo(target).size();
    const qint64 size = QFileInfo(target).size();
    spinFor(1500ms);
    EXPECT_EQ(QFileInfo(target).size(), size) << "recording stopped";

    // The folder does not exist and is not created: the failure must come back in the task's
    // result, where the caller can report it.
    const auto refused = runTask(surface.view->setEngineRecordFile(folder.filePath("missing/folder/REC.ts")));
    EXPECT_FALSE(refused.ok());

    surface.view->disposeStreamView();
    // After disposal the task must still complete, with a failure, so that a caller waiting on it
    // is not left hanging.
    EXPECT_FALSE(runTask(surface.view->setEngineRecordFile(target)).ok());
}
