/*
 * Drives a GuideGrid directly, with made-up channels and programmes placed in minutes around a
 * fixed now, and checks what it lays out, how it labels cells, what selecting a cell changes and
 * when a replay is refused. Channels and a guide go in first; asking for a row then lays it out,
 * and cells are found by programme index because gaps take up cells too. Every call that depends
 * on time is given its now, so the results don't hang on the clock. Changes are observed by
 * connecting to the grid's signals and recording what they report.
 */
#include "catalogue/guide/grid/guidegrid.h"
#include "catalogue/guide/guide.h"
#include "core/text/translate.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <memory>

using namespace kelm;

namespace {

// These constants are built in the order they are written: kNow needs utc, and the window needs
// both.
const QTimeZone utc("UTC");
const qint64 kNow = QDateTime(QDate(2024, 1, 17), QTime(15, 0), utc).toMSecsSinceEpoch();
// The window opens at midnight three days before now, 14 January here, so programmes from two days
// ago still fall inside it.
const GuideWindow window = GuideWindow::around(kNow, utc);
constexpr qint64 kMinute = 60'000;

// A programme from `from` to `to` minutes around now.
EpgProgramme around(const QString &channel, qint64 from, qint64 to, const QString &title)
{
    // With now at 15:00, from -60 to 30 gives a programme from 14:00 to 15:30.
    return EpgProgramme{channel, kNow + from * kMinute, kNow + to * kMinute, title, std::nullopt};
}

// The epg id, not the channel id, ties a channel to its programmes. Two channels may therefore
// share one list, and a channel given std::nullopt gets a row without information.
ContentItemPtr channel(const QString &id, std::optional<QString> epgId, ExtraMap extra = {})
{
    return makeContentItem(id, id.toUpper(), std::nullopt, QStringLiteral("http://x/") + id, std::nullopt,
                           std::move(epgId), std::move(extra));
}

GuidePtr guideOf(std::initializer_list<std::pair<QString, ProgrammeList>> channels)
{
    GuideMap map;
    for (const auto &[key, list] : channels)
        map.insertOrReplace(key, list);
    return std::make_shared<const Guide>(std::move(map));
}

// Tests refer to rows by the order of the channels in the constructor: rows 0 and 2 both show list
// a, row 1 shows list b, and rows 3 and 4 have no programmes. The lists stay members so that a
// test can compare the grid's list with them by address, or put one into a later guide.
struct Fixture {
    // In the guide's own order: past, on air, next.
    const ProgrammeList a{around(QStringLiteral("a"), -180, -60, QStringLiteral("past")),
                          around(QStringLiteral("a"), -60, 30, QStringLiteral("on air")),
                          around(QStringLiteral("a"), 30, 40, QStringLiteral("short next"))};
    const ProgrammeList b{around(QStringLiteral("b"), 0, 60, QStringLiteral("starts now"))};
    GuideGrid grid{window};

    Fixture()
    {
        grid.setChannels({channel(QStringLiteral("a"), QStringLiteral("a")), channel(QStringLiteral("b"), QStringLiteral("b")),
                          // Another channel on the same list (its epg id differs in case only).
                          channel(QStringLiteral("a2"), QStringLiteral("A")),
                          channel(QStringLiteral("none"), std::nullopt),
                          channel(QStringLiteral("film"), std::nullopt, {{QStringLiteral("type"), QStringLiteral("movie")}})});
        grid.setGuide(guideOf({{QStringLiteral("a"), a}, {QStringLiteral("b"), b}}));
    }

    // The cell showing programme `index` of the row's list.
    GuideCellRef cellOf(int row, int index)
    {
        // Asking for the row lays it out if it wasn't yet, so a lookup here changes isLaidOut(). A
        // programme's index is not its cell's index: in row 0 a gap comes before "past", so
        // programme 0 is not in cell 0.
        const auto &cells = grid.row(row).cells();
        for (int i = 0; i < int(cells.size()); ++i)
            if (cells[size_t(i)].programme == index)
                return {row, i};
        // ADD_FAILURE marks the test as failed but lets it run on, so a value must still be
        // returned.
        ADD_FAILURE() << "no cell for programme " << index << " in row " << row;
        return {};
    }
};

} // namespace

