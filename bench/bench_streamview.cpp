// The video surface on loopback, in a real window (an X server of its own when none is set):
// - a channel switch, from the new URL to its first picture in the surface, for live
//   MPEG-TS channels and for films, beside the engine's own open-to-first-frame;
// - four surfaces playing at once: the gaps between the window's frames and how late the
//   UI thread answers a 10 ms timer, and the process's CPU time (in % of one core), against
//   the same window without video.
// Prints RESULT lines after the Google Benchmark table.

#include "playback/engine/engineoptions.h"
#include "playback/engine/engineplayer.h"
#include "playback/surface/streamview.h"
#include "support/loopbackhttpserver.h"
#include "support/testmedia.h"
#include "support/xvfbdisplay.h"
#include "videobench.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace kelm;
using namespace kelm::test;
using namespace kelm::bench;
using namespace std::chrono_literals;

namespace {


// The vector is taken by value, so sorting leaves the caller's samples in the order they were
// recorded. The index is p times the count, rounded down: 250 values at 0.99 give 247.5, so
// element 247, the third largest. The clamp to the last element keeps p = 1 in range, and no
// samples give 0.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Spins the event loop until `done` or the time-out; false on time-out.
bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before any event is handled, so one that already holds returns true
    // at once. The 5 caps a single pass in milliseconds, which brings the loop back to the
    // time-out check even when events keep coming.
    while (!done()) {
        if (clock.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The loopback server and the URLs it answers, kept together because the URLs work only while the
// server lives. A clip that could not be made leaves its list short instead of failing here, so
// users of the lists check their size first.
struct Media {
    LoopbackHttpServer server;
    QStringList live;
    QStringList films;

    Media()
    {
        for (int i = 0; i < 4; ++i) {
            const auto url = TestMedia::serveLive(server, QStringLiteral("/live/u/p/%1.ts").arg(i), 600);
            if (url)
                live << url.value();
        }
        ClipSpec film;
        film.seconds = 60;
        film.width = 1280;
        film.height = 720;
        const auto clip = TestMedia::clip(film);
        // Without a clip the loop body never runs and films stays empty. Both paths serve the same
        // file, so a film switch changes the URL but not the content.
        for (int i = 0; clip && i < 2; ++i) {
            server.on(QStringLiteral("/movie/u/p/%1.mp4").arg(i), ScriptedResponse::file(clip.value(), "video/mp4"));
            films << server.url(QStringLiteral("/movie/u/p/%1.mp4").arg(i));
        }
    }
};

// Built on the first call and then shared, so the clips are prepared once for the benchmarks that
// use them. Callers reach it before their timed loop, which keeps that preparation out of the
// figures.
Media &media()
{
    static Media m;
    return m;
}

// A shown window with its surfaces laid out in a grid. The views are declared after the window, so
// they are destroyed first, while the content item they were created under still exists.
struct Scene {
    QQuickWindow window;
    std::vector<std::unique_ptr<StreamView>> views;

    explicit Scene(int count, QSize size = {1280, 720})
    {
        window.resize(size);
        window.setColor(Qt::black);
        // Four surfaces give 2 columns and (4 + 2 - 1) / 2 = 2 rows, so tiles of 640x360 in the
        // default window, the last one at 640,360. One surface fills the window. With none, rows
        // comes out as 0 and no view is made.
        const int columns = count > 1 ? 2 : 1;
        const int rows = (count + columns - 1) / std::max(1, columns);
        for (int i = 0; i < count; ++i) {
            auto view = std::make_unique<StreamView>(window.contentItem());
            view->setWidth(size.width() / columns);
            view->setHeight(size.height() / std::max(1, rows));
            // The position is computed from the view's own width and height, so the size has to be
            // set first.
            view->setX((i % columns) * view->width());
            view->setY((i / columns) * view->height());
            view->setVolume(0);
            views.push_back(std::move(view));
        }
        window.show();
        // Qt Quick draws only into an exposed window, so measuring sooner would count the window's
        // own start. The result is not checked: after 10 s the scene is used as it is.
        spinUntil([&] { return window.isExposed(); }, 10s);
    }
};

// Alternates between two URLs in one surface and times each change up to firstFrameShown. Each
// sample goes both to Google Benchmark and to results under the given name, from which main prints
// the RESULT line.
void channelSwitch(benchmark::State &state, bool live, const char *name)
{
    const QStringList urls = live ? media().live : media().films;
    if (urls.size() < 2) {
        state.SkipWithError("media missing");
        return;
    }
    Scene scene(1, {960, 540});
    StreamView &view = *scene.views.front();
    bool shown = false;
    QObject::connect(&view, &StreamView::firstFrameShown, [&] { shown = true; });
    view.setUrl(urls[0]);
    view.initStreamView();
    // The first channel is started and awaited outside the timed loop, so each sample is a change
    // from a channel that has already shown a picture, not a cold start.
    if (!spinUntil([&] { return shown; }, 30s)) {
        state.SkipWithError("the first channel never showed");
        return;
    }
    int next = 1;
    for (auto _ : state) {
        // Cleared before the new URL is set; otherwise the flag left by the previous picture would
        // end the wait immediately.
        shown = false;
        QElapsedTimer clock;
        clock.start();
        view.setUrl(urls[next]);
        if (!spinUntil([&] { return shown; }, 20s)) {
            state.SkipWithError("no picture after the switch");
            break;
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        // Google Benchmark expects seconds here, while results keeps milliseconds. Only this value
        // counts as the iteration's time, so the 300 ms of play below stays out of it.
        state.SetIterationTime(ms / 1000);
        results[name].push_back(ms);
        next = 1 - next;
        // Let the channel play a little, as a viewer does before zapping on.
        spinUntil([] { return false; }, 300ms);
    }
}

void BM_ChannelSwitchLive(benchmark::State &state)
{
    channelSwitch(state, true, "channel_switch_live_ts_ms");
}

void BM_ChannelSwitchFilm(benchmark::State &state)
{
    channelSwitch(state, false, "channel_switch_film_ms");
}

// The engine alone, no surface: open to the first decoded picture (vo null).
void engineOpen(benchmark::State &state, bool live, const char *name)
{
    const QStringList urls = live ? media().live : media().films;
    if (urls.isEmpty()) {
        state.SkipWithError("media missing");
        return;
    }
    // The surface's own configuration, with no video output.
    EnginePlayer player(streamCreationOptions(demuxerBufferBytes(!live, "normal")), "warn");
    player.setProperties(streamProperties({}, !live, std::nullopt, currentEnginePlatform()));
    player.setProperty("vid", "auto");
    player.setProperty("pause", "no");
    // The first position of the new file: its first picture went to the (null) output.
    bool restarted = false;
    // Set when a file starts and cleared by its first valid position. Positions still arriving
    // from the previous file after loadFile are therefore ignored, as are the later ones of the
    // same file; either would otherwise end the next measurement too early.
    bool opening = false;
    player.observe("time-pos");
    QObject::connect(&player, &EnginePlayer::startFile, [&] { opening = true; });
    QObject::connect(&player, &EnginePlayer::propertyChanged, [&](const QString &name, const QVariant &value) {
        if (opening && name == QLatin1String("time-pos") && value.isValid()) {
            opening = false;
            restarted = true;
        }
    });
    int next = 0;
    for (auto _ : state) {
        restarted = false;
        QElapsedTimer clock;
        clock.start();
        player.loadFile(urls[next], {{"demuxer-lavf-o", demuxerLavfOptions(false)},
                                     {"demuxer-lavf-probe-info", streamInfoProbe(live, false, false)}});
        if (!spinUntil([&] { return restarted; }, 20s)) {
            state.SkipWithError("no picture");
            break;
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        results[name].push_back(ms);
        // Wraps over however many URLs there are. A single one is simply opened again, which is
        // why this benchmark needs one URL where the channel switch needs two.
        next = (next + 1) % urls.size();
        spinUntil([] { return false; }, 300ms);
    }
}

void BM_EngineOpenLive(benchmark::State &state)
{
    engineOpen(state, true, "engine_open_live_ts_ms");
}

void BM_EngineOpenFilm(benchmark::State &state)
{
    engineOpen(state, false, "engine_open_film_ms");
}

// CPU time of the whole process so far (every thread: UI, render, engine decoders), in ms.
double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Joins the two parts of a timeval: 2 s and 500,000 µs become 2500 ms.
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Frames of the window and lateness of a 10 ms UI timer over `seconds`.
void measureWindow(benchmark::State &state, int surfaces, const char *prefix)
{
    // The surface count is tested first, so the run without video does not ask for the media at
    // all.
    if (surfaces > 0 && media().live.size() < surfaces) {
        state.SkipWithError("media missing");
        return;
    }
    Scene scene(std::max(surfaces, 0));
    // A moving item keeps the window drawing even without video.
    QQuickItem ticker(scene.window.contentItem());
    QTimer animate;
    QObject::connect(&animate, &QTimer::timeout, [&] {
        ticker.setX(int(ticker.x() + 1) % 100);
        scene.window.update();
    });
    animate.start(16);
    for (int i = 0; i < surfaces; ++i) {
        scene.views[i]->setUrl(media().live[i]);
        scene.views[i]->initStreamView();
    }
    // Waiting until every surface has rendered more than 25 frames keeps opening and first
    // decoding out of the measured period.
    if (surfaces > 0
        && !spinUntil([&] {
               return std::all_of(scene.views.begin(), scene.views.end(), [](const auto &v) { return v->renderedFrames() > 25; });
           }, 60s)) {
        state.SkipWithError("the surfaces did not all play");
        return;
    }
    // Each iteration observes the window for 5 s, so the benchmark's own time column says little.
    // The counters hold the last iteration's values, while results collects those of every
    // iteration.
    for (auto _ : state) {
        std::vector<double> gaps;
        std::vector<double> lateness;
        QElapsedTimer frameClock;
        // With the threaded render loop this signal comes from the render thread. The direct
        // connection takes the time at the swap itself; a queued one would add the UI thread's
        // delay to the gap.
        QObject::connect(&scene.window, &QQuickWindow::frameSwapped, &scene.window, [&] {
            // The clock is invalid until the first swap, which only starts it, so n swaps give n -
            // 1 gaps.
            if (frameClock.isValid())
                gaps.push_back(double(frameClock.nsecsElapsed()) / 1e6);
            frameClock.start();
        }, Qt::DirectConnection);
        QElapsedTimer probeClock;
        probeClock.start();
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            // The clock restarts at each tick, so this is the time since the previous tick beyond
            // the 10 ms asked for: 13.5 ms counts as 3.5, and an early tick at 9.8 ms counts as 0.
            lateness.push_back(std::max(0.0, double(probeClock.nsecsElapsed()) / 1e6 - 10));
            probeClock.start();
        });
        probe.start(10);
        const quint64 framesBefore = surfaces > 0 ? scene.views[0]->renderedFrames() : 0;
        const double cpuBefore = processCpuMs();
        QElapsedTimer wall;
        wall.start();
        spinUntil([] { return false; }, 5s);
        // Process time covers all threads, so the figure can pass 100: 7500 ms of CPU over 5000 ms
        // of wall time is 150 %. It is taken before the optional screenshot, whose cost stays out.
        const double cpuPercent = 100.0 * (processCpuMs() - cpuBefore) / double(wall.elapsed());
        // A picture of the scene to look at, when asked for.
        if (const QString folder = qEnvironmentVariable("KELM_BENCH_SCREENSHOTS"); !folder.isEmpty())
            scene.window.grabWindow().save(folder + u'/' + QString::fromLatin1(prefix) + QStringLiteral(".png"));
        probe.stop();
        // The handler refers to this iteration's gaps and frameClock. Left connected, it would
        // write to them after they are gone, and each further iteration would add another handler.
        QObject::disconnect(&scene.window, &QQuickWindow::frameSwapped, nullptr, nullptr);
        const std::string p = prefix;
        results[p + "_frame_gap_median_ms"].push_back(median(gaps));
        results[p + "_frame_gap_p99_ms"].push_back(percentile(gaps, 0.99));
        results[p + "_frame_gap_max_ms"].push_back(gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end()));
        results[p + "_cpu_percent"].push_back(cpuPercent);
        state.counters["cpu_percent"] = cpuPercent;
        results[p + "_ui_lateness_median_ms"].push_back(median(lateness));
        results[p + "_ui_lateness_p99_ms"].push_back(percentile(lateness, 0.99));
        state.counters["gap_median_ms"] = median(gaps);
        state.counters["gap_p99_ms"] = percentile(gaps, 0.99);
        state.counters["ui_late_p99_ms"] = percentile(lateness, 0.99);
        if (surfaces > 0) {
            // Counts the first surface only. The divisor is the 5 s spin above and has to change
            // with it: 125 new frames give 25 fps.
            const double fps = double(scene.views[0]->renderedFrames() - framesBefore) / 5.0;
            results[p + "_video_fps"].push_back(fps);
            state.counters["video_fps"] = fps;
        }
    }
}

void BM_WindowWithoutVideo(benchmark::State &state)
{
    measureWindow(state, 0, "no_video");
}

void BM_OneSurface(benchmark::State &state)
{
    measureWindow(state, 1, "one_surface");
}

void BM_FourSurfaces(benchmark::State &state)
{
    measureWindow(state, 4, "four_surfaces");
}

} // namespace

// Manual time makes the reported figure the one passed to SetIterationTime. Each completed
// iteration adds one sample, so a full run gives 11 values to take the median from.
BENCHMARK(BM_EngineOpenLive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);
BENCHMARK(BM_ChannelSwitchLive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);
BENCHMARK(BM_EngineOpenFilm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);
BENCHMARK(BM_ChannelSwitchFilm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);
BENCHMARK(BM_WindowWithoutVideo)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OneSurface)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FourSurfaces)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // A non-zero code ends the program before any RESULT line is printed.
    if (const int code = kelm::bench::runVideoBenchmarks(argc, argv))
        return code;
    // The median, then the smallest and largest of the runs.
    for (const auto &[name, values] : results) {
        // The benchmarks here create a name only by adding a value to it, so there is a smallest
        // and a largest to read.
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        // The unit follows from the end of the name: four_surfaces_video_fps prints fps,
        // four_surfaces_cpu_percent prints %, and anything else is taken as milliseconds. A new
        // measurement in another unit needs its own ending here.
        const std::string unit = name.ends_with("fps") ? "fps" : name.ends_with("percent") ? "%" : "ms";
        std::printf("RESULT %s %.1f %s (min %.1f, max %.1f)\n", name.c_str(), median(values), unit.c_str(), *low, *high);
    }
    return 0;
}
