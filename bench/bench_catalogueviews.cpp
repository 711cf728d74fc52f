// Catalogue views on a provider-sized catalogue: 100k items (60k live channels in 400 groups,
// 20k films in 200 groups, 19.5k series in 150 groups, 500 local episodes of 25 series),
// 1k hidden ids, 1k favourites and 20 hidden groups.
//
//   taskset -c 2 bench_catalogueviews --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Each iteration changes one list the views watch (as a user's action does) and reads the view
// back, so the figure is one whole recompute through the state container: the change, the
// staleness check and the pass over the catalogue. BM_ContentListChange is what a new
// catalogue costs the views: the index pass, then every list the home screen shows.

#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/local/localgroups.h"
#include "catalogue/views/categorytexts.h"
#include "catalogue/views/contentlanguage.h"
#include "catalogue/views/favorites.h"
#include "catalogue/views/grouplists.h"
#include "catalogue/views/hiddenchannels.h"
#include "catalogue/views/hiddengroups.h"
#include "catalogue/views/homerows.h"
#include "catalogue/views/selectedcategory.h"
#include "catalogue/views/visibleitems.h"
#include "core/resume/resumenotifier.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>
#include <random>

namespace {

using namespace kelm;

const char *const kCountries[] = {"FR", "UK", "DE", "ES", "IT", "AR", "TR", "PT", "NL", "PL"};

QString groupName(const char *prefix, int i)
{
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(prefix), QLatin1String(kCountries[i % 10])).arg(i);
}

// Items shaped like the Xtream parser's: the same extras in the same order.
ContentItemPtr xtreamItem(int n, const QString &group, const QString &type, std::mt19937 &random)
{
    const QString serverId = QString::number(100000 + n);
    ExtraMap extra;
    extra.reserve(9);
    extra.insert(QStringLiteral("type"), type);
    extra.insert(QStringLiteral("account_host"), QStringLiteral("http://provider.example:8080"));
    extra.insert(QStringLiteral("account_user"), QStringLiteral("user"));
    extra.insert(QStringLiteral("account_pass"), QStringLiteral("pass"));
    extra.insert(QStringLiteral("profile_id"), QStringLiteral("3f2c9a7e-5b1d-4c8e-9f00-1a2b3c4d5e6f"));
    extra.insert(QStringLiteral("original_id"), serverId);
    if (type == u"live") {
        extra.insert(QStringLiteral("tv_archive"), qint64(random() % 5 == 0));
        extra.insert(QStringLiteral("epgId"), QStringLiteral("ch%1.fr").arg(serverId));
    } else {
        extra.insert(QStringLiteral("rating"), QStringLiteral("7.%1").arg(random() % 10));
        extra.insert(QStringLiteral("year"), QString::number(1980 + random() % 45));
        extra.insert(QStringLiteral("plot"), QStringLiteral("Un résumé de quelques mots."));
    }
    return makeContentItem(QStringLiteral("3f2c9a7e-5b1d-4c8e-9f00-1a2b3c4d5e6f_") + serverId,
                           QStringLiteral("%1 | Programme %2 HD").arg(QLatin1String(kCountries[n % 10])).arg(n),
                           group, QStringLiteral("http://provider.example:8080/live/user/pass/%1.ts").arg(serverId),
                           QStringLiteral("http://logos.example/%1.png").arg(serverId), std::nullopt, std::move(extra));
}

ContentItemPtr localEpisode(int n)
{
    ExtraMap extra;
    extra.insert(QStringLiteral("is_local"), true);
    extra.insert(QStringLiteral("type"), QStringLiteral("series_episode"));
    extra.insert(QStringLiteral("season"), QString::number(1 + n % 3));
    extra.insert(QStringLiteral("episode"), QString::number(1 + n / 75));
    extra.insert(QStringLiteral("series_name"), QStringLiteral("Série locale %1").arg(n % 25));
    return makeContentItem(QStringLiteral("local-%1").arg(n), QStringLiteral("Épisode %1").arg(n), LocalSeriesGroup,
                           QStringLiteral("file:///media/series/%1.mkv").arg(n), std::nullopt, std::nullopt,
                           std::move(extra));
}

struct Catalogue {
    ContentList items;
    QStringList hiddenIds, favorites, hiddenGroups;
};

