/*
 * Checks how a list of programmes becomes one row of guide cells, and how that row answers lookups
 * by minute, by range and by neighbour. The helpers place programmes at minute offsets in a fixed
 * one-week UTC window and pass them to GuideRowLayout::build. One test compares whole cell lists
 * from a table of cases; the other builds a single row with known gaps and queries it. Neither
 * depends on the current date or on the machine's time zone.
 */
#include "catalogue/guide/grid/guiderowlayout.h"
#include "catalogue/guide/grid/guidewindow.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace kelm;

namespace kelm {
// Declared in kelm, not in the unnamed namespace below, because std::vector's comparison and
// GoogleTest find it and PrintTo by argument-dependent lookup on GuideCell.
inline bool operator==(const GuideCell &a, const GuideCell &b)
{
    return a.x == b.x && a.width == b.width && a.programme == b.programme;
}
inline void PrintTo(const GuideCell &c, std::ostream *os)
{
    *os << "{x " << c.x << ", w " << c.width << ", p " << c.programme << "}";
}
} // namespace kelm

namespace {

// Must stay above window, whose initialiser uses it: globals of one source file are initialised in
// the order they are written.
const QTimeZone utc("UTC");
// Wednesday 17 January 2024, 15:00 UTC: the window runs from the 14th to the 21st.
const GuideWindow window = GuideWindow::around(QDateTime(QDate(2024, 1, 17), QTime(15, 0), utc).toMSecsSinceEpoch(), utc);
constexpr qint64 kMinute = 60'000;
// Minutes, while kMinute is in milliseconds: 10080, the width of a row without overlaps or dropped
// fractions.
constexpr qint32 kWeek = 7 * 24 * 60;

// A programme from `from` to `to` minutes after the window's start (milliseconds added on top).
EpgProgramme at(double from, double to, const char *title = "p")
{
    EpgProgramme p;
    p.channelId = QStringLiteral("c");
    p.start = window.startMs() + qint64(from * kMinute);
    p.end = window.startMs() + qint64(to * kMinute);
    p.title = QString::fromUtf8(title);
    return p;
}

std::vector<GuideCell> cellsOf(const ProgrammeList &list)
{
    return GuideRowLayout::build(list, 0, window).cells();
}

// The third number of a cell is an index into the programme list, or a marker such as this one.
// Skipped programmes still count: in the "shorter than a minute" case the cell kept has index 1.
constexpr qint32 F = GuideCell::Filler;

} // namespace

