// The parental PIN check (run on the UI thread when a PIN is entered and when a plain stored
// PIN is replaced at start) and the sidebar's entry list on a large catalogue's group lists.
#include "core/parental/parentalpin.h"
#include "features/home/sidebar/sidebarentries.h"

#include <benchmark/benchmark.h>

using namespace kelm;

static void BM_CheckEnteredPin(benchmark::State &state)
{
    const QString stored = digestParentalPin(QStringLiteral("2580"));
    for (auto _ : state)
        benchmark::DoNotOptimize(checkEnteredPin(QStringLiteral("2581"), stored));
}
BENCHMARK(BM_CheckEnteredPin)->Unit(benchmark::kMillisecond);

// 3,000 groups across the three kinds, every section open, 200 locked groups.
static void BM_BuildSidebarEntries(benchmark::State &state)
{
    SidebarInputs in;
    in.language = QStringLiteral("fr");
    for (int i = 0; i < 1000; ++i) {
        in.live << QStringLiteral("Chaînes %1").arg(i);
        in.movies << QStringLiteral("Films %1").arg(i);
        in.series << QStringLiteral("Séries %1").arg(i);
    }
    in.all = in.live + in.movies + in.series;
    for (int i = 0; i < 200; ++i)
        in.lock.lockedGroups << QStringLiteral("Chaînes %1").arg(i * 5);
    in.lock.active = true;
    in.selected = QStringLiteral("Films 500");
    in.openSections = {QStringLiteral("live"), QStringLiteral("movies"), QStringLiteral("series")};
    for (auto _ : state)
        benchmark::DoNotOptimize(buildSidebarEntries(in));
}
BENCHMARK(BM_BuildSidebarEntries)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
