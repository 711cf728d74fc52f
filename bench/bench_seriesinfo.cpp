// Reading a long series' information: 30 seasons of 50 episodes (about 400 KB), the reply the
// series page waits for. It runs on a worker thread; the figure says how long the page shows its
// spinner after the bytes arrived, and that the UI thread has nothing of it to do.
//
//   taskset -c 2 bench_seriesinfo --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "catalogue/details/seriesinforeply.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

using namespace kelm;

QByteArray longSeriesInfo(int seasons, int episodes)
{
    QByteArray json = R"({"seasons":[],"info":{"name":"Longue série","cover":"","plot":"Trente saisons.","genre":"Drame"},"episodes":{)";
    for (int s = 1; s <= seasons; ++s) {
        json += (s > 1 ? ",\"" : "\"") + QByteArray::number(s) + "\":[";
        for (int e = episodes; e >= 1; --e) { // listed backwards: the reader sorts them
            const QByteArray id = QByteArray::number(s * 1000 + e);
            json += (e < episodes ? "," : "") + QByteArray(R"({"id":")") + id + R"(","episode_num":)"
                    + QByteArray::number(e) + R"(,"title":"Épisode )" + QByteArray::number(e)
                    + R"(","container_extension":"mkv","season":)" + QByteArray::number(s)
                    + R"(,"info":{"plot":"Résumé de l'épisode )" + id
                    + R"(.","duration_secs":2700,"movie_image":"https://img.example/ep.jpg","rating":7.5}})";
        }
        json += ']';
    }
    return json + "}}";
}

void BM_ReadLongSeries(benchmark::State &state)
{
    const QByteArray body = longSeriesInfo(30, 50);
    const SeriesInfo fallback{QStringLiteral("Longue série"), QString(), QString(), QString()};
    size_t episodes = 0;
    for (auto _ : state) {
        Result<SeriesInfoReply> reply = readSeriesInfoReply(body, "application/json", fallback);
        episodes = 0;
        for (const SeriesSeason &season : reply->seasons)
            episodes += season.episodes.size();
        benchmark::DoNotOptimize(episodes);
    }
    state.counters["episodes"] = double(episodes);
    state.counters["kB"] = double(body.size()) / 1024;
}
BENCHMARK(BM_ReadLongSeries)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
