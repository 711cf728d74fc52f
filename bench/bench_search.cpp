// Global search on a large catalogue: 200k items (120k live channels, 40k films, 40k series)
// with names shaped like providers' ("FR | TF1 Séries 1234 FHD", "Le Grand Voyage 2019 HD").
//
//   taskset -c 2 bench_search --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// BM_Keystroke is one keystroke as the search screen meets it: the query holder publishes,
// the results are read back (the pass over the names, the hidden lists and the three tabs) and
// the three tab models take the new lists. Most cases alternate between two texts with the same
// needle ("hd" and "hd "), so every iteration recomputes the whole search; "typing" walks a word
// forth and back. The counters give the single keystrokes' min, median and max in milliseconds.

#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/models/contentitemmodel.h"
#include "catalogue/search/searchnameindex.h"
#include "catalogue/search/searchquery.h"
#include "catalogue/search/searchresults.h"
#include "catalogue/views/hiddenchannels.h"
#include "catalogue/views/hiddengroups.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>

namespace {

using namespace kelm;

const char *const kCountries[] = {"FR", "UK", "DE", "ES", "IT", "AR", "TR", "PT", "NL", "PL"};
const char *const kWords[] = {"Sport", "Cinéma", "Info", "Musique", "Enfants", "Voyage", "Nature", "Histoire",
                              "Comédie", "Drame", "Policier", "Aventure", "Science", "Cuisine", "Jeunesse",
                              "Documentaire", "Action", "Famille", "Western", "Animation", "Grand", "Petit",
                              "Nuit", "Soleil", "Étoile", "Rivière", "Montagne", "Ville", "Océan", "Forêt"};
const char *const kQualities[] = {"HD", "FHD", "4K HD", "HD", "SD", "HEVC HD", "HD", ""};

QString word(std::mt19937 &random)
{
    return QString::fromUtf8(kWords[random() % std::size(kWords)]);
}

ContentItemPtr makeItem(int n, const QString &type, std::mt19937 &random)
{
    const char *country = kCountries[random() % std::size(kCountries)];
    const QString quality = QString::fromLatin1(kQualities[random() % std::size(kQualities)]);
    QString name;
    if (type == u"live")
        name = QStringLiteral("%1 | %2 %3 %4").arg(QLatin1String(country), word(random)).arg(n).arg(quality);
    else
        name = QStringLiteral("%1 %2 %3 %4").arg(word(random), word(random)).arg(1950 + random() % 75).arg(quality);
    ExtraMap extra;
    extra.insert(QStringLiteral("type"), type);
    extra.insert(QStringLiteral("original_id"), QString::number(n));
    return makeContentItem(QStringLiteral("p1_%1").arg(n), name.trimmed(),
                           QStringLiteral("%1 %2").arg(QLatin1String(country), word(random)),
                           QStringLiteral("http://provider.example/x/%1").arg(n), std::nullopt, std::nullopt,
                           std::move(extra));
}

const ContentList &catalogue()
{
    static const ContentList items = [] {
        std::mt19937 random(20260512);
        ContentList out;
        out.reserve(200'000);
        for (int i = 0; i < 120'000; ++i)
            out.push_back(makeItem(i, QStringLiteral("live"), random));
        for (int i = 0; i < 40'000; ++i)
            out.push_back(makeItem(120'000 + i, i % 2 ? QStringLiteral("movie") : QStringLiteral("vod"), random));
        for (int i = 0; i < 40'000; ++i)
            out.push_back(makeItem(160'000 + i, QStringLiteral("series"), random));
        return out;
    }();
    return items;
}

struct SearchSetup {
    StateContainer container;
    ContentItemModel live, movies, series;

    SearchSetup()
    {
        const ContentList &items = catalogue();
        container.get(contentListProvider).publish(ContentListState::data(items));
        QStringList hidden;
        for (int i = 0; i < 1000; ++i)
            hidden << items[size_t(i) * 197]->id;
        container.get(hiddenChannelsProvider).hideItems(hidden);
        container.get(hiddenGroupsProvider).hideAllGroups({QStringLiteral("FR Sport"), QStringLiteral("UK Info")});
        container.get(searchNameIndexProvider).value(); // built once per catalogue, not per keystroke
    }
};

void reportSpread(benchmark::State &state, std::vector<double> &ms)
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["min_ms"] = ms.front();
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
}

void BM_Keystroke(benchmark::State &state, QStringList texts)
{
    SearchSetup setup;
    StateContainer &c = setup.container;
    SearchQueryHolder &query = c.get(searchQueryProvider);
    ComputedHolder<SearchResults> &results = c.get(searchResultsProvider);
    std::vector<double> ms;
    size_t hits = 0;
    qsizetype turn = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        query.setQuery(texts[turn++ % texts.size()]);
        const SearchResults &found = results.value();
        setup.live.setItems(found.live);
        setup.movies.setItems(found.movies);
        setup.series.setItems(found.series);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        hits = found.live->size() + found.movies->size() + found.series->size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
    reportSpread(state, ms);
}
// One letter finds nothing, by rule: the floor of a keystroke.
BENCHMARK_CAPTURE(BM_Keystroke, one_letter, QStringList{QStringLiteral("h"), QStringLiteral("h ")})
    ->Unit(benchmark::kMillisecond);
// Two letters that most names hold (148k of 200k hits).
BENCHMARK_CAPTURE(BM_Keystroke, two_letters_most, QStringList{QStringLiteral("hd"), QStringLiteral("hd ")})
    ->Unit(benchmark::kMillisecond);
// Two letters no name holds: the pass over the names alone.
BENCHMARK_CAPTURE(BM_Keystroke, two_letters_none, QStringList{QStringLiteral("zq"), QStringLiteral("zq ")})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, five_letters, QStringList{QStringLiteral("voyag"), QStringLiteral("voyag ")})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, accented, QStringList{QStringLiteral("comédie"), QStringLiteral("COMÉDIE")})
    ->Unit(benchmark::kMillisecond);
// Someone typing and correcting: every keystroke changes the hits and the three tab models
// take new lists (from nothing to 12k hits and back).
BENCHMARK_CAPTURE(BM_Keystroke, typing,
                  QStringList{QStringLiteral("s"), QStringLiteral("sp"), QStringLiteral("spo"), QStringLiteral("spor"),
                              QStringLiteral("sport"), QStringLiteral("spor"), QStringLiteral("spo"),
                              QStringLiteral("sp")})
    ->Unit(benchmark::kMillisecond);

// What a new catalogue costs the search once: the lower-cased names of every item.
void BM_NameIndexBuild(benchmark::State &state)
{
    const CatalogueIndex index(std::make_shared<const ContentList>(catalogue()));
    for (auto _ : state) {
        SearchNameIndex names(index);
        benchmark::DoNotOptimize(names.size());
    }
}
BENCHMARK(BM_NameIndexBuild)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
