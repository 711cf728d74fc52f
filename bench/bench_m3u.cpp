// Parse time of a provider-sized M3U playlist (100k entries, ~21 MB) already in memory.
//
//   bench_m3u --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//   bench_m3u --write-playlist /tmp/bench.m3u   (writes the generated playlist and exits)
//
// The playlist is generated, the same way at every run, so the figures compare across runs
// and with the Node peer in bench/m3u-peer/.

#include "catalogue/m3u/m3uparser.h"
#include "catalogue/m3u/sha1.h"
#include "playlistdata.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kEntries = benchdata::kPlaylistEntries;

const QByteArray &playlist()
{
    static const QByteArray text = benchdata::generatePlaylist(kEntries);
    return text;
}

void BM_ParseM3u(benchmark::State &state)
{
    const QByteArray &text = playlist();
    for (auto _ : state) {
        auto items = kelm::parseM3u(QByteArrayView(text), u"3f1c1f5e-profile");
        if (!items || items->size() != size_t(kEntries))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(items);
        // Freeing 100k items is not part of the parse.
        state.PauseTiming();
        { auto drop = std::move(items); }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["entries"] = kEntries;
    state.counters["MB"] = double(text.size()) / 1e6;
    state.counters["sha_ni"] = kelm::Sha1::usesCpuInstructions() ? 1 : 0;
}
double fastest(const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); }

// The minimum beside the median: on a shared machine it shows the uncontended cost.
BENCHMARK(BM_ParseM3u)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", fastest);

// The floor: counting the lines of the same bytes, nothing built.
void BM_CountLines(benchmark::State &state)
{
    const QByteArray &text = playlist();
    for (auto _ : state) {
        qsizetype lines = 0;
        const char *p = text.constData();
        const char *end = p + text.size();
        while (const void *nl = std::memchr(p, '\n', size_t(end - p))) {
            ++lines;
            p = static_cast<const char *>(nl) + 1;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_CountLines)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", fastest);

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--write-playlist") == 0) {
            QFile file(QString::fromLocal8Bit(argv[i + 1]));
            if (!file.open(QIODevice::WriteOnly) || file.write(playlist()) != playlist().size()) {
                std::fprintf(stderr, "cannot write %s\n", argv[i + 1]);
                return 1;
            }
            std::printf("%lld bytes, %d entries\n", static_cast<long long>(playlist().size()), kEntries);
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