const Catalogue &catalogue()
{
    static const Catalogue c = [] {
        std::mt19937 random(20261217);
        Catalogue out;
        out.items.reserve(100'000);
        // Xtream lists come in server order: the groups of neighbouring items differ.
        for (int i = 0; i < 60'000; ++i)
            out.items.push_back(xtreamItem(i, groupName("LIVE", int(random() % 400)), QStringLiteral("live"), random));
        for (int i = 0; i < 20'000; ++i)
            out.items.push_back(xtreamItem(60'000 + i, groupName("VOD", int(random() % 200)),
                                           i % 2 ? QStringLiteral("movie") : QStringLiteral("vod"), random));
        for (int i = 0; i < 19'500; ++i)
            out.items.push_back(
                xtreamItem(80'000 + i, groupName("SERIES", int(random() % 150)), QStringLiteral("series"), random));
        for (int i = 0; i < 500; ++i)
            out.items.push_back(localEpisode(i));
        for (int i = 0; i < 1000; ++i) {
            out.hiddenIds << out.items[random() % out.items.size()]->id;
            out.favorites << out.items[random() % out.items.size()]->id;
        }
        for (int i = 0; i < 20; ++i)
            out.hiddenGroups << groupName("LIVE", i * 7);
        return out;
    }();
    return c;
}

// A state container holding the catalogue and the user's lists (no boxes: nothing is written).
struct Views {
    StateContainer container;

    Views()
    {
        const Catalogue &c = catalogue();
        container.get(contentListProvider).publish(ContentListState::data(c.items));
        container.get(hiddenChannelsProvider).hideItems(c.hiddenIds);
        container.get(favoritesProvider).addFavorites(c.favorites);
        container.get(hiddenGroupsProvider).hideAllGroups(c.hiddenGroups);
        ResumeMap positions;
        for (int i = 0; i < 200; ++i)
            positions.insert(c.items[size_t(60'000 + i * 150)]->id, {600.0 + i, 5400, 1'700'000'000'000 + i});
        container.get(resumeProvider).publish(positions);
    }
};

void BM_IndexBuild(benchmark::State &state)
{
    auto items = std::make_shared<const ContentList>(catalogue().items);
    for (auto _ : state) {
        CatalogueIndex index(items);
        benchmark::DoNotOptimize(index.groups().size());
    }
}
BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond);

// A favourite toggled (a list every category watches), then the visible list of the category.
void BM_VisibleItems(benchmark::State &state, const QString &category)
{
    Views views;
    StateContainer &c = views.container;
    c.get(selectedCategoryProvider).select(category);
    ComputedHolder<ContentList> &visible = c.get(visibleItemsProvider);
    FavoritesNotifier &favorites = c.get(favoritesProvider);
    const QString id = catalogue().items[12345]->id;
    const int before = visible.computeCount();
    size_t shown = 0;
    for (auto _ : state) {
        favorites.toggleFavorite(id);
        shown = visible.value().size();
        benchmark::DoNotOptimize(shown);
    }
    if (visible.computeCount() - before != int(state.iterations()))
        state.SkipWithError("the view did not recompute at every iteration");
    state.counters["items"] = double(shown);
}
BENCHMARK_CAPTURE(BM_VisibleItems, all, AllCategory)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VisibleItems, all_live, AllLiveCategory)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VisibleItems, all_films, AllFilmsCategory)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VisibleItems, favorites, FavoritesCategory)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VisibleItems, one_group, groupName("LIVE", 3))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VisibleItems, local_series, LocalSeriesGroup)->Unit(benchmark::kMillisecond);

// A group hidden or shown again, then the four group lists of the sidebar.
void BM_GroupLists(benchmark::State &state)
{
    Views views;
    StateContainer &c = views.container;
    HiddenGroupsNotifier &hidden = c.get(hiddenGroupsProvider);
    const QString group = groupName("VOD", 11);
    qsizetype names = 0;
    for (auto _ : state) {
        hidden.toggleHiddenGroup(group);
        names = c.get(liveGroupsProvider).value().size() + c.get(movieGroupsProvider).value().size()
                + c.get(seriesGroupsProvider).value().size() + c.get(allGroupsProvider).value().size();
        benchmark::DoNotOptimize(names);
    }
    state.counters["names"] = double(names);
}
BENCHMARK(BM_GroupLists)->Unit(benchmark::kMillisecond);

// The content language changed, then the three home rows.
void BM_HomeRows(benchmark::State &state)
{
    Views views;
    StateContainer &c = views.container;
    ContentLanguageNotifier &language = c.get(contentLanguageProvider);
    const QString codes[] = {QStringLiteral("FR"), QStringLiteral("NL")};
    int turn = 0;
    size_t shown = 0;
    for (auto _ : state) {
        language.setCode(codes[turn++ % 2]);
        shown = c.get(recentMoviesProvider).value().size() + c.get(recentSeriesProvider).value().size()
                + c.get(continueWatchingProvider).value().size();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["items"] = double(shown);
}
BENCHMARK(BM_HomeRows)->Unit(benchmark::kMillisecond);

// A resume position saved (as the player does every 30 s), then the continue-watching row.
void BM_ContinueWatching(benchmark::State &state)
{
    Views views;
    StateContainer &c = views.container;
    ResumeNotifier &resume = c.get(resumeProvider);
    const QString id = catalogue().items[70'000]->id;
    qint64 ts = 1'800'000'000'000;
    for (auto _ : state) {
        ResumeMap next = resume.value();
        next.insert(id, {900, 5400, ts++});
        resume.publish(std::move(next));
        benchmark::DoNotOptimize(c.get(continueWatchingProvider).value().size());
    }
}
BENCHMARK(BM_ContinueWatching)->Unit(benchmark::kMillisecond);

// A new catalogue published, then everything the home screen and the sidebar show. Two lists
// take turns so that freeing the old catalogue (the content list's cost) stays out of the figure.
void BM_ContentListChange(benchmark::State &state)
{
    Views views;
    StateContainer &c = views.container;
    c.get(selectedCategoryProvider).select(AllLiveCategory);
    const std::shared_ptr<const ContentList> lists[] = {std::make_shared<const ContentList>(catalogue().items),
                                                        std::make_shared<const ContentList>(catalogue().items)};
    int turn = 0;
    for (auto _ : state) {
        c.get(contentListProvider).publish(ContentListState::data(lists[turn++ % 2]));
        size_t n = c.get(visibleItemsProvider).value().size();
        for (const auto *p : {&liveGroupsProvider, &movieGroupsProvider, &seriesGroupsProvider, &allGroupsProvider})
            n += size_t(c.get(*p).value().size());
        n += c.get(recentMoviesProvider).value().size() + c.get(recentSeriesProvider).value().size()
             + c.get(continueWatchingProvider).value().size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ContentListChange)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the views post their notifications to its event loop
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
