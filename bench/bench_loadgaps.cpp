// How long the UI stands still while a catalogue or a guide loads. A real window (own Xvfb
// display, 1920x1080, xcb) animates every frame from the UI thread while the application's own
// load path runs against the loopback test server:
//   xtream_load_100k  ContentListNotifier::loadSelectedProfiles, forced, on one Xtream account
//                     of 60k live channels, 20k films and 20k series (bench/xtreamdata.h);
//   guide_load_1m     EpgNotifier::updateEpg on a 1M-programme XMLTV guide (bench/guidedata.h),
//                     with no cache file: download, parse, publish, cache write;
//   guide_refresh_1m  the same on a start 13 hours after the last one: the cached guide is read
//                     and shown, then the download replaces it and the cache is written again.
// Two probes watch the UI thread meanwhile: the gaps between swapped frames
// (QQuickWindow::frameSwapped) and the gaps between the ticks of a 5 ms timer. Per run it prints
//   RESULT <workload>.longest_frame_gap <ms> ms
//   RESULT <workload>.p99_frame_gap <ms> ms
//   RESULT <workload>.longest_loop_block <ms> ms     longest gap between timer ticks
//   RESULT <workload>.seconds <s> s                 load start to published
// and, as comments, the longest blocks with their time from the start of the load and the
// same probes over one idle second before it (what the display itself gives).
//
//   bench_loadgaps                          every workload, RUNS (3) fresh processes each
//   bench_loadgaps --workload=NAME --runs=N
//   bench_loadgaps --child --workload=NAME --url=URL
//                                           the measured process (started by the above; the
//                                           server and the display live in the parent)

#include "benchargs.h"
#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/guide/epgprovider.h"
#include "composition/startup/appstartup.h"
#include "core/clock.h"
#include "core/profiles/profilesnotifier.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"
#include "core/startup/startup.h"
#include "guidedata.h"
#include "xtreamdata.h"

#include "support/loopbackhttpserver.h"
#include "support/tempdatafolder.h"
#include "support/waitfor.h"
#include "support/xvfbdisplay.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

using namespace kelm;
using bench::argValue;
using namespace std::chrono_literals;

namespace {

constexpr const char *kXtream = "xtream_load_100k";
constexpr const char *kGuide = "guide_load_1m";
constexpr const char *kGuideRefresh = "guide_refresh_1m";
constexpr int kXtreamItems = 100'000;
constexpr qint64 kGuideProgrammes = 1'000'000;

// Spins every frame from the UI thread: a NumberAnimation, not an Animator, since animators
// run on the render thread and would keep frames coming while the UI thread is blocked.
constexpr char kProbeWindow[] = R"(
import QtQuick
Window {
    width: 1920; height: 1080; visible: true; color: "black"
    Rectangle {
        anchors.centerIn: parent; width: 400; height: 400; color: "steelblue"
        NumberAnimation on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite }
    }
}
)";


// Time stamps (ns on one monotonic clock) of swapped frames and of timer ticks.
class UiThreadProbes {
public:
    explicit UiThreadProbes(QQuickWindow *window)
    {
        m_clock.start();
        // Stamped on the thread that swaps (the render thread with the threaded loop).
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const std::lock_guard lock(m_mutex);
            m_frames.push_back(now);
        }, Qt::DirectConnection);
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_ticks.push_back(m_clock.nsecsElapsed()); });
        m_timer.start();
    }

    qint64 now() const { return m_clock.nsecsElapsed(); }
    std::vector<qint64> frames() const
    {
        const std::lock_guard lock(m_mutex);
        return m_frames;
    }
    const std::vector<qint64> &ticks() const { return m_ticks; }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    mutable std::mutex m_mutex;
    std::vector<qint64> m_frames;
    std::vector<qint64> m_ticks;
};

struct Gap {
    qint64 from; // ns on the probes' clock
    qint64 length;
};

// The gaps between successive stamps within [from, to]; the gap running into `from` is cut
// there, and a silence at the end counts up to `to`.
std::vector<Gap> gapsWithin(const std::vector<qint64> &stamps, qint64 from, qint64 to)
{
    std::vector<Gap> gaps;
    qint64 last = from;
    for (const qint64 s : stamps) {
        if (s <= from)
            continue;
        if (s > to)
            break;
        gaps.push_back({last, s - last});
        last = s;
    }
    if (to > last)
        gaps.push_back({last, to - last});
    return gaps;
}

struct GapFigures {
    double longestMs = 0;
    double p99Ms = 0;
    std::vector<Gap> longest; // the five longest, longest first
};

