// The video surface against real libmpv (no window, so no video output) and media made by
// ffmpeg, served by the loopback server: films, live channels, HLS, tracks, seeking,
// pausing and the start time-out.

#include "playbacktestsupport.h"

#include "playback/engine/enginehandle.h"
#include "playback/engine/engineoptions.h"
#include "support/testmedia.h"
#include "support/waitfor.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Serves a generated clip and returns its URL. A clip that cannot be made is a recorded failure
// and an empty string, not an ASSERT, because that macro needs a function returning void. The
// caller then goes on and fails at its first playback check.
QString servedClip(LoopbackHttpServer &server, const QString &path, const ClipSpec &spec)
{
    const auto clip = TestMedia::clip(spec);
    EXPECT_TRUE(clip.ok()) << clip.errorMessage().toStdString();
    if (!clip)
        return {};
    // Anything but mp4 and ts is served as Matroska, so a new container needs its own branch here.
    const QByteArray type = spec.container == QLatin1String("mp4") ? "video/mp4"
                            : spec.container == QLatin1String("ts") ? "video/mp2t"
                                                                     : "video/x-matroska";
    // The wrapper ties the answer to the User-Agent header, so playing the clip already depends on
    // the header having been sent.
    server.on(path, requireUserAgent(ScriptedResponse::file(clip.value(), type)));
    return server.url(path);
}

ClipSpec film(double seconds = 6)
{
    ClipSpec spec;
    spec.seconds = seconds;
    return spec;
}

} // namespace

TEST(StreamViewPlayback, PlaysAFilmOverHttpAndReportsWhatTheEngineSees)
{
    LoopbackHttpServer server;
    const QString url = servedClip(server, "/movie/user/pass/7.mp4", film());
    HeadlessSurface surface(url, 10);
    surface.start();

    ASSERT_TRUE(surface.playsPast(1.5));
    EXPECT_TRUE(surface.view->isStarted());
    // The duration is reported separately from the positions and may come later, so it is awaited.
    ASSERT_TRUE(waitFor([&] { return surface.view->currentDuration() > 0; }));
    EXPECT_NEAR(surface.view->currentDuration(), 6.0, 0.2);
    // Buffering at the start of the file, then playing.
    ASSERT_FALSE(surface.record.buffering.empty());
    EXPECT_TRUE(surface.record.buffering.front());
    EXPECT_FALSE(surface.view->isBuffering());

    const EngineTracks tracks = surface.view->engineTracks();
    // Three entries for one real track: the pseudo-tracks "auto" and "no" come first, so real
    // tracks begin at index 2.
    ASSERT_EQ(tracks.video.size(), 3);
    EXPECT_EQ(tracks.video[0].id, "auto");
    EXPECT_EQ(tracks.video[1].id, "no");
    EXPECT_EQ(tracks.video[2].id, "1");
    EXPECT_EQ(tracks.audio.size(), 3);
    // A film without subtitles still lists the two pseudo-tracks.
    EXPECT_EQ(tracks.subtitle.size(), 2);

    EXPECT_TRUE(surface.record.errors.isEmpty()) << surface.record.errors.join(" | ").toStdString();
    EXPECT_TRUE(surface.record.timeoutsAtMs.empty());
    EXPECT_TRUE(everyRequestCarries(server, "User-Agent", StreamUserAgent));
}

