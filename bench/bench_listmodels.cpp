// The catalogue list model on a catalogue of real size (100k items): a new snapshot, the
// first page a view reads after it, and the local changes a screen makes on it (a favourite
// toggled, a few channels hidden).
#include "catalogue/models/contentitemmodel.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace kelm;

namespace {

constexpr int kItems = 100'000;
constexpr int kFavorites = 500;
constexpr int kPage = 48; // tiles on a full-screen grid

ContentItemModel::Snapshot makeCatalogue(const QString &account)
{
    ContentList list;
    list.reserve(kItems);
    for (int i = 0; i < kItems; ++i) {
        ExtraMap extra{{QStringLiteral("type"), BoxValue(i % 3 == 0 ? QStringLiteral("movie") : QStringLiteral("live"))}};
        list.push_back(makeContentItem(account + QStringLiteral("-") + QString::number(i),
                                       QStringLiteral("Chaîne numéro %1 HD").arg(i),
                                       QStringLiteral("Groupe %1").arg(i % 200),
                                       QStringLiteral("http://provider.test/live/u/p/%1.ts").arg(i),
                                       QStringLiteral("http://logos.test/%1.png").arg(i), std::nullopt, std::move(extra)));
    }
    return std::make_shared<const ContentList>(std::move(list));
}

QStringList favoriteIds(const QString &account)
{
    QStringList ids;
    for (int i = 0; i < kFavorites; ++i)
        ids << account + QStringLiteral("-") + QString::number(i * 197);
    return ids;
}

// What a view does after a reset: read the roles of the first page.
void readFirstPage(const ContentItemModel &model)
{
    for (int row = 0; row < kPage && row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        for (int role : {ContentItemModel::ItemIdRole, ContentItemModel::NameRole, ContentItemModel::LogoRole,
                         ContentItemModel::FavoriteRole, ContentItemModel::SelectedRole})
            benchmark::DoNotOptimize(model.data(index, role));
    }
}

const ContentItemModel::Snapshot &catalogueA()
{
    static const auto s = makeCatalogue(QStringLiteral("a"));
    return s;
}

const ContentItemModel::Snapshot &catalogueB()
{
    static const auto s = makeCatalogue(QStringLiteral("b"));
    return s;
}

// A new catalogue replaces the shown one, and the view reads its first page.
void BM_ResetTo100kSnapshot(benchmark::State &state)
{
    ContentItemModel model;
    model.setFavoriteIds(favoriteIds(QStringLiteral("a")));
    bool flip = false;
    for (auto _ : state) {
        model.setItems(flip ? catalogueA() : catalogueB());
        readFirstPage(model);
        flip = !flip;
    }
}
BENCHMARK(BM_ResetTo100kSnapshot)->Unit(benchmark::kMicrosecond);

// The first favourite toggled after a new snapshot: the rows are searched for the one id.
void BM_FirstFavouriteToggleAfterReset(benchmark::State &state)
{
    ContentItemModel model;
    QStringList favorites = favoriteIds(QStringLiteral("a"));
    model.setFavoriteIds(favorites);
    const QStringList toggled = favorites + QStringList{QStringLiteral("a-12345")};
    for (auto _ : state) {
        state.PauseTiming();
        model.setItems(nullptr);
        model.setFavoriteIds(favorites); // on an empty model: no index built here
        model.setItems(catalogueA());
        state.ResumeTiming();
        model.setFavoriteIds(toggled);
    }
}
BENCHMARK(BM_FirstFavouriteToggleAfterReset)->Unit(benchmark::kMillisecond);

// A whole new favourites list after a new snapshot (a restored backup): builds the id ->
// row index once.
void BM_NewFavouritesListAfterReset(benchmark::State &state)
{
    ContentItemModel model;
    const QStringList before = favoriteIds(QStringLiteral("a"));
    QStringList after;
    for (int i = 0; i < kFavorites; ++i)
        after << QStringLiteral("a-") + QString::number(i * 191 + 7);
    for (auto _ : state) {
        state.PauseTiming();
        model.setItems(nullptr);
        model.setFavoriteIds(before);
        model.setItems(catalogueA());
        state.ResumeTiming();
        model.setFavoriteIds(after);
    }
}
BENCHMARK(BM_NewFavouritesListAfterReset)->Unit(benchmark::kMillisecond);

// One favourite toggled on a shown catalogue: one row told, among 100k.
void BM_FavouriteToggle(benchmark::State &state)
{
    ContentItemModel model;
    model.setItems(catalogueA());
    const QStringList favorites = favoriteIds(QStringLiteral("a"));
    const QStringList toggled = favorites + QStringList{QStringLiteral("a-12345")};
    model.setFavoriteIds(favorites);
    model.setFavoriteIds(toggled); // index built
    qint64 rowsTold = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex &a, const QModelIndex &b) { rowsTold += b.row() - a.row() + 1; });
    bool on = false;
    for (auto _ : state) {
        model.setFavoriteIds(on ? toggled : favorites);
        on = !on;
    }
    state.counters["rows_told_per_change"] = double(rowsTold) / double(state.iterations());
}
BENCHMARK(BM_FavouriteToggle)->Unit(benchmark::kMicrosecond);

// Three channels hidden: the new snapshot shares the other items, and the views are told of
// three removed rows instead of a reset.
void BM_HideThreeItems(benchmark::State &state)
{
    const ContentItemModel::Snapshot full = catalogueA();
    ContentList shorter(*full);
    shorter.erase(shorter.begin() + 90'000);
    shorter.erase(shorter.begin() + 50'000);
    shorter.erase(shorter.begin() + 10);
    const auto hidden = std::make_shared<const ContentList>(std::move(shorter));
    ContentItemModel model;
    qint64 resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    for (auto _ : state) {
        state.PauseTiming();
        model.setItems(full);
        resets = 0;
        state.ResumeTiming();
        model.setItems(hidden);
    }
    state.counters["resets"] = double(resets);
}
BENCHMARK(BM_HideThreeItems)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