GapFigures figures(std::vector<Gap> gaps)
{
    GapFigures out;
    if (gaps.empty())
        return out;
    std::sort(gaps.begin(), gaps.end(), [](const Gap &a, const Gap &b) { return a.length > b.length; });
    out.longestMs = double(gaps.front().length) / 1e6;
    // The 99th percentile: 1 % of the gaps are longer.
    const size_t beyond = gaps.size() / 100;
    out.p99Ms = double(gaps[std::min(beyond, gaps.size() - 1)].length) / 1e6;
    gaps.resize(std::min<size_t>(gaps.size(), 5));
    out.longest = std::move(gaps);
    return out;
}

// Idle from idleFrom to idleTo; the load from loadFrom, published at `published`, watched to `to`.
void report(const char *workload, const UiThreadProbes &probes, qint64 idleFrom, qint64 idleTo, qint64 loadFrom,
            qint64 published, qint64 to)
{
    const GapFigures idleFrames = figures(gapsWithin(probes.frames(), idleFrom, idleTo));
    const GapFigures idleTicks = figures(gapsWithin(probes.ticks(), idleFrom, idleTo));
    const GapFigures frames = figures(gapsWithin(probes.frames(), loadFrom, to));
    const GapFigures ticks = figures(gapsWithin(probes.ticks(), loadFrom, to));
    std::printf("# %s idle: longest frame gap %.1f ms, p99 %.1f ms; longest loop block %.1f ms\n", workload,
                idleFrames.longestMs, idleFrames.p99Ms, idleTicks.longestMs);
    for (const Gap &g : ticks.longest)
        std::printf("#   loop block %.1f ms at +%.0f ms\n", double(g.length) / 1e6, double(g.from - loadFrom) / 1e6);
    for (const Gap &g : frames.longest)
        std::printf("#   frame gap %.1f ms at +%.0f ms\n", double(g.length) / 1e6, double(g.from - loadFrom) / 1e6);
    std::printf("RESULT %s.longest_frame_gap %.1f ms\n", workload, frames.longestMs);
    std::printf("RESULT %s.p99_frame_gap %.1f ms\n", workload, frames.p99Ms);
    std::printf("RESULT %s.longest_loop_block %.1f ms\n", workload, ticks.longestMs);
    std::printf("RESULT %s.seconds %.2f s\n", workload, double(published - loadFrom) / 1e9);
    std::fflush(stdout);
}

// ---- the measured process ----

int measure(int argc, char **argv, const QByteArray &workload, const QString &url)
{
    test::TempDataFolder data;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("kelm-bench"));
    QCoreApplication::setApplicationName(QStringLiteral("kelm_pro"));
    std::setlocale(LC_NUMERIC, "C");

    NormalStartup startup(appStartupHooks());
    if (!startup.openData())
        return 2;

    QQmlApplicationEngine engine;
    engine.loadData(kProbeWindow);
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 3;
    UiThreadProbes probes(window);
    if (!test::waitFor([&] { return probes.frames().size() > 5; }, 20s))
        return 4;

    // One idle second first: what the display gives when nothing loads.
    qint64 idleFrom = probes.now();
    test::spinFor(1s);
    qint64 idleTo = probes.now();

    if (workload == kXtream) {
        const QString host = QUrl(url).authority();
        QCoro::Task<Result<ProfilePtr>> adding = startup.container().get(profilesProvider).addProfile(
            QStringLiteral("Fournisseur"), host, QStringLiteral("customer42"), QStringLiteral("Xk92hfQa"), {}, {});
        // The account is stored before the load starts: time it from here.
        const Result<ProfilePtr> profile = test::runTask(std::move(adding));
        if (!profile)
            return 5;
        ContentListNotifier &content = startup.container().get(contentListProvider);
        const qint64 loadFrom = probes.now();
        const bool loaded =
            test::runTask(content.loadSelectedProfiles({*profile}, true), 300s).ok() && content.count() == kXtreamItems;
        const qint64 published = probes.now();
        if (!loaded) {
            std::fprintf(stderr, "%s: %d items published\n", workload.constData(), content.count());
            return 6;
        }
        test::spinFor(300ms); // what follows the publish still counts
        report(workload.constData(), probes, idleFrom, idleTo, loadFrom, published, probes.now());
        return 0;
    }

    // A guide load on the application's notifier, to the cache saved; false when it fails.
    const auto loadGuide = [&](EpgNotifier &epg, qint64 *published) {
        bool saved = false;
        const QMetaObject::Connection done =
            QObject::connect(&epg, &EpgNotifier::cacheSaveFinished, &app, [&](bool ok) { saved = ok; });
        test::runTask(epg.updateEpg({url}));
        const bool loaded = test::waitFor([&] { return !epg.isBusy() && epg.guide(); }, 600s)
                            && epg.guide()->map().programmeCount() == kGuideProgrammes;
        if (published)
            *published = probes.now();
        const bool ok = loaded && test::waitFor([&] { return saved; }, 600s);
        QObject::disconnect(done);
        if (!ok)
            std::fprintf(stderr, "%s: no guide of %lld programmes published and saved\n", workload.constData(),
                         static_cast<long long>(kGuideProgrammes));
        return ok;
    };

    EpgNotifier *epg = &startup.container().get(epgProvider);
    std::unique_ptr<EpgNotifier> restarted;
    qint64 loadFrom = idleTo;
    if (workload == kGuideRefresh) {
        // A first load leaves the cache; the next start, 13 hours later, begins from it.
        if (!loadGuide(*epg, nullptr))
            return 6;
        const qint64 thirteenHoursAgo = systemClock().nowMs() - 13 * 3'600'000LL;
        Settings::of(startup.container()).write(SettingsKeys::lastEpgUpdate, thirteenHoursAgo).waitForFinished();
        Result<std::unique_ptr<EpgNotifier>> created = createEpgNotifier(startup.container());
        if (!created)
            return 6;
        restarted = std::move(created.value());
        epg = restarted.get();
        idleFrom = probes.now();
        test::spinFor(1s);
        idleTo = loadFrom = probes.now();
    }
    qint64 published = 0;
    if (!loadGuide(*epg, &published))
        return 6;
    test::spinFor(300ms);
    report(workload.constData(), probes, idleFrom, idleTo, loadFrom, published, probes.now());
    return 0;
}

