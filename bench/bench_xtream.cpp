// Xtream catalogue: JSON reply bytes to content items, for a provider-sized account
// (60k live channels, 20k films, 20k series, ~42 MB of JSON in all).
//
//   bench_xtream --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// The replies are generated the same way at every run. BM_SimdjsonParseOnly parses the
// same bytes with simdjson alone and is the floor for BM_XtreamCatalogueToItems;
// BM_FreeCatalogue is the cost of dropping such a list again.

#include "xtreamdata.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

namespace {

using namespace kelm;
using namespace benchdata;

const Replies &replies()
{
    static const Replies generated = generateReplies();
    return generated;
}

void BM_XtreamCatalogueToItems(benchmark::State &state)
{
    const Replies &r = replies();
    const XtreamCatalogueInput input = inputFor(r);
    size_t count = 0;
    for (auto _ : state) {
        Result<ContentList> items = parseXtreamCatalogue(input);
        if (!items) {
            state.SkipWithError("parse failed");
            return;
        }
        count = items->size();
        benchmark::DoNotOptimize(items);
        // Freeing the list is the old catalogue's cost, paid when it is replaced: not timed here.
        state.PauseTiming();
        items = makeError(QString());
        state.ResumeTiming();
    }
    state.counters["items"] = double(count);
    state.SetBytesProcessed(int64_t(state.iterations()) * r.bytes());
}
BENCHMARK(BM_XtreamCatalogueToItems)->Unit(benchmark::kMillisecond)->UseRealTime();

// What freeing a replaced catalogue costs, on whichever thread drops the last reference.
void BM_FreeCatalogue(benchmark::State &state)
{
    const XtreamCatalogueInput input = inputFor(replies());
    for (auto _ : state) {
        state.PauseTiming();
        Result<ContentList> items = parseXtreamCatalogue(input);
        state.ResumeTiming();
        items = makeError(QString());
    }
}
BENCHMARK(BM_FreeCatalogue)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: simdjson's DOM parse of the same three replies, nothing built.
void BM_SimdjsonParseOnly(benchmark::State &state)
{
    const Replies &r = replies();
    simdjson::dom::parser parser;
    for (auto _ : state) {
        size_t elements = 0;
        for (const QByteArray *json : {&r.live, &r.vod, &r.series}) {
            simdjson::dom::array list;
            if (parser.parse(json->constData(), size_t(json->size())).get_array().get(list)) {
                state.SkipWithError("simdjson parse failed");
                return;
            }
            elements += list.size();
        }
        benchmark::DoNotOptimize(elements);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * r.bytes());
}
BENCHMARK(BM_SimdjsonParseOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
