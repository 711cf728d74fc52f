// The guide grid at provider size: 10k channels x 7 days, about 1.5M programmes (30 to 120
// minutes each, a few gaps and overlaps), on a 1280-pixel screen (1180 pixels of rows, 8 rows
// visible under the header panel).
//
//   taskset -c 3 bench_guidegrid --benchmark_repetitions=15 --benchmark_report_aggregates_only=true
//
// BM_GuideOpen is everything before the first screenful is drawn: the grid over the guide and
// the channel list, the first focus and the layout of the rows on screen. BM_RowLayout lays
// out one row, BM_Screenful the rows of one screen from nothing (what a new guide costs),
// BM_ScrollDown one step down (the new row comes in, every visible row looks up its cells)
// and BM_ScrollRight one step along the time axis over rows already laid out. BM_Select is a
// tap: the selection, and the rows to redraw found among the laid-out ones.
//
// The BM_Paint* benchmarks add what the guide screen's row items draw (GuideRowItem paints a
// row in 4-hour tiles, those under the viewport and one on each side): one tile, a screenful
// of tiles from nothing (the guide opened), the tiles a scroll down brings (one new row) and
// the worst step of a scroll along the time axis (a tile edge crossed: one new tile per row).

#include "catalogue/guide/grid/guidegeometry.h"
#include "catalogue/guide/grid/guidegrid.h"
#include "catalogue/guide/grid/guidenavigation.h"
#include "features/guide/guidecontroller.h"
#include "features/guide/guiderowitem.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <memory>
#include <random>

namespace {

using namespace kelm;

constexpr int kChannels = 10'000;
constexpr qint64 kMinute = 60'000;
const qint64 kNow = QDateTime(QDate(2026, 1, 14), QTime(20, 40), QTimeZone("Europe/Paris")).toMSecsSinceEpoch();
const GuideViewport kScreen{0, 0, 1180, 8 * GuideGeometry::RowHeight};

struct Data {
    GuidePtr guide;
    ContentList channels;
    qint64 programmes = 0;
};

// Built once: a guide of every channel over the window, the way providers send it.
const Data &data()
{
    static const Data d = [] {
        Data out;
        const GuideWindow window = GuideWindow::around(kNow);
        std::mt19937 rng(20260114);
        static const QString titles[] = {QStringLiteral("Le journal"), QStringLiteral("Météo"),
                                         QStringLiteral("Série : épisode 12"), QStringLiteral("Film du soir"),
                                         QStringLiteral("Magazine de la rédaction"), QStringLiteral("Sport")};
        GuideMap map;
        out.channels.reserve(kChannels);
        for (int c = 0; c < kChannels; ++c) {
            const QString key = QStringLiteral("chaine%1.fr").arg(c);
            ProgrammeList list;
            list.reserve(160);
            qint64 t = window.startMs() - 45 * kMinute;
            while (t < window.endMs() + 60 * kMinute) {
                const qint64 length = (30 + qint64(rng() % 7) * 15) * kMinute;
                qint64 start = t;
                if (rng() % 50 == 0)
                    start += 10 * kMinute; // a gap
                else if (rng() % 80 == 0)
                    start -= 5 * kMinute; // an overlap
                list.append(EpgProgramme{key, start, start + length, titles[rng() % 6], std::nullopt});
                t = start + length;
            }
            out.programmes += list.size();
            map.insertOrReplace(key, std::move(list));
            out.channels.push_back(makeContentItem(QStringLiteral("p_%1").arg(c), QStringLiteral("Chaîne %1").arg(c),
                                                   QStringLiteral("TNT"), QStringLiteral("http://x/%1.ts").arg(c),
                                                   std::nullopt, key));
        }
        out.guide = std::make_shared<const Guide>(std::move(map));
        return out;
    }();
    return d;
}

// Lays out and looks up what a screen shows: the row items' work before they draw.
int drawScreen(GuideGrid &grid, const GuideViewport &v)
{
    const int first = int(v.y / GuideGeometry::RowHeight);
    const int last = std::min(grid.rowCount(), int((v.y + v.height) / GuideGeometry::RowHeight) + 1);
    const qint32 from = qint32(v.x / GuideGeometry::PixelsPerMinute);
    const qint32 to = qint32((v.x + v.width) / GuideGeometry::PixelsPerMinute) + 1;
    int cells = 0;
    for (int r = first; r < last; ++r) {
        const auto [a, b] = grid.row(r).cellsBetween(from, to);
        for (int i = a; i < b; ++i)
            cells += grid.cellStates({r, i}, kNow).toInt() & 1;
        cells += b - a;
    }
    return cells;
}

void withFigures(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); });
}

