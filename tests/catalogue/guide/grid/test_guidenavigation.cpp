#include "catalogue/guide/grid/guidegeometry.h"
#include "catalogue/guide/grid/guidegrid.h"
#include "catalogue/guide/grid/guidenavigation.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <random>

using namespace kelm;

namespace {

const QTimeZone utc("UTC");
const qint64 kNow = QDateTime(QDate(2024, 1, 17), QTime(15, 10), utc).toMSecsSinceEpoch();
const GuideWindow window = GuideWindow::around(kNow, utc);
constexpr qint64 kMinute = 60'000;
constexpr int kHour = 60;
constexpr int kPx = GuideGeometry::PixelsPerMinute;
// 15:00 on the day of now, in minutes from the window's start.
constexpr qint32 k1500 = 3 * 24 * 60 + 15 * 60;

// Programmes at [from, to) minutes from the window's start, titled by their start.
ProgrammeList programmes(const QString &key, std::initializer_list<std::pair<int, int>> spans)
{
    ProgrammeList out;
    for (const auto &[from, to] : spans)
        out.append(EpgProgramme{key, window.startMs() + from * kMinute, window.startMs() + to * kMinute,
                                QString::number(from), std::nullopt});
    return out;
}

// Hour-long programmes over the whole week.
ProgrammeList hourly(const QString &key, int offset = 0)
{
    ProgrammeList out;
    for (int m = offset; m + kHour <= window.minutes(); m += kHour)
        out.append(EpgProgramme{key, window.startMs() + m * kMinute, window.startMs() + (m + kHour) * kMinute,
                                QString::number(m), std::nullopt});
    return out;
}

// Rows: 0 hourly, 1 hourly shifted by 30 minutes, 2 one 6-hour film from 12:00, 3 no
// programmes, 4 a programme only from 17:00 to 18:00, 5..39 hourly. The viewport opens as the
// screen opens it: now a third of its width from the left, which shows 13:40 to 18:40.
struct Fixture {
    GuideGrid grid{window};
    GuideViewport viewport{0, 0, 1200, 600}; // five hours, ten rows

    Fixture()
    {
        GuideMap map;
        ContentList channels;
        const auto add = [&](const QString &key, ProgrammeList list) {
            if (!list.isEmpty())
                map.insertOrReplace(key, std::move(list));
            channels.push_back(makeContentItem(key, key, std::nullopt, QStringLiteral("http://x/") + key,
                                               std::nullopt, key));
        };
        add(QStringLiteral("r0"), hourly(QStringLiteral("r0")));
        add(QStringLiteral("r1"), hourly(QStringLiteral("r1"), 30));
        add(QStringLiteral("r2"), programmes(QStringLiteral("r2"), {{k1500 - 3 * kHour, k1500 + 3 * kHour}}));
        add(QStringLiteral("r3"), {});
        add(QStringLiteral("r4"), programmes(QStringLiteral("r4"), {{k1500 + 2 * kHour, k1500 + 3 * kHour}}));
        for (int r = 5; r < 40; ++r)
            add(QStringLiteral("r%1").arg(r), hourly(QStringLiteral("r%1").arg(r)));
        grid.setChannels(std::move(channels));
        grid.setGuide(std::make_shared<const Guide>(std::move(map)));
        viewport.x = window.initialScrollPx(kNow, viewport.width);
        viewport = focusGuideAt(grid, 0, kNow, viewport);
    }

    const GuideCell &focusedCell() { return grid.row(grid.focus().row).cells()[size_t(grid.focus().cell)]; }
    QString focusedTitle()
    {
        const EpgProgramme *p = grid.programmeAt(grid.focus());
        return p ? p->title : QStringLiteral("-");
    }
    void press(GuideMove move) { viewport = moveGuideFocus(grid, move, viewport); }

    bool focusOnScreen()
    {
        const GuideCell &c = focusedCell();
        const double top = grid.focus().row * GuideGeometry::RowHeight;
        return top >= viewport.y && top + GuideGeometry::RowHeight <= viewport.y + viewport.height
            && c.x * kPx < viewport.x + viewport.width && c.end() * kPx > viewport.x;
    }
};

} // namespace

TEST(GuideNavigation, OpensOnTheProgrammeOnAirAndShowsIt)
{
    Fixture f;
    EXPECT_EQ(f.grid.focus().row, 0);
    EXPECT_EQ(f.focusedTitle(), QString::number(k1500));
    EXPECT_EQ(f.grid.anchorMinute(), k1500 + 10);
    // Already on screen: the viewport stays where the screen opened it.
    EXPECT_EQ(f.viewport.x, (k1500 + 10) * kPx - 400);

    // Opened from a channel far down the list, at a time off screen: both come into view.
    GuideViewport v{0, 0, 1200, 600};
    v = focusGuideAt(f.grid, 33, kNow, v);
    EXPECT_EQ(f.grid.focus().row, 33);
    EXPECT_EQ(v.y, 34 * GuideGeometry::RowHeight - 600);
    EXPECT_EQ(v.x, (k1500 + kHour) * kPx - 1200);
}

