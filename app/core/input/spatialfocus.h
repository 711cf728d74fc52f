#pragma once

#include "core/input/appaction.h"

#include <QRectF>

#include <optional>
#include <vector>

namespace kelm {

// The candidate a directional move from `origin` lands on, as an index into `candidates`
// (all rectangles in one coordinate space), or nothing.
// - A candidate counts when its centre lies beyond the origin's edge in that direction.
// - Candidates that overlap the origin across the direction (in its row for left/right, in its
//   column for up/down) come first: the nearest edge, then the nearest centre across.
// - Up and down fall back on the nearest candidate outside the column (a button in a corner
//   stays reachable); left and right stay in the row.
std::optional<std::size_t> pickInDirection(const QRectF &origin, const std::vector<QRectF> &candidates,
                                           AppAction direction);

// The candidate nearest to `origin` whatever the direction (one that overlaps it first), as an
// index into `candidates`, or nothing when there is none: where the focus goes back to when
// the item it was on has gone.
std::optional<std::size_t> pickNearest(const QRectF &origin, const std::vector<QRectF> &candidates);

// How the index of a remote-style item view moves. `lineLength` is the number of cells
// across the flow (the columns of a grid that fills rows, the rows of one that fills columns,
// 1 for a list); `alongRows` says the view fills rows first (a grid left to right, a
// horizontal list). Moving down from a cell with no cell straight below lands on the nearest
// cell of the next line (the last one). Nothing when the move leaves the view.
std::optional<int> stepInView(int index, int count, int lineLength, bool alongRows, AppAction direction);

} // namespace kelm