// Two pseudo-tracks plus two audio tracks make four entries, and plus one subtitle make three. The
// tests after this one index the lists in the same way.
TEST(StreamViewPlayback, TwoAudioTracksAndASubtitleAreListedAndSelectable)
{
    LoopbackHttpServer server;
    ClipSpec spec = film(8);
    spec.container = "mkv";
    spec.secondAudio = true;
    spec.withSubtitle = true;
    const QString url = servedClip(server, "/movie/u/p/9.mkv", spec);
    HeadlessSurface surface(url);
    surface.start();
    ASSERT_TRUE(surface.playsPast(0.5));

    const EngineTracks tracks = surface.view->engineTracks();
    ASSERT_EQ(tracks.audio.size(), 4);
    EXPECT_EQ(tracks.audio[2].language, "fre");
    EXPECT_EQ(tracks.audio[2].title, "Français");
    EXPECT_EQ(tracks.audio[3].language, "eng");
    EXPECT_EQ(tracks.audio[3].title, "English");
    ASSERT_EQ(tracks.subtitle.size(), 3);
    EXPECT_EQ(tracks.subtitle[2].language, "fre");

    // The engine draws no subtitles; the view gets the text to draw itself.
    surface.view->selectSubtitleTrack(tracks.subtitle[2].id);
    ASSERT_TRUE(waitFor([&] { return surface.view->subtitleText() == "Bonjour"; }));
    // Choosing "no" must also clear the text already shown, or the last subtitle would stay on the
    // picture.
    surface.view->selectSubtitleTrack("no");
    ASSERT_TRUE(waitFor([&] { return surface.view->subtitleText().isEmpty(); }));

    surface.view->selectAudioTrack(tracks.audio[3].id);
    // Reads the selection back from the engine, so the check does not rest on what the view
    // believes it asked for.
    const auto aid = runTask(surface.view->readEngineProperty("aid"));
    ASSERT_TRUE(aid.ok()) << aid.errorMessage().toStdString();
    EXPECT_EQ(aid.value(), tracks.audio[3].id);
}

TEST(StreamViewPlayback, ALiveChannelOpensOnItsDeclaredTracksAndStillListsThemAll)
{
    // A channel with two languages, sent at its own pace as a live server does.
    LoopbackHttpServer server;
    ClipSpec spec = film(20);
    spec.container = "ts";
    spec.secondAudio = true;
    const auto clip = TestMedia::clip(spec);
    ASSERT_TRUE(clip.ok()) << clip.errorMessage().toStdString();
    ScriptedResponse paced = ScriptedResponse::file(clip.value(), "video/mp2t");
    // The 20-second clip is sent at size / 20 bytes a second, about playing speed, so a long probe
    // before the start would be felt. qMax keeps the rate at 1 or more, since the integer division
    // gives 0 for a tiny file. Without ranges and a declared length the answer looks like an
    // endless channel.
    paced.ranges(false).closeDelimited().throttled(qMax<qint64>(1, QFileInfo(clip.value()).size() / 20));
    server.on("/live/u/p/7.ts", requireUserAgent(paced));
    HeadlessSurface channel(server.url("/live/u/p/7.ts"));
    channel.start();
    ASSERT_TRUE(channel.playsPast(1.0));

    const auto probe = runTask(channel.view->readEngineProperty("demuxer-lavf-probe-info"));
    ASSERT_TRUE(probe.ok()) << probe.errorMessage().toStdString();
    // With this value the demuxer skips its probe when the container has already declared its
    // streams, which lets a channel open sooner. The checks below make sure that no track is lost
    // by it.
    EXPECT_EQ(probe.value(), "nostreams");
    const EngineTracks tracks = channel.view->engineTracks();
    ASSERT_EQ(tracks.video.size(), 3);
    ASSERT_EQ(tracks.audio.size(), 4);
    // Built in the order of tracks.audio, so an index found here is valid there as well. The order
    // of the two languages itself is not relied on.
    QStringList languages;
    for (const EngineTrack &track : tracks.audio)
        languages << track.language;
    EXPECT_TRUE(languages.contains("fre") && languages.contains("eng")) << languages.join(u',').toStdString();

    const EngineTrack english = tracks.audio[languages.indexOf("eng")];
    channel.view->selectAudioTrack(english.id);
    const auto aid = runTask(channel.view->readEngineProperty("aid"));
    ASSERT_TRUE(aid.ok()) << aid.errorMessage().toStdString();
    EXPECT_EQ(aid.value(), english.id);
    // Taken after the switch, so the half second has to be played with the new language selected.
    const double before = channel.record.lastPosition();
    EXPECT_TRUE(channel.playsPast(before + 0.5)) << "keeps playing on the other language";
}