TEST(GuideGrid, RowsAreLaidOutOnFirstUseAndKeptUntilTheGuideChanges)
{
    Fixture f;
    EXPECT_EQ(f.grid.rowCount(), 5);
    EXPECT_FALSE(f.grid.isLaidOut(0));
    // The address is kept to show that a second request returns the same layout instead of
    // building another.
    const GuideRowLayout *first = &f.grid.row(0);
    EXPECT_TRUE(f.grid.isLaidOut(0));
    EXPECT_FALSE(f.grid.isLaidOut(1));
    EXPECT_EQ(&f.grid.row(0), first);
    EXPECT_EQ(first->programmes().constData(), f.a.constData()); // the guide's own list, not a copy
    EXPECT_EQ(f.grid.row(2).guideKey(), f.grid.row(0).guideKey());
    EXPECT_EQ(f.grid.row(3).cells().front().programme, GuideCell::NoInfo);
    EXPECT_EQ(f.grid.row(4).cells().front().programme, GuideCell::NoInfo);

    int resets = 0;
    QObject::connect(&f.grid, &GuideGrid::layoutReset, [&] { ++resets; });
    // The new guide throws away the rows laid out so far, so the pointer in first must not be read
    // after this call. The new guide has no "b", which leaves row 1 without information.
    f.grid.setGuide(guideOf({{QStringLiteral("a"), {around(QStringLiteral("a"), 0, 10, QStringLiteral("new"))}}}));
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(f.grid.isLaidOut(0));
    EXPECT_EQ(f.grid.programmeAt(f.cellOf(0, 0))->title, "new");
    EXPECT_EQ(f.grid.row(1).cells().front().programme, GuideCell::NoInfo); // "b" is gone

    // No guide yet (loading): every row has no information.
    f.grid.setGuide(nullptr);
    EXPECT_EQ(f.grid.row(0).cells().front().programme, GuideCell::NoInfo);
}

TEST(GuideGrid, CellStatesAtNow)
{
    Fixture f;
    const auto states = [&](GuideCellRef c) { return f.grid.cellStates(c, kNow); };
    using S = GuideCellState;
    // "past" ended at 14:00, an hour before now, and its 120 minutes are long enough for a time
    // line.
    EXPECT_EQ(states(f.cellOf(0, 0)), GuideCellStates(S::Past | S::TimeLine));
    EXPECT_EQ(states(f.cellOf(0, 1)), GuideCellStates(S::Live | S::TimeLine));
    // A 10-minute programme has no time line; ordinary otherwise.
    EXPECT_EQ(states(f.cellOf(0, 2)), GuideCellStates());
    // Starting exactly now is not on air yet; odd rows have the other shade.
    EXPECT_EQ(states(f.cellOf(1, 0)), GuideCellStates(S::OddRow | S::TimeLine));
    EXPECT_EQ(states({0, 0}), GuideCellStates(S::Filler)); // the gap before "past"
    EXPECT_EQ(states({3, 0}), GuideCellStates(S::OddRow | S::NoInfo));
    // Ending exactly now is not past yet, and not on air either.
    EXPECT_EQ(f.grid.cellStates(f.cellOf(0, 1), kNow + 30 * kMinute), GuideCellStates(S::TimeLine));
    // One millisecond after its 15:30 end the programme turns past. Both ends are exclusive for
    // being on air: at the exact start or end it is neither live nor past.
    EXPECT_EQ(f.grid.cellStates(f.cellOf(0, 1), kNow + 30 * kMinute + 1), GuideCellStates(S::Past | S::TimeLine));

    f.grid.setFocus(f.cellOf(1, 0), 0);
    EXPECT_TRUE(states(f.cellOf(1, 0)).testFlag(S::Focused));
    EXPECT_FALSE(states(f.cellOf(0, 1)).testFlag(S::Focused));
}

