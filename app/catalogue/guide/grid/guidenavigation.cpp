#include "catalogue/guide/grid/guidenavigation.h"

#include "catalogue/guide/grid/guidegeometry.h"
#include "catalogue/guide/grid/guidegrid.h"

#include <algorithm>
#include <cmath>

namespace kelm {

namespace {

using GuideGeometry::PixelsPerMinute;
using GuideGeometry::RowHeight;

// The columns of the viewport in whole minutes: [first, last).
std::pair<qint32, qint32> visibleMinutes(const GuideViewport &v)
{
    const qint32 first = qint32(std::floor(v.x / PixelsPerMinute));
    const qint32 last = qint32(std::ceil((v.x + v.width) / PixelsPerMinute));
    return {first, std::max(last, first + 1)};
}

std::pair<int, int> visibleRows(const GuideViewport &v, int rowCount)
{
    const int first = std::clamp(int(std::floor(v.y / RowHeight)), 0, std::max(rowCount - 1, 0));
    const int last = std::clamp(int(std::ceil((v.y + v.height) / RowHeight)), first + 1, std::max(rowCount, 1));
    return {first, last};
}

int pageRows(const GuideViewport &v)
{
    return std::max(1, int(v.height / RowHeight));
}

// The cell of `row` for the time column `anchor`: the programme there, else the nearest
// programme on screen, else whatever lies there.
int cellForColumn(GuideGrid &grid, int row, qint32 anchor, const GuideViewport &v)
{
    const GuideRowLayout &layout = grid.row(row);
    const int at = layout.cellAt(anchor);
    if (at < 0 || layout.cells()[size_t(at)].isProgramme())
        return at;
    const auto [from, to] = visibleMinutes(v);
    const int nearest = layout.nearestProgrammeCell(anchor, from, to);
    return nearest >= 0 ? nearest : at;
}

GuideViewport clampToGrid(GuideGrid &grid, GuideViewport v)
{
    v.x = std::clamp(v.x, 0.0, std::max(0.0, grid.window().widthPx() - v.width));
    v.y = std::clamp(v.y, 0.0, std::max(0.0, double(grid.rowCount()) * RowHeight - v.height));
    return v;
}

bool isOnScreen(GuideGrid &grid, GuideCellRef focus, const GuideViewport &v)
{
    const auto [firstRow, lastRow] = visibleRows(v, grid.rowCount());
    if (focus.row < firstRow || focus.row >= lastRow)
        return false;
    const GuideCell &cell = grid.row(focus.row).cells()[size_t(focus.cell)];
    const auto [from, to] = visibleMinutes(v);
    return cell.x < to && cell.end() > from;
}

// The anchor after a move along the row: the start of the cell, or the viewport's left edge
// when the cell starts before it.
qint32 anchorFor(GuideGrid &grid, GuideCellRef focus, const GuideViewport &v)
{
    const GuideCell &cell = grid.row(focus.row).cells()[size_t(focus.cell)];
    return std::max(cell.x, visibleMinutes(v).first);
}

enum class WideCell { StayWhenSeen, Fill };

// The viewport moved so that the focused cell shows: a cell narrower than the viewport whole
// (the smallest move), a wider one either left where it is when a part of it shows
// (StayWhenSeen: moving up and down does not jump along the time axis) or filling the
// viewport (Fill: moving along a row shows the next cell from its start).
GuideViewport revealFocus(GuideGrid &grid, const GuideViewport &viewport, WideCell wide)
{
    const GuideCellRef focus = grid.focus();
    if (!focus.isValid())
        return viewport;
    GuideViewport v = viewport;
    const double top = double(focus.row) * RowHeight;
    // Not std::clamp: a viewport lower than a row has its bounds the other way round.
    v.y = std::min(std::max(v.y, top + RowHeight - v.height), top);
    const GuideCell &cell = grid.row(focus.row).cells()[size_t(focus.cell)];
    const double start = double(cell.x) * PixelsPerMinute;
    const double end = double(cell.end()) * PixelsPerMinute;
    if (end - start <= v.width)
        v.x = std::clamp(v.x, end - v.width, start);
    else if (wide == WideCell::Fill || start >= v.x + v.width || end <= v.x)
        v.x = std::clamp(v.x, start, end - v.width);
    return clampToGrid(grid, v);
}

} // namespace

GuideViewport scrolledToFocus(GuideGrid &grid, const GuideViewport &viewport)
{
    return revealFocus(grid, viewport, WideCell::StayWhenSeen);
}

GuideViewport focusGuideAt(GuideGrid &grid, int row, qint64 ms, const GuideViewport &viewport)
{
    if (grid.rowCount() == 0)
        return viewport;
    row = std::clamp(row, 0, grid.rowCount() - 1);
    const qint32 anchor = qint32(std::clamp<qint64>(grid.window().minutesFromStart(ms), 0, grid.window().minutes() - 1));
    grid.setFocus({row, cellForColumn(grid, row, anchor, viewport)}, anchor);
    return scrolledToFocus(grid, viewport);
}

GuideViewport moveGuideFocus(GuideGrid &grid, GuideMove move, const GuideViewport &viewport)
{
    if (grid.rowCount() == 0)
        return viewport;
    GuideCellRef focus = grid.focus();
    if (!focus.isValid() || focus.row >= grid.rowCount() || !isOnScreen(grid, focus, viewport)) {
        // Back into sight first: the nearest row on screen, under the column on screen nearest
        // to the anchor.
        const auto [firstRow, lastRow] = visibleRows(viewport, grid.rowCount());
        const auto [from, to] = visibleMinutes(viewport);
        const int row = std::clamp(focus.row < 0 ? firstRow : focus.row, firstRow, lastRow - 1);
        const qint32 anchor = std::clamp(grid.anchorMinute(), from, to - 1);
        grid.setFocus({row, cellForColumn(grid, row, anchor, viewport)}, anchor);
        return scrolledToFocus(grid, viewport);
    }

    GuideViewport v = viewport;
    switch (move) {
    case GuideMove::Left:
    case GuideMove::Right: {
        const GuideRowLayout &layout = grid.row(focus.row);
        const int next = move == GuideMove::Left ? layout.previousProgrammeCell(focus.cell)
                                                 : layout.nextProgrammeCell(focus.cell);
        if (next < 0)
            return viewport;
        focus.cell = next;
        grid.setFocus(focus, grid.anchorMinute());
        v = revealFocus(grid, v, WideCell::Fill);
        grid.setFocus(focus, anchorFor(grid, focus, v));
        return v;
    }
    case GuideMove::Up:
    case GuideMove::Down:
    case GuideMove::PageUp:
    case GuideMove::PageDown: {
        const bool page = move == GuideMove::PageUp || move == GuideMove::PageDown;
        const int step = (move == GuideMove::Up || move == GuideMove::PageUp ? -1 : 1) * (page ? pageRows(v) : 1);
        const int row = std::clamp(focus.row + step, 0, grid.rowCount() - 1);
        if (row == focus.row)
            return viewport;
        if (page)
            v = clampToGrid(grid, GuideViewport{v.x, v.y + double(row - focus.row) * RowHeight, v.width, v.height});
        const qint32 anchor = grid.anchorMinute();
        grid.setFocus({row, cellForColumn(grid, row, anchor, v)}, anchor);
        return scrolledToFocus(grid, v);
    }
    }
    return viewport;
}

} // namespace kelm
