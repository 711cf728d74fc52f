// Peak memory and time of a guide downloaded the way the app downloads it: the guide store's
// refresh (EpgNotifier::refreshEpgSources) against the loopback test server, the body parsed
// while it arrives, then published and written to the guide cache.
//
//   bench_guide_download                        every workload, each in a child process of its own
//   bench_guide_download --workload=NAME        one of them
//   bench_guide_download --child --url=URL --workload=NAME
//                                               the measured process (started by the above)
//
// Workloads: guide_download_1m (1M programmes, ~0.4 GB of XML) and guide_download_1gb (a
// 1.07 GB guide). Per workload it prints
//   RESULT <workload>.peak_rss <MiB> MiB     peak resident memory of the downloading process
//   RESULT <workload>.kept <MiB> MiB         programme data the published guide keeps
//   RESULT <workload>.ratio <x> x            peak_rss / kept
//   RESULT <workload>.seconds <s> s          request sent to guide published
// "kept" counts what the guide map holds: the programme records, the UTF-16 text of their
// titles and descriptions and each channel id once; no allocation headers nor the
// allocator's own overhead. The peak covers the whole path, the cache file write included.
#include "benchargs.h"
#include "catalogue/guide/epgnotifier.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/settings/settings.h"
#include "core/clock.h"
#include "guidedata.h"
#include "support/loopbackhttpserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>

using namespace kelm;
using bench::argValue;

namespace {

struct Workload {
    const char *name;
    qint64 programmes;
};
// The second guide is 1.07 GB of XML with the generator's programmes of ~0.4 kB.
constexpr Workload kWorkloads[] = {{"guide_download_1m", 1'000'000}, {"guide_download_1gb", 2'450'000}};


double mib(qint64 bytes) { return double(bytes) / (1024.0 * 1024.0); }

qint64 peakRssBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024; // kilobytes on Linux
}


template <typename Predicate>
void spinUntil(Predicate &&done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
}

int measure(const QString &url, const QByteArray &workload)
{
    QTemporaryDir data;
    if (!data.isValid())
        return 1;
    // last_epg_update goes to a settingsBox of its own, as in the app.
    BoxStore store;
    store.initialise(data.path());
    if (!store.open(BoxNames::settings))
        return 1;
    EpgNotifier notifier(data.path(), Settings(&store), systemClock());
    std::optional<bool> saved;
    QObject::connect(&notifier, &EpgNotifier::cacheSaveFinished, [&](bool ok) { saved = ok; });

    const qint64 before = peakRssBytes();
    const auto start = std::chrono::steady_clock::now();
    notifier.refreshEpgSources({url}); // runs on by itself, as the app starts it
    spinUntil([&] { return !notifier.isBusy(); });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const qint64 peakDownload = peakRssBytes();
    if (!notifier.guide() || notifier.guide()->map().isEmpty()) {
        std::fprintf(stderr, "%s: no guide was published\n", workload.constData());
        return 1;
    }
    const qint64 kept = benchdata::programmeDataBytes(notifier.guide()->map());
    const qint64 programmes = notifier.guide()->map().programmeCount();
    spinUntil([&] { return saved.has_value(); });
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const qint64 peak = peakRssBytes();

    std::printf("# %s: %lld programmes; peak before %.0f MiB, after the download %.0f MiB, after the cache write "
                "%.0f MiB (%.1f s in all, cache %s)\n",
                workload.constData(), static_cast<long long>(programmes), mib(before), mib(peakDownload), mib(peak),
                total, *saved ? "written" : "NOT written");
    std::printf("RESULT %s.peak_rss %.0f MiB\n", workload.constData(), mib(peak));
    std::printf("RESULT %s.kept %.0f MiB\n", workload.constData(), mib(kept));
    std::printf("RESULT %s.ratio %.2f x\n", workload.constData(), double(peak) / double(kept));
    std::printf("RESULT %s.seconds %.2f s\n", workload.constData(), seconds);
    std::fflush(stdout);
    return 0;
}

int runWorkload(const Workload &w)
{
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("guide.xml"));
    if (!work.isValid() || !benchdata::writeGuideFile(path, w.programmes, false)) {
        std::fprintf(stderr, "cannot write the guide for %s\n", w.name);
        return 1;
    }
    std::printf("# %s: %.0f MB of XML\n", w.name, double(QFileInfo(path).size()) / 1e6);
    std::fflush(stdout);
    test::LoopbackHttpServer server; // on its own thread: it serves while this one waits
    server.serveFile(QStringLiteral("/guide.xml"), path, "application/xml");

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QStringLiteral("--url=") + server.url(QStringLiteral("/guide.xml")),
                 QStringLiteral("--workload=") + QLatin1String(w.name)});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", w.name);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString workload = argValue(argc, argv, "--workload");
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--child") == 0)
            return measure(argValue(argc, argv, "--url"), workload.toUtf8());
    int failures = 0;
    bool found = false;
    for (const Workload &w : kWorkloads) {
        if (!workload.isEmpty() && workload != QLatin1String(w.name))
            continue;
        found = true;
        failures += runWorkload(w);
    }
    if (!found) {
        std::fprintf(stderr, "unknown workload %s\n", qPrintable(workload));
        return 2;
    }
    return failures ? 1 : 0;
}
