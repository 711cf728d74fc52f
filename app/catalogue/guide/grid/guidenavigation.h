#pragma once

#include <QtGlobal>

namespace kelm {

class GuideGrid;

// The keys of the guide, as a remote gives them.
enum class GuideMove { Left, Right, Up, Down, PageUp, PageDown };

// The visible part of the rows area, in grid pixels: x along the time axis from the window's
// start, y down the rows.
struct GuideViewport {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    friend bool operator==(const GuideViewport &, const GuideViewport &) = default;
};

// Moves the grid's focus and returns the viewport scrolled so that the focused cell is on
// screen. Left and right go from programme to programme in time; up and down go to the
// neighbouring channel's programme under the same time column (the anchor), and Page Up and
// Down by a screenful of channels, scrolling by the same amount. Where the column meets a gap,
// the nearest programme on screen is taken, else the gap itself, so that a channel without
// programmes does not stop the way down. A focus that was scrolled out of sight comes back to
// the nearest cell on screen first; a move with nowhere to go keeps the focus.
GuideViewport moveGuideFocus(GuideGrid &grid, GuideMove move, const GuideViewport &viewport);

// Puts the focus on the cell under `ms` in `row` (how the guide opens: the current channel at
// the current time) and returns the viewport scrolled to show it.
GuideViewport focusGuideAt(GuideGrid &grid, int row, qint64 ms, const GuideViewport &viewport);

// The viewport moved just enough to show the focused cell: a cell narrower than the viewport
// whole, a wider one left as it is when a part of it shows. Kept within the grid.
GuideViewport scrolledToFocus(GuideGrid &grid, const GuideViewport &viewport);

} // namespace kelm