// ---- the driving process: data, server, display ----

int runChild(const test::XvfbDisplay &display, const char *workload, const QString &url)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.setProcessEnvironment(display.environment());
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QStringLiteral("--workload=") + QLatin1String(workload),
                 QStringLiteral("--url=") + url});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "%s failed (exit code %d)\n", workload, child.exitCode());
        return 1;
    }
    return 0;
}

void serveXtream(test::LoopbackHttpServer &server, const benchdata::Replies &replies)
{
    const std::pair<const char *, const QByteArray *> actions[] = {
        {"get_live_categories", &replies.liveCats}, {"get_vod_categories", &replies.vodCats},
        {"get_series_categories", &replies.seriesCats}, {"get_live_streams", &replies.live},
        {"get_vod_streams", &replies.vod}, {"get_series", &replies.series}};
    for (const auto &[action, body] : actions)
        server.on(QStringLiteral("/player_api.php"), QUrlQuery({{QStringLiteral("action"), QLatin1String(action)}}),
                  test::ScriptedResponse::json(*body));
}

} // namespace

int main(int argc, char **argv)
{
    const QString workload = argValue(argc, argv, "--workload");
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--child") == 0)
            return measure(argc, argv, workload.toUtf8(), argValue(argc, argv, "--url"));

    QCoreApplication app(argc, argv);
    const bool all = workload.isEmpty();
    if (!all && workload != QLatin1String(kXtream) && workload != QLatin1String(kGuide)
        && workload != QLatin1String(kGuideRefresh)) {
        std::fprintf(stderr, "unknown workload %s\n", qPrintable(workload));
        return 2;
    }
    int processes = argValue(argc, argv, "--runs").toInt();
    if (processes <= 0)
        processes = qEnvironmentVariableIntValue("RUNS");
    if (processes <= 0)
        processes = 3;

    test::XvfbDisplay display({1920, 1080});
    if (!display.isRunning()) {
        std::fprintf(stderr, "%s\n", qPrintable(display.error()));
        return 1;
    }
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    sched_getaffinity(0, sizeof cpus, &cpus);
    std::printf("# %d runs per workload on %d cores; display %s\n", processes, CPU_COUNT(&cpus),
                qPrintable(display.name()));
    std::fflush(stdout);

    int failures = 0;
    test::LoopbackHttpServer server; // on its own thread
    if (all || workload == QLatin1String(kXtream)) {
        const benchdata::Replies replies = benchdata::generateReplies();
        serveXtream(server, replies);
        std::printf("# %s: %.0f MB of stream lists\n", kXtream, double(replies.bytes()) / 1e6);
        std::fflush(stdout);
        for (int i = 0; i < processes; ++i)
            failures += runChild(display, kXtream, server.url(QStringLiteral("/")));
        server.clearRoutes();
    }
    if (all || workload == QLatin1String(kGuide) || workload == QLatin1String(kGuideRefresh)) {
        QTemporaryDir work;
        const QString path = work.filePath(QStringLiteral("guide.xml"));
        if (!work.isValid() || !benchdata::writeGuideFile(path, kGuideProgrammes, false)) {
            std::fprintf(stderr, "cannot write the guide\n");
            return 1;
        }
        std::printf("# %s: %.0f MB of XML\n", kGuide, double(QFileInfo(path).size()) / 1e6);
        std::fflush(stdout);
        server.serveFile(QStringLiteral("/guide.xml"), path, "application/xml");
        for (const char *guideWorkload : {kGuide, kGuideRefresh})
            if (all || workload == QLatin1String(guideWorkload))
                for (int i = 0; i < processes; ++i)
                    failures += runChild(display, guideWorkload, server.url(QStringLiteral("/guide.xml")));
    }
    return failures ? 1 : 0;
}