// What opening the guide on `row` does before its first frame: the grid over the guide, the
// viewport where the screen opens it (now a third from the left), the focus on the row's
// programme on air, and the rows on screen laid out. Returns the viewport.
GuideViewport openAt(GuideGrid &grid, int row)
{
    const Data &d = data();
    grid.setChannels(d.channels);
    grid.setGuide(d.guide);
    GuideViewport v = kScreen;
    v.x = grid.window().initialScrollPx(kNow, v.width);
    v.y = double(row) * GuideGeometry::RowHeight;
    v = focusGuideAt(grid, row, kNow, v);
    benchmark::DoNotOptimize(drawScreen(grid, v));
    return v;
}

void BM_GuideOpen(benchmark::State &state)
{
    state.counters["programmes"] = double(data().programmes);
    for (auto _ : state) {
        GuideGrid grid(GuideWindow::around(kNow));
        benchmark::DoNotOptimize(openAt(grid, kChannels / 2));
    }
}
BENCHMARK(BM_GuideOpen)->Apply(withFigures);

void BM_RowLayout(benchmark::State &state)
{
    const Data &d = data();
    const GuideWindow window = GuideWindow::around(kNow);
    int c = 0;
    for (auto _ : state) {
        const GuideRowLayout row = GuideRowLayout::build(d.guide->map().at(c).programmes, c, window);
        benchmark::DoNotOptimize(row.cells().data());
        c = (c + 7919) % kChannels;
    }
}
BENCHMARK(BM_RowLayout)->Apply(withFigures);

void BM_Screenful(benchmark::State &state)
{
    const Data &d = data();
    GuideGrid grid(GuideWindow::around(kNow));
    grid.setChannels(d.channels);
    GuideViewport v = kScreen;
    v.x = grid.window().initialScrollPx(kNow, v.width);
    int screen = 0;
    for (auto _ : state) {
        grid.setGuide(d.guide); // every row laid out anew, as after a guide refresh
        v.y = double((screen * 97) % (kChannels - 10)) * GuideGeometry::RowHeight;
        benchmark::DoNotOptimize(drawScreen(grid, v));
        ++screen;
    }
}
BENCHMARK(BM_Screenful)->Apply(withFigures);

void BM_ScrollDown(benchmark::State &state)
{
    GuideGrid grid(GuideWindow::around(kNow));
    GuideViewport v = openAt(grid, 0);
    for (auto _ : state) {
        if (grid.focus().row == kChannels - 1) {
            state.PauseTiming();
            v = openAt(grid, 0); // a new guide: every row laid out anew
            state.ResumeTiming();
        }
        v = moveGuideFocus(grid, GuideMove::Down, v);
        benchmark::DoNotOptimize(drawScreen(grid, v));
    }
}
BENCHMARK(BM_ScrollDown)->Apply(withFigures);

void BM_ScrollRight(benchmark::State &state)
{
    GuideGrid grid(GuideWindow::around(kNow));
    GuideViewport v = openAt(grid, 4000);
    const double end = grid.window().widthPx() - v.width;
    for (auto _ : state) {
        v.x = v.x + 16 >= end ? 0 : v.x + 16; // a frame of a smooth scroll
        benchmark::DoNotOptimize(drawScreen(grid, v));
    }
}
BENCHMARK(BM_ScrollRight)->Apply(withFigures);