// The counterpart of the live channel above: a film must show "auto", not "nostreams". The
// channel's quick opening is therefore chosen per stream and must not leak into films.
TEST(StreamViewPlayback, FilmsAndOpensAtAPositionReadEveryTrackInFull)
{
    LoopbackHttpServer server;
    const QString url = servedClip(server, "/movie/u/p/3.mp4", film(8));
    HeadlessSurface surface(url);
    surface.start();
    ASSERT_TRUE(surface.playsPast(0.3));
    const auto probe = runTask(surface.view->readEngineProperty("demuxer-lavf-probe-info"));
    ASSERT_TRUE(probe.ok()) << probe.errorMessage().toStdString();
    EXPECT_EQ(probe.value(), "auto");
}

TEST(StreamViewPlayback, LiveTransportStreamAndHlsSegmentsAllCarryTheUserAgent)
{
    LoopbackHttpServer server;
    auto live = TestMedia::liveResponse(20);
    ASSERT_TRUE(live.ok()) << live.errorMessage().toStdString();
    server.on("/live/user/pass/1.ts", requireUserAgent(live.value()));
    ClipSpec hlsSpec = film(6);
    const auto hls = TestMedia::serveHls(server, "/hls/a/", hlsSpec, 1.0);
    ASSERT_TRUE(hls.ok()) << hls.errorMessage().toStdString();

    // Both surfaces play at the same time from one server, so two engines run side by side in one
    // process and the header check covers the requests of both.
    HeadlessSurface channel(server.url("/live/user/pass/1.ts"));
    HeadlessSurface segmented(hls.value());
    channel.start();
    segmented.start();
    ASSERT_TRUE(channel.playsPast(1.2));
    ASSERT_TRUE(segmented.playsPast(2.5));
    // What remains after taking off the channel's own requests belongs to the HLS stream. Reaching
    // 2.5 seconds of one-second segments needs the playlist and several segments.
    EXPECT_GE(server.requestCount() - server.requestCount("/live/user/pass/1.ts"), 3) << "playlist and segments";
    EXPECT_TRUE(everyRequestCarries(server, "User-Agent", StreamUserAgent));
}

TEST(StreamViewPlayback, StartTimeoutFiresOnceForAStreamThatNeverStarts)
{
    LoopbackHttpServer server;
    server.on("/live/u/p/hang.ts", ScriptedResponse::hang());
    // The server accepts the request but sends no answer, so there is no error to report and the
    // one-second time-out is the only way out.
    HeadlessSurface surface(server.url("/live/u/p/hang.ts"), 1);
    surface.start();
    ASSERT_TRUE(waitFor([&] { return !surface.record.timeoutsAtMs.empty(); }, 5s));
    // Not a full 1000, because a coarse timer may fire slightly early and the record's clock
    // starts a little after the timer.
    EXPECT_GE(surface.record.timeoutsAtMs.front(), 900);
    // Longer than the time-out itself, so a timer that repeats or is armed again would have fired
    // a second time.
    spinFor(1500ms);
    EXPECT_EQ(surface.record.timeoutsAtMs.size(), 1u);
}