TEST(GuideNavigation, LeftAndRightGoFromProgrammeToProgramme)
{
    Fixture f;
    f.press(GuideMove::Right);
    EXPECT_EQ(f.focusedTitle(), QString::number(k1500 + kHour));
    EXPECT_EQ(f.grid.anchorMinute(), k1500 + kHour);
    f.press(GuideMove::Left);
    f.press(GuideMove::Left);
    EXPECT_EQ(f.focusedTitle(), QString::number(k1500 - kHour));
    EXPECT_TRUE(f.focusOnScreen());

    // Walking right along the row scrolls with it and ends at the last programme.
    for (int i = 0; i < 200; ++i) {
        f.press(GuideMove::Right);
        ASSERT_TRUE(f.focusOnScreen()) << i;
    }
    EXPECT_EQ(f.focusedTitle(), QString::number(window.minutes() - kHour));
    EXPECT_EQ(f.viewport.x, window.widthPx() - f.viewport.width);
    const GuideCellRef last = f.grid.focus();
    f.press(GuideMove::Right);
    EXPECT_EQ(f.grid.focus(), last);

    // A row with nothing on the left keeps the focus.
    f.viewport.x = window.initialScrollPx(kNow, f.viewport.width);
    f.viewport = focusGuideAt(f.grid, 4, kNow, f.viewport);
    EXPECT_EQ(f.focusedTitle(), QString::number(k1500 + 2 * kHour)); // the nearest on screen
    const GuideCellRef only = f.grid.focus();
    f.press(GuideMove::Left);
    EXPECT_EQ(f.grid.focus(), only);
}

TEST(GuideNavigation, UpAndDownKeepTheTimeColumn)
{
    Fixture f;
    // 15:10: row 1's 14:30-15:30, the film of row 2, the empty row 3, then back on the column.
    const struct {
        GuideMove move;
        int row;
        QString title;
    } steps[] = {
        {GuideMove::Down, 1, QString::number(k1500 - 30)},
        {GuideMove::Down, 2, QString::number(k1500 - 3 * kHour)},
        {GuideMove::Down, 3, QStringLiteral("-")},           // no programmes: the row's one cell
        {GuideMove::Down, 4, QString::number(k1500 + 2 * kHour)}, // a gap: the programme on screen
        {GuideMove::Down, 5, QString::number(k1500)},       // the column was kept all along
        {GuideMove::Up, 4, QString::number(k1500 + 2 * kHour)},
        {GuideMove::Up, 3, QStringLiteral("-")},
        {GuideMove::Up, 2, QString::number(k1500 - 3 * kHour)},
        {GuideMove::Up, 1, QString::number(k1500 - 30)},
        {GuideMove::Up, 0, QString::number(k1500)},
        {GuideMove::Up, 0, QString::number(k1500)}, // nowhere to go
    };
    for (const auto &s : steps) {
        f.press(s.move);
        EXPECT_EQ(f.grid.focus().row, s.row);
        EXPECT_EQ(f.focusedTitle(), s.title) << "row " << s.row;
        EXPECT_EQ(f.grid.anchorMinute(), k1500 + 10);
        EXPECT_TRUE(f.focusOnScreen()) << "row " << s.row;
    }

    // When the only programme of a row lies off screen, the gap under the column takes the
    // focus instead of a jump along the time axis.
    f.viewport.x = 0;
    f.viewport = focusGuideAt(f.grid, 3, window.startMs() + 60 * kMinute, f.viewport);
    const double x = f.viewport.x;
    f.press(GuideMove::Down);
    EXPECT_EQ(f.grid.focus().row, 4);
    EXPECT_EQ(f.focusedTitle(), "-");
    EXPECT_EQ(f.viewport.x, x);
}

TEST(GuideNavigation, PagesGoByAScreenful)
{
    Fixture f;
    f.press(GuideMove::PageDown);
    EXPECT_EQ(f.grid.focus().row, 10);
    EXPECT_EQ(f.viewport.y, 10 * GuideGeometry::RowHeight);
    EXPECT_TRUE(f.focusOnScreen());
    f.press(GuideMove::PageDown);
    f.press(GuideMove::PageDown);
    f.press(GuideMove::PageDown);
    EXPECT_EQ(f.grid.focus().row, 39);
    EXPECT_EQ(f.viewport.y, 40 * GuideGeometry::RowHeight - f.viewport.height); // the last screenful
    EXPECT_TRUE(f.focusOnScreen());
    f.press(GuideMove::PageUp);
    EXPECT_EQ(f.grid.focus().row, 29);
    EXPECT_TRUE(f.focusOnScreen());
    EXPECT_EQ(f.grid.anchorMinute(), k1500 + 10);
}

TEST(GuideNavigation, AFocusScrolledAwayComesBackFirst)
{
    Fixture f;
    // The user scrolled away with the mouse: a key brings the focus into sight, on the row and
    // column on screen nearest to where it was.
    f.viewport.y = 20 * GuideGeometry::RowHeight;
    f.viewport.x += 2000 * kPx;
    const GuideViewport scrolled = f.viewport;
    f.press(GuideMove::Down);
    EXPECT_EQ(f.grid.focus().row, 20);
    EXPECT_TRUE(f.focusOnScreen());
    EXPECT_EQ(f.viewport.y, scrolled.y);
}

TEST(GuideNavigation, TheFocusedCellIsAlwaysOnScreen)
{
    Fixture f;
    std::mt19937 rng(7);
    const GuideMove moves[] = {GuideMove::Left, GuideMove::Right, GuideMove::Up,
                               GuideMove::Down, GuideMove::PageUp, GuideMove::PageDown};
    for (int i = 0; i < 2000; ++i) {
        const GuideMove move = moves[rng() % 6];
        f.press(move);
        ASSERT_TRUE(f.focusOnScreen()) << "step " << i << " move " << int(move) << " row " << f.grid.focus().row;
        ASSERT_GE(f.viewport.x, 0);
        ASSERT_LE(f.viewport.x, window.widthPx() - f.viewport.width);
    }
}