void BM_Select(benchmark::State &state)
{
    GuideGrid grid(GuideWindow::around(kNow));
    openAt(grid, 100);
    int redrawn = 0;
    QObject::connect(&grid, &GuideGrid::rowChanged, [&](int) { ++redrawn; });
    int row = 100;
    for (auto _ : state) {
        row = row == 107 ? 100 : row + 1;
        const int cell = grid.row(row).cellAt(grid.anchorMinute());
        grid.activate({row, cell}, kNow);
    }
    state.counters["redrawn_per_tap"] = double(redrawn) / double(state.iterations());
}
BENCHMARK(BM_Select)->Apply(withFigures);

// A clock that stands at kNow: the cell states of the painted tiles.
class FixedClock final : public Clock {
public:
    qint64 nowMs() const override { return kNow; }
};

// A guide screen's controller over the benchmark's grid, opened on `row`.
struct PaintedGuide {
    FixedClock clock;
    GuideController controller;
    GuideViewport viewport;

    explicit PaintedGuide(int row)
    {
        controller.setClock(clock);
        viewport = openAt(controller.grid(), row);
    }
    // The tiles a row item keeps for the viewport: under it and one on each side.
    std::pair<int, int> tiles(const GuideViewport &v) const
    {
        const int last = controller.gridWidth() / GuideRowItem::TileWidth;
        return {std::max(0, int(v.x / GuideRowItem::TileWidth) - 1),
                std::min(last, int((v.x + v.width) / GuideRowItem::TileWidth) + 1)};
    }
    qint64 paintRow(int row, const GuideViewport &v)
    {
        qint64 bytes = 0;
        const auto [from, to] = tiles(v);
        for (int t = from; t <= to; ++t)
            bytes += GuideRowItem::paintTile(controller, row, t, 1.0).sizeInBytes();
        return bytes;
    }
};

void BM_PaintTile(benchmark::State &state)
{
    PaintedGuide guide(100);
    const int tile = int(guide.viewport.x / GuideRowItem::TileWidth);
    int row = 100;
    for (auto _ : state) {
        row = row == 107 ? 100 : row + 1;
        benchmark::DoNotOptimize(GuideRowItem::paintTile(guide.controller, row, tile, 1.0));
    }
}
BENCHMARK(BM_PaintTile)->Apply(withFigures);

void BM_PaintScreenful(benchmark::State &state)
{
    PaintedGuide guide(5000);
    const int first = int(guide.viewport.y / GuideGeometry::RowHeight);
    for (auto _ : state)
        for (int r = first; r < first + 9; ++r)
            benchmark::DoNotOptimize(guide.paintRow(r, guide.viewport));
}
BENCHMARK(BM_PaintScreenful)->Apply(withFigures);

void BM_PaintScrollDown(benchmark::State &state)
{
    PaintedGuide guide(2000);
    GuideViewport v = guide.viewport;
    for (auto _ : state) {
        v = moveGuideFocus(guide.controller.grid(), GuideMove::Down, v);
        const int newRow = int((v.y + v.height) / GuideGeometry::RowHeight);
        benchmark::DoNotOptimize(guide.paintRow(std::min(newRow, kChannels - 1), v));
        if (guide.controller.grid().focus().row >= kChannels - 1)
            v = guide.viewport;
    }
}
BENCHMARK(BM_PaintScrollDown)->Apply(withFigures);

void BM_PaintScrollRightEdge(benchmark::State &state)
{
    PaintedGuide guide(3000);
    const int first = int(guide.viewport.y / GuideGeometry::RowHeight);
    int tile = guide.tiles(guide.viewport).second;
    const int last = guide.controller.gridWidth() / GuideRowItem::TileWidth;
    for (auto _ : state) {
        tile = tile >= last ? 2 : tile + 1;
        for (int r = first; r < first + 9; ++r)
            benchmark::DoNotOptimize(GuideRowItem::paintTile(guide.controller, r, tile, 1.0));
    }
}
BENCHMARK(BM_PaintScrollRightEdge)->Apply(withFigures);

} // namespace

int main(int argc, char **argv)
{
    // The tiles are painted as the window would, without a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