TEST(StreamViewPlayback, StartTimeoutFollowsTheFirstItemsDeadlineWhateverTheUrlBecomes)
{
    LoopbackHttpServer server;
    const QString good = servedClip(server, "/movie/u/p/1.mp4", film());
    server.on("/live/u/p/hang.ts", ScriptedResponse::hang());

    // Changed before anything started: the first deadline still holds, now for the new url.
    {
        HeadlessSurface surface(server.url("/live/u/p/hang.ts"), 3);
        surface.start();
        // Changed once the first url is being opened and half its time has gone, so that the
        // two deadlines lie 1.5 s apart at least, however late a loaded machine runs.
        ASSERT_TRUE(waitFor([&] {
            return server.requestCount("/live/u/p/hang.ts") > 0 && surface.record.clock.elapsed() >= 1500;
        }, 20s));
        // The reference for the upper bound. With a change at 1600 ms the kept deadline falls near
        // 3000 ms, while one armed anew would fire near 4600 ms, so the two cannot be confused.
        const qint64 changedAt = surface.record.clock.elapsed();
        // Adding "?second" makes the address a different one, so the surface has a real change to
        // act on while the stream still hangs.
        surface.view->setUrl(server.url("/live/u/p/hang.ts") + "?second");
        ASSERT_TRUE(waitFor([&] { return !surface.record.timeoutsAtMs.empty(); }, 20s));
        // A coarse timer may fire up to 5 % early, and the record's clock starts a moment after
        // the surface armed it.
        EXPECT_GE(surface.record.timeoutsAtMs.front(), 2800);
        // Armed again, it would fire 3 s after the change.
        EXPECT_LT(surface.record.timeoutsAtMs.front(), changedAt + 3000) << "re-armed by the url change";
    }
    // Changed after the first item started: the new item never gets a time-out.
    {
        HeadlessSurface surface(good, 2);
        surface.start();
        // Past one second the first item counts as started, which ends the time-out's job for this
        // surface.
        ASSERT_TRUE(surface.playsPast(1.1));
        surface.view->setUrl(server.url("/live/u/p/hang.ts"));
        // The new address hangs and the time-out is 2 seconds, so a timer armed again for it would
        // fire within these 3 seconds.
        spinFor(3s);
        EXPECT_TRUE(surface.record.timeoutsAtMs.empty());
    }
}

