#include "core/input/spatialfocus.h"

#include <gtest/gtest.h>

using namespace kelm;

namespace {

constexpr auto up = AppAction::up;
constexpr auto down = AppAction::down;
constexpr auto left = AppAction::left;
constexpr auto right = AppAction::right;

TEST(SpatialFocus, PicksTheNearestCandidateInTheDirection)
{
    // A screen like the account choice: a quit button top right, a grid, a bottom button.
    const QRectF quit(1200, 12, 48, 48);
    const QRectF grid(190, 100, 900, 500);
    const QRectF bottom(190, 620, 900, 48);
    const QRectF topLeftCard(200, 110, 280, 255);
    const std::vector<QRectF> screen{quit, grid, bottom};

    const struct {
        const char *what;
        QRectF origin;
        std::vector<QRectF> candidates;
        AppAction direction;
        std::optional<std::size_t> picked;
    } cases[] = {
        // Nothing above the card in its column: the corner button is still reachable.
        {"up from a card reaches the corner button", topLeftCard, screen, up, 0},
        {"down from the grid goes to the bottom button", grid, screen, down, 2},
        {"down from the corner button goes to the grid", quit, {grid, bottom}, down, 0},
        // Left and right stay in the row: the corner button is above, not beside.
        {"right from a card never jumps to the corner", topLeftCard, {quit, bottom}, right, std::nullopt},
        {"nothing below the bottom button", bottom, screen, down, std::nullopt},
        // Among those in the column, the nearest edge first, then the nearest centre across.
        {"the nearer of two below", QRectF(0, 0, 100, 40), {QRectF(0, 200, 100, 40), QRectF(0, 60, 100, 40)}, down, 1},
        {"equal gaps: the one more straight below", QRectF(100, 0, 100, 40),
         {QRectF(0, 60, 120, 40), QRectF(110, 60, 120, 40)}, down, 1},
        // A field and the button at its right end in one row.
        {"right from a field to its button", QRectF(0, 20, 400, 44), {QRectF(410, 20, 44, 44)}, right, 0},
        {"a neighbour beside is not below", QRectF(0, 20, 400, 44), {QRectF(410, 30, 44, 44)}, down, std::nullopt},
        {"left picks the one in the row", QRectF(500, 100, 100, 40), {QRectF(0, 0, 100, 40), QRectF(300, 100, 100, 40)},
         left, 1},
        {"empty rectangles are no target", QRectF(0, 0, 100, 40), {QRectF(0, 100, 0, 0)}, down, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pickInDirection(c.origin, c.candidates, c.direction), c.picked) << c.what;
    EXPECT_EQ(pickInDirection(grid, screen, AppAction::select), std::nullopt);
}

TEST(SpatialFocus, TheNearestItemStandsInForOneThatWent)
{
    // A tools entry hidden under a bar that stays: the bar just above it, not the entry list
    // further up nor the body beside it.
    const QRectF hiddenEntry(0, 900, 280, 44);
    const QRectF entryList(0, 60, 280, 780);
    const QRectF toolsBar(0, 846, 280, 52);
    const QRectF body(300, 100, 1600, 900);

    const struct {
        const char *what;
        QRectF origin;
        std::vector<QRectF> candidates;
        std::optional<std::size_t> picked;
    } cases[] = {
        {"the bar above a hidden tools entry", hiddenEntry, {entryList, body, toolsBar}, 2},
        {"an overlapping candidate comes first", QRectF(100, 100, 10, 10), {QRectF(111, 100, 10, 10), entryList}, 1},
        {"equal gaps: the nearer centre", QRectF(0, 0, 100, 100),
         {QRectF(150, 0, 400, 100), QRectF(0, 150, 100, 100)}, 1},
        {"diagonal gaps count both ways", QRectF(0, 0, 10, 10), {QRectF(40, 40, 10, 10), QRectF(0, 55, 10, 10)}, 0},
        {"empty rectangles are no target", QRectF(0, 0, 10, 10), {QRectF(20, 0, 0, 0)}, std::nullopt},
        {"no candidates", QRectF(0, 0, 10, 10), {}, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pickNearest(c.origin, c.candidates), c.picked) << c.what;
}

TEST(SpatialFocus, StepsInsideGridsAndLists)
{
    const struct {
        const char *what;
        int index, count, lineLength;
        bool alongRows;
        AppAction direction;
        std::optional<int> next;
    } cases[] = {
        // Three columns, seven cells: rows 0-2, 3-5, 6.
        {"down one row", 1, 7, 3, true, down, 4},
        {"down to the last row's only cell from the column right of it", 5, 7, 3, true, down, 6},
        {"down from the middle of a full row to the shorter last row", 4, 7, 3, true, down, 6},
        {"down from the last row leaves", 6, 7, 3, true, down, std::nullopt},
        {"up from the top row leaves", 2, 7, 3, true, up, std::nullopt},
        {"up one row", 6, 7, 3, true, up, 3},
        {"right at the row's end leaves", 2, 7, 3, true, right, std::nullopt},
        {"right to the next cell", 3, 7, 3, true, right, 4},
        {"left at the row's start leaves", 3, 7, 3, true, left, std::nullopt},
        {"right past the last cell leaves", 6, 7, 3, true, right, std::nullopt},
        // Two columns, three cells (a narrow window): the add card alone below the second card.
        {"two columns: down from the right card", 1, 3, 2, true, down, 2},
        // A vertical list is a grid of one column; a horizontal one a single row.
        {"vertical list down", 0, 3, 1, true, down, 1},
        {"vertical list left leaves", 1, 3, 1, true, left, std::nullopt},
        {"horizontal list right", 0, 3, 3, true, right, 1},
        {"horizontal list down leaves", 0, 3, 3, true, down, std::nullopt},
        // A grid that fills columns first: two rows, five cells.
        {"columns first: down inside the column", 0, 5, 2, false, down, 1},
        {"columns first: right to the next column", 1, 5, 2, false, right, 3},
        {"columns first: right to the last short column", 3, 5, 2, false, right, 4},
        {"an index outside the view", 7, 5, 2, true, down, std::nullopt},
        {"an empty view", 0, 0, 3, true, down, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stepInView(c.index, c.count, c.lineLength, c.alongRows, c.direction), c.next) << c.what;
}

} // namespace