// Rows are reported through rowChanged, which the test collects in order, so the expected lists
// check both which rows are redrawn and in what sequence.
TEST(GuideGrid, SelectingRedrawsOnlyTheRowsItTouches)
{
    Fixture f;
    for (int r = 0; r < 3; ++r)
        (void)f.grid.row(r); // rows 0-2 are on screen; 3 and 4 never were
    QList<int> redrawn;
    QObject::connect(&f.grid, &GuideGrid::rowChanged, [&](int row) { redrawn << row; });
    int previews = 0;
    QObject::connect(&f.grid, &GuideGrid::previewChanged, [&] { ++previews; });

    // A tap on the programme on air: selected in both rows that list it, and its channel
    // goes to the preview.
    f.grid.activate(f.cellOf(0, 1), kNow);
    EXPECT_EQ(redrawn, QList<int>({0, 2}));
    EXPECT_EQ(f.grid.selectedProgramme()->title, "on air");
    EXPECT_TRUE(f.grid.cellStates(f.cellOf(0, 1), kNow).testFlag(GuideCellState::Selected));
    // Row 2 shows the same list, so programme 1 is the same programme there and is selected as
    // well.
    EXPECT_TRUE(f.grid.cellStates(f.cellOf(2, 1), kNow).testFlag(GuideCellState::Selected));
    EXPECT_FALSE(f.grid.cellStates(f.cellOf(0, 0), kNow).testFlag(GuideCellState::Selected));
    ASSERT_TRUE(f.grid.previewItem());
    // Although two rows show the selection, the preview takes the channel of the row that was
    // tapped, "a" and not "a2".
    EXPECT_EQ(f.grid.previewItem()->id, "a");
    EXPECT_EQ(previews, 1);

    // A past programme changes the header only.
    redrawn.clear();
    f.grid.activate(f.cellOf(0, 0), kNow);
    // The old and the new selection lie in the same two rows, and each row is reported once, not
    // twice.
    EXPECT_EQ(redrawn, QList<int>({0, 2}));
    EXPECT_EQ(f.grid.selectedProgramme()->title, "past");
    EXPECT_EQ(f.grid.previewItem()->id, "a");
    EXPECT_EQ(previews, 1);

    // Another channel: the rows of the old selection and the new one.
    redrawn.clear();
    // "starts now" is not on air at kNow itself. The extra millisecond makes it live, which is
    // what sends its channel to the preview.
    f.grid.activate(f.cellOf(1, 0), kNow + 1);
    EXPECT_EQ(redrawn, QList<int>({0, 2, 1}));
    EXPECT_EQ(f.grid.previewItem()->id, "b");
    EXPECT_EQ(previews, 2);

    // A gap does nothing.
    redrawn.clear();
    f.grid.activate({0, 0}, kNow);
    EXPECT_TRUE(redrawn.isEmpty());
    EXPECT_EQ(f.grid.selectedProgramme()->title, "starts now");

    // A new guide: no cell of it is the selected programme, the header keeps it.
    f.grid.setGuide(guideOf({{QStringLiteral("b"), f.b}}));
    // The new guide holds the very same list b, so equal times and title are not enough for a cell
    // to count as selected.
    EXPECT_FALSE(f.grid.cellStates(f.cellOf(1, 0), kNow).testFlag(GuideCellState::Selected));
    ASSERT_TRUE(f.grid.selectedProgramme());
    EXPECT_EQ(f.grid.selectedProgramme()->title, "starts now");
}

// Both channels read the same programmes through epg id "c" and differ only in their archive
// settings, so a different answer for the two rows comes from the archive alone.
TEST(GuideGrid, LongPressOutcomes)
{
    GuideGrid grid(window);
    const ExtraMap noArchive{{QStringLiteral("tv_archive"), 0}};
    // The archive reaches back one day: the programme from 48 hours ago is out of reach, the one
    // from 12 hours ago is within it. The duration is given as text, the flag as a number.
    const ExtraMap oneDay{{QStringLiteral("tv_archive"), 1}, {QStringLiteral("tv_archive_duration"), QStringLiteral("1")}};
    grid.setChannels({channel(QStringLiteral("plain"), QStringLiteral("c"), noArchive),
                      channel(QStringLiteral("archived"), QStringLiteral("c"), oneDay)});
    // The last two programmes overlap from minute 5 to minute 20, and the "not started" case still
    // expects the later one to have its own cell.
    grid.setGuide(guideOf({{QStringLiteral("c"),
                            {around(QStringLiteral("c"), -48 * 60, -47 * 60, QStringLiteral("two days ago")),
                             around(QStringLiteral("c"), -12 * 60, -11 * 60, QStringLiteral("this morning")),
                             around(QStringLiteral("c"), -10, 20, QStringLiteral("on air")),
                             around(QStringLiteral("c"), 5, 65, QStringLiteral("in five minutes"))}}}));
    const auto cellOf = [&](int row, int index) {
        const auto &cells = grid.row(row).cells();
        for (int i = 0; i < int(cells.size()); ++i)
            if (cells[size_t(i)].programme == index)
                return GuideCellRef{row, i};
        return GuideCellRef{};
    };
    // The cells are looked up while this table is built, so it has to come after setGuide. An
    // empty refusal means that the replay may go ahead.
    const struct {
        const char *why;
        GuideCellRef cell;
        std::optional<ReplayRefusal> refusal;
    } cases[] = {
        {"not started", cellOf(1, 3), ReplayRefusal::NotStarted},
        {"channel without archive", cellOf(0, 1), ReplayRefusal::NotInArchive},
        {"older than the archive", cellOf(1, 0), ReplayRefusal::NotInArchive},
        {"inside the archive", cellOf(1, 1), std::nullopt},
        {"on air", cellOf(1, 2), std::nullopt},
        {"a gap", GuideCellRef{1, 0}, ReplayRefusal::NothingToPlay},
    };
    for (const auto &c : cases)
        EXPECT_EQ(grid.replayRefusal(c.cell, kNow), c.refusal) << c.why;
    // The refusal gives a text key, and the wording comes from translating that key, here into
    // French.
    EXPECT_EQ(translate(QStringLiteral("fr"), replayRefusalTextKey(ReplayRefusal::NotStarted)),
              "Ce programme n'a pas encore commencé.");
    EXPECT_EQ(translate(QStringLiteral("fr"), replayRefusalTextKey(ReplayRefusal::NotInArchive)),
              "Ce programme n'est pas disponible en replay.");
}