// Covers a server that answers with an error and a connection that is refused before any answer:
// nothing is expected to listen on port 1 of the loopback address.
TEST(StreamViewPlayback, FailuresOfTheStreamReachTheErrorSignal)
{
    LoopbackHttpServer server;
    server.on("/live/u/p/missing.ts", ScriptedResponse::withStatus(404, "no such channel"));
    struct Case {
        const char *name;
        QString url;
    } cases[] = {
        {"404", server.url("/live/u/p/missing.ts")},
        {"refused", QStringLiteral("http://127.0.0.1:1/live/u/p/closed.ts")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The 30-second time-out outlasts the 10-second wait, so what is seen here is the error
        // signal itself.
        HeadlessSurface surface(c.url, 30);
        surface.start();
        EXPECT_TRUE(waitFor([&] { return !surface.record.errors.isEmpty(); }, 10s));
        EXPECT_TRUE(surface.record.positions.empty() || surface.record.maxPosition() <= 0);
    }
}

TEST(StreamViewPlayback, ASeekAskedForBeforeTheFilmIsLoadedIsNotLost)
{
    LoopbackHttpServer server;
    const QString url = servedClip(server, "/movie/u/p/2.mp4", film(10));
    HeadlessSurface surface(url);
    surface.start();
    // Asked for straight after the start, before the film can have loaded, so the surface has to
    // keep the target until the engine can seek.
    surface.view->seekStreamView(6.0);
    ASSERT_TRUE(surface.playsPast(6.0, 15s));
    // It started at the target instead of running from 0.
    ASSERT_FALSE(surface.record.positions.empty());
    // Counts reports well away from both the start and the target. A film running from 0 would
    // leave many between 0.5 and 5; up to two are tolerated as strays around the seek. Positions
    // just below 6 do not count, as a seek may land a little early.
    EXPECT_LT(std::count_if(surface.record.positions.begin(), surface.record.positions.end(),
                            [](double p) { return p > 0.5 && p < 5.0; }),
              3);
}

TEST(StreamViewPlayback, PauseIsNotBufferingAndTheEndCanBeReplayed)
{
    LoopbackHttpServer server;
    const QString url = servedClip(server, "/movie/u/p/3.mp4", film(3));
    HeadlessSurface surface(url);
    surface.start();
    ASSERT_TRUE(surface.playsPast(0.5));

    surface.view->pauseStreamView();
    // Read right after the request to pause, so reports already on their way may still come.
    // Running on for the 600 ms would add about 0.6 seconds, twice what is allowed below.
    const double pausedAt = surface.record.lastPosition();
    spinFor(600ms);
    EXPECT_FALSE(surface.view->isBuffering()) << "a pause the holder asked for";
    EXPECT_LT(surface.record.lastPosition() - pausedAt, 0.3);

    surface.view->resumeStreamView();
    ASSERT_TRUE(waitFor([&] { return surface.view->isEnded(); }, 10s));
    // At the end no more data arrives, which must not be mistaken for waiting on the network.
    EXPECT_FALSE(surface.view->isBuffering());
    // At the end the track lists fall back to the pseudo-tracks.
    EXPECT_EQ(surface.view->engineTracks(), EngineTracks{});

    // Marks where the reports of the second run begin, both for the wait and for the failure text.
    const size_t before = surface.record.positions.size();
    // At the end a toggle means starting over, not pausing.
    surface.view->toggleStreamViewPlayback();
    ASSERT_TRUE(waitFor([&] {
        // The film lasts 3 seconds. A position below 2.0 shows that it went back from the end,
        // above 0.3 that it is moving and not just rewound, and the three further reports rule out
        // a single stray one.
        return surface.record.positions.size() > before + 3 && surface.record.lastPosition() > 0.3
               && surface.record.lastPosition() < 2.0;
    })) << [&] {
        std::string out;
        for (size_t i = before; i < surface.record.positions.size(); ++i)
            out += std::to_string(surface.record.positions[i]) + " ";
        return out;
    }();
    EXPECT_FALSE(surface.view->isEnded());
}

TEST(StreamViewPlayback, VolumeChangesDoNotReopenButUrlChangesAndTheDecoderSwitchDo)
{
    LoopbackHttpServer server;
    const QString url = servedClip(server, "/live/u/p/5.ts", [] {
        ClipSpec s = film(20);
        s.container = "ts";
        return s;
    }());
    HeadlessSurface surface(url);
    surface.start();
    ASSERT_TRUE(surface.playsPast(0.5));
    // Opening a stream may take more than one request, so later checks compare with this count and
    // not with 1.
    const int opened = server.requestCount("/live/u/p/5.ts");

    surface.view->setVolume(30);
    // The later of the two volume calls counts, which is why the engine must report 10 and not 30.
    surface.view->setStreamViewVolume(10);
    // Gives an unwanted reopen time to reach the server before the requests are counted.
    spinFor(500ms);
    EXPECT_EQ(server.requestCount("/live/u/p/5.ts"), opened);
    const auto volume = runTask(surface.view->readEngineProperty("volume"));
    ASSERT_TRUE(volume.ok());
    EXPECT_EQ(volume.value().toDouble(), 10);

    // A device chosen, then none again: the engine's own choice.
    surface.view->setAudioDevice("null");
    EXPECT_EQ(runTask(surface.view->readEngineProperty("audio-device")).value(), "null");
    // Clearing the device has to set "auto" explicitly, or the engine would keep the one chosen
    // before.
    surface.view->setAudioDevice({});
    EXPECT_EQ(runTask(surface.view->readEngineProperty("audio-device")).value(), "auto");
    EXPECT_EQ(server.requestCount("/live/u/p/5.ts"), opened);

    // Hardware decoding is on after set-up: the first switch turns it off, the second on, and
    // each opens the stream again. (A reopen that a second one replaces before it reached the
    // server sends no request: each is awaited.)
    EXPECT_EQ(runTask(surface.view->toggleHardwareDecoding()), "SW");
    EXPECT_EQ(runTask(surface.view->readEngineProperty("hwdec")).value(), "no");
    ASSERT_TRUE(server.waitForRequests(opened + 1, 10s, "/live/u/p/5.ts"));
    EXPECT_EQ(runTask(surface.view->toggleHardwareDecoding()), "HW");
    // The expected mode is asked from the same function that supplies it per platform, so the
    // check holds wherever the test runs.
    EXPECT_EQ(runTask(surface.view->readEngineProperty("hwdec")).value(), hardwareDecoding(currentEnginePlatform()));
    // The second switch must add a request of its own: with `opened` at 1, the first brings the
    // count to 2 and this one to 3.
    ASSERT_TRUE(server.waitForRequests(opened + 2, 10s, "/live/u/p/5.ts"));
}

TEST(StreamViewPlayback, ASoundDeviceThatCannotOpenIsNoStreamError)
{
    LoopbackHttpServer server;
    const QString url = servedClip(server, "/movie/u/p/6.mp4", film(6));
    QTemporaryDir folder;
    LogCapture log;
    // An audio output that cannot open, as on a machine without a sound card: the picture
    // would play on, so the player must not take it for a broken stream.
    setExtraEngineOptions({{"ao", "pcm"}, {"ao-pcm-file", folder.filePath("missing/folder/out.wav")}});
    HeadlessSurface surface(url);
    surface.start();
    // The result is stored, not asserted on the spot: a failing ASSERT would leave the test here
    // and hand the broken output to the tests that follow. It is checked once the silent output is
    // set again.
    const bool refused = waitFor([&] { return log.contains("Could not open/initialize audio device"); }, 10s);
    setExtraEngineOptions({{"ao", "null"}});
    ASSERT_TRUE(refused);
    // An error signal might follow the log line with some delay, so it gets time to arrive before
    // the list is checked.
    spinFor(500ms);
    EXPECT_TRUE(surface.record.errors.isEmpty()) << surface.record.errors.join(" | ").toStdString();
}

TEST(StreamViewPlayback, DisposalStopsReportsAtOnceAndEndsTheEngineOffTheUiThread)
{
    LoopbackHttpServer server;
    const QString url = servedClip(server, "/movie/u/p/4.mp4", film(20));
    server.on("/live/u/p/hang.ts", ScriptedResponse::hang());
    // The count covers the whole process, and cores of earlier tests may still be ending. So it
    // serves as an upper limit at the end, not as an exact number.
    const int coresBefore = EngineHandle::liveCount();
    {
        HeadlessSurface playing(url, 1);
        playing.start();
        ASSERT_TRUE(playing.playsPast(0.5));
        // One surface is disposed while playing and one while its start time-out is still running,
        // which covers the two things that could report afterwards.
        HeadlessSurface hanging(server.url("/live/u/p/hang.ts"), 3);
        hanging.start();
        ASSERT_TRUE(server.waitForRequests(1, 5s, "/live/u/p/hang.ts"));
        // A precondition of the test: if the deadline had come close already, a time-out could
        // fire before disposal and say nothing about it.
        ASSERT_LT(hanging.record.clock.elapsed(), 2500) << "disposed before its deadline";

        QElapsedTimer clock;
        clock.start();
        playing.view->disposeStreamView();
        hanging.view->disposeStreamView();
        // Covers both disposals together. Ending an engine may take long, above all with an open
        // connection that hangs, so it must not happen on the calling thread.
        EXPECT_LT(clock.elapsed(), 100) << "disposal never waits for the engine";
        // Taken right after disposal without running the event loop in between, so reports still
        // queued at that moment would also show up as growth.
        const size_t reported = playing.record.positions.size();
        // Runs past the hanging surface's 3-second deadline, so a timer left armed would fire
        // within it.
        spinFor(3s);
        EXPECT_EQ(playing.record.positions.size(), reported);
        EXPECT_TRUE(hanging.record.timeoutsAtMs.empty()) << "no time-out after disposal";
        // Operations after disposal do nothing.
        playing.view->seekStreamView(3);
        playing.view->setStreamViewVolume(5);
        // The task completes with a failure, so a caller holding it learns that the engine is
        // gone.
        EXPECT_FALSE(runTask(playing.view->setEngineProperty("volume", "5")).ok());
    }
    // Both surfaces are destroyed by now, but their engines end in the background, so the count is
    // awaited. It may drop below the earlier one if older cores finish meanwhile, hence <=.
    EXPECT_TRUE(waitFor([&] { return EngineHandle::liveCount() <= coresBefore; }, 15s))
        << EngineHandle::liveCount() << " cores still alive";
}