TEST(GuideRowLayout, CellsAsTheGuideWritesThem)
{
    // The position in the row and the time cursor are separate. In the out-of-order case the
    // second programme is drawn at 120, yet the cursor returns to minute 60, so the third gets a
    // 60-minute filler before it. The last filler is measured from the cursor too, so overlapping
    // rows end beyond kWeek.
    const struct {
        const char *why;
        ProgrammeList programmes;
        std::vector<GuideCell> cells;
    } cases[] = {
        {"no programmes: one cell across the row", {}, {{0, kWeek, GuideCell::NoInfo}}},
        {"a first programme 90 minutes in starts behind a 360-pixel filler",
         {at(90, 150)}, {{0, 90, F}, {90, 60, 0}, {150, kWeek - 150, F}}},
        {"started before the window: clipped to its start", {at(-30, 30)}, {{0, 30, 0}, {30, kWeek - 30, F}}},
        {"ends exactly at the window's start: no cell", {at(-60, 0)}, {{0, kWeek, F}}},
        {"23:50 to 00:20 across the window's end: 10 minutes", {at(kWeek - 10, kWeek + 20)},
         {{0, kWeek - 10, F}, {kWeek - 10, 10, 0}}},
        {"starts exactly at the window's end: no cell", {at(kWeek, kWeek + 30)}, {{0, kWeek, F}}},
        {"a programme after the window's end ends the walk, even before one inside it",
         {at(0, 60), at(kWeek + 60, kWeek + 90), at(60, 120)}, {{0, 60, 0}, {60, kWeek - 60, F}}},
        {"overlaps keep their full width and shift the row right",
         {at(0, 60), at(30, 90), at(90, 120)}, {{0, 60, 0}, {60, 60, 1}, {120, 30, 2}, {150, kWeek - 120, F}}},
        {"the same programme twice gets two cells", {at(0, 30), at(0, 30)}, {{0, 30, 0}, {30, 30, 1}, {60, kWeek - 30, F}}},
        {"out of order: the cursor goes back with the list",
         {at(60, 120), at(0, 60), at(120, 180)},
         {{0, 60, F}, {60, 60, 0}, {120, 60, 1}, {180, 60, F}, {240, 60, 2}, {300, kWeek - 180, F}}},
        {"shorter than a minute: skipped, the cursor stays", {at(0, 0.5), at(10, 20)},
         {{0, 10, F}, {10, 10, 1}, {20, kWeek - 20, F}}},
        {"ends before it starts: skipped after the gap before it", {at(30, 20)}, {{0, 30, F}, {30, kWeek - 30, F}}},
        // Whole minutes, fractions dropped: 19 min 40 s gives 19; the gap from 20:10 to 45:00
        // gives 24 and the cursor moves by exactly 24 minutes, to 44:10.
        {"fractions of minutes are dropped", {at(0.5, 20 + 1.0 / 6), at(45, 60)},
         {{0, 19, 0}, {19, 24, F}, {43, 15, 1}, {58, kWeek - 60, F}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cellsOf(c.programmes), c.cells) << c.why;
}

TEST(GuideRowLayout, LookupsForDrawingAndMoving)
{
    // filler 0-60, A 60-120, filler 120-180, B 180-240, C 240-300, filler to the end
    const GuideRowLayout row = GuideRowLayout::build({at(60, 120, "A"), at(180, 240, "B"), at(240, 300, "C")}, 3, window);
    ASSERT_EQ(row.cells().size(), 6u);
    EXPECT_EQ(row.guideKey(), 3);
    EXPECT_TRUE(row.hasProgrammeCells());
    EXPECT_EQ(row.width(), kWeek);
    // The argument is a cell index: cell 3 holds B, which is programme 1 of the list. Fillers and
    // indices past the last cell give null.
    EXPECT_EQ(row.programmeOf(3)->title, "B");
    EXPECT_EQ(row.programmeOf(0), nullptr);
    EXPECT_EQ(row.programmeOf(6), nullptr);

    // Cells include their first minute and exclude their last, and minutes outside the row go to
    // the nearest end cell. This array hides the at() helper for the rest of the test.
    const struct {
        qint32 minute;
        int cell;
    } at[] = {{-5, 0}, {0, 0}, {59, 0}, {60, 1}, {119, 1}, {120, 2}, {240, 4}, {kWeek - 1, 5}, {kWeek + 50, 5}};
    for (const auto &c : at)
        EXPECT_EQ(row.cellAt(c.minute), c.cell) << c.minute;

    // What a row item draws for a viewport: every cell that meets it.
    EXPECT_EQ(row.cellsBetween(100, 200), std::make_pair(1, 4));
    // The result is a first cell and one past the last. Cells that merely touch the range are left
    // out: 120 to 180 meets cell 2 alone. No match gives 0, 0.
    EXPECT_EQ(row.cellsBetween(120, 180), std::make_pair(2, 3));
    EXPECT_EQ(row.cellsBetween(0, 1), std::make_pair(0, 1));
    EXPECT_EQ(row.cellsBetween(kWeek, kWeek + 10), std::make_pair(0, 0));
    EXPECT_EQ(row.cellsBetween(50, 50), std::make_pair(0, 0));

    EXPECT_EQ(row.nextProgrammeCell(1), 3);
    EXPECT_EQ(row.nextProgrammeCell(4), -1);
    EXPECT_EQ(row.previousProgrammeCell(3), 1);
    EXPECT_EQ(row.previousProgrammeCell(1), -1);
    EXPECT_EQ(row.nextProgrammeCell(0), 1);

    // The nearest programme to a column in a gap, among those in the given range.
    EXPECT_EQ(row.nearestProgrammeCell(130, 0, 600), 1);  // 10 from A's end, 50 from B
    EXPECT_EQ(row.nearestProgrammeCell(170, 0, 600), 3);  // 10 from B
    EXPECT_EQ(row.nearestProgrammeCell(130, 125, 600), 3); // A is out of range
    EXPECT_EQ(row.nearestProgrammeCell(1000, 900, 1200), -1);

    const GuideRowLayout empty = GuideRowLayout::build({}, -1, window);
    EXPECT_FALSE(empty.hasProgrammeCells());
    EXPECT_EQ(empty.nextProgrammeCell(0), -1);
    EXPECT_EQ(empty.cellAt(500), 0);
}
