/*
 * Checks ContentItemModel from both sides a view sees: the data each row returns and the signals
 * sent when something changes. Most tests fill a model with a snapshot, then attach an Observed,
 * so that only later steps are counted, and finally compare signal counts, ranges and roles with
 * the expected ones. The helpers build lists whose ids make rows easy to predict. The last test
 * drives the model through providers in a StateContainer instead of calling its setters.
 */
#include "catalogue/models/contentitemmodel.h"

#include "support/qtprinters.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace kelm;

namespace {

// The "type" entry is added only for a non-empty type, so item("c1") has no such entry at all,
// which is how the tests reach the model's fallback to "live". Two calls with the same id give two
// separate items with equal contents; the reload cases depend on that.
ContentItemPtr item(const QString &id, const QString &type = {}, std::optional<QString> logo = {},
                    std::optional<QString> group = {})
{
    ExtraMap extra;
    if (!type.isEmpty())
        extra.insert(QStringLiteral("type"), BoxValue(type));
    auto made = makeContentItem(id, QStringLiteral("Name ") + id, std::move(group), QStringLiteral("http://s/") + id,
                                std::move(logo), std::nullopt, std::move(extra));
    return made;
}

// Each call wraps the list in a new shared object, so the model can't recognise an unchanged list
// by its snapshot pointer. The items inside are still shared with the list they were copied from.
ContentItemModel::Snapshot snapshotOf(ContentList list)
{
    return std::make_shared<const ContentList>(std::move(list));
}

// Ids run from "0" to count - 1, so an id is also its row number until rows are removed or moved.
ContentList numbered(int count)
{
    ContentList list;
    for (int i = 0; i < count; ++i)
        list.push_back(item(QString::number(i)));
    return list;
}

// Goes through index() and data() as a view does, so it also proves that the row count and the ids
// agree after a change.
QStringList shownIds(const ContentItemModel &model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.data(model.index(row), ContentItemModel::ItemIdRole).toString();
    return ids;
}

QStringList idsOf(const ContentList &list)
{
    QStringList ids;
    for (const ContentItemPtr &i : list)
        ids << i->id;
    return ids;
}

// Counts what the model tells its views, and checks with Qt's model tester that every step
// is consistent (row counts and data between begin and end of each change).
struct Observed {
    // Attach it after the first setItems, or that reset is counted too. The model has to outlive
    // it, which holds when it is declared after the model.
    explicit Observed(ContentItemModel &model)
        : tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning), resets(&model, &QAbstractItemModel::modelReset),
          removed(&model, &QAbstractItemModel::rowsRemoved), inserted(&model, &QAbstractItemModel::rowsInserted),
          changed(&model, &QAbstractItemModel::dataChanged)
    {
        previous = qInstallMessageHandler(&Observed::onMessage);
        // The count is static and outlives each Observed, so it starts again from zero here;
        // otherwise one case in a loop would inherit the warnings of the case before.
        testerWarnings() = 0;
    }
    // Runs before the members are destroyed, so the earlier handler is back in place while the
    // tester and the spies still exist.
    ~Observed() { qInstallMessageHandler(previous); }

    // Static because a Qt message handler is a plain function pointer and carries no object with
    // it. Two Observed alive at once would share this count.
    static int &testerWarnings()
    {
        static int count = 0;
        return count;
    }
    static void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        // The tester in Warning mode reports through the "qt.modeltest" logging category, so a
        // broken model becomes a test failure here. Messages of other categories are dropped, not
        // handed to the previous handler.
        if (type != QtDebugMsg && context.category && QByteArray(context.category).startsWith("qt.modeltest")) {
            ++testerWarnings();
            ADD_FAILURE() << "model tester: " << text.toStdString();
        }
    }
    // Every changed row, with the roles named in the signal (empty: all roles).
    std::vector<std::pair<int, QList<int>>> changedRows() const
    {
        // Spreads each range into single rows: one signal for rows 2 to 3 gives two entries. A row
        // named by two signals appears twice, so a repeated announcement shows up in the size.
        std::vector<std::pair<int, QList<int>>> rows;
        for (const QList<QVariant> &args : changed) {
            const int first = args.at(0).toModelIndex().row();
            const int last = args.at(1).toModelIndex().row();
            for (int row = first; row <= last; ++row)
                rows.emplace_back(row, args.at(2).value<QList<int>>());
        }
        return rows;
    }

    QAbstractItemModelTester tester;
    QSignalSpy resets, removed, inserted, changed;
    QtMessageHandler previous = nullptr;
};

} // namespace

TEST(ContentItemModel, RowsCarryWhatTilesAndRowsShow)
{
    ContentItemModel model;
    model.setItems(snapshotOf({
        item("m1", "movie", QStringLiteral("http://img/m1.jpg"), QStringLiteral("Films")),
        item("c1"), // no type, no logo, no group: a live channel
    }));
    model.setFavoriteIds({"c1"});
    model.setSelectedIds({"m1"});
    // Only "m1" gets an entry; "c1" has none and must answer -1.0, which keeps "no progress" apart
    // from a progress of 0.
    model.setProgress({{"m1", 0.25}});

    const QHash<int, QByteArray> names = model.roleNames();
    EXPECT_EQ(names.value(ContentItemModel::ItemIdRole), "itemId");
    EXPECT_EQ(names.value(ContentItemModel::FavoriteRole), "favorite");
    EXPECT_EQ(names.value(ContentItemModel::ProgressRole), "progress");
    // Custom roles start just above Qt::UserRole, clear of the roles Qt uses itself.
    EXPECT_EQ(int(ContentItemModel::ItemIdRole), Qt::UserRole + 1);

    struct Expect {
        int row;
        ContentItemModel::Role role;
        QVariant value;
    };
    // The literals turn into QString inside QVariant, so they compare equal to the model's
    // strings. Row 1 covers the missing values: absent group, logo and EPG id read as empty
    // strings, not as invalid variants.
    const Expect expected[] = {
        {0, ContentItemModel::ItemIdRole, "m1"},
        {0, ContentItemModel::NameRole, "Name m1"},
        {0, ContentItemModel::GroupRole, "Films"},
        {0, ContentItemModel::LogoRole, "http://img/m1.jpg"},
        {0, ContentItemModel::TypeRole, "movie"},
        {0, ContentItemModel::FavoriteRole, false},
        {0, ContentItemModel::SelectedRole, true},
        {0, ContentItemModel::ProgressRole, 0.25},
        {1, ContentItemModel::GroupRole, ""},
        {1, ContentItemModel::LogoRole, ""},
        {1, ContentItemModel::TypeRole, "live"},
        {1, ContentItemModel::EpgIdRole, ""},
        {1, ContentItemModel::FavoriteRole, true},
        {1, ContentItemModel::SelectedRole, false},
        {1, ContentItemModel::ProgressRole, -1.0},
    };
    for (const Expect &e : expected)
        EXPECT_EQ(model.data(model.index(e.row), e.role), e.value) << "row " << e.row << " role " << names.value(e.role).toStdString();
    EXPECT_EQ(model.itemAt(1)->id, "c1");
    // Row 2 is one past the end: the answer is a null pointer, so callers must check it, just as
    // rowOf answers -1 for an unknown id.
    EXPECT_EQ(model.itemAt(2), nullptr);
    EXPECT_EQ(model.rowOf("c1"), 1);
    EXPECT_EQ(model.rowOf("none"), -1);
}

TEST(ContentItemModel, PosterStyleFollowsTheFirstItemOnly)
{
    const struct {
        const char *firstType;
        bool poster;
    } cases[] = {{"movie", true}, {"series", true}, {"vod", false}, {"live", false}, {"", false}};
    for (const auto &c : cases) {
        ContentItemModel model;
        // The second item is a movie in each case, so a model that looked for a poster type
        // anywhere in the list would fail the "vod", "live" and "" cases.
        model.setItems(snapshotOf({item("a", QString::fromLatin1(c.firstType)), item("b", "movie")}));
        EXPECT_EQ(model.posterStyle(), c.poster) << c.firstType;
    }
}

TEST(ContentItemModel, AFavouriteChangeTouchesOnlyTheRowsWhoseAnswerFlipped)
{
    ContentList list = numbered(10);
    list.push_back(item("3")); // the same id twice (row 3 and row 10)
    ContentItemModel model;
    model.setItems(snapshotOf(list));
    model.setFavoriteIds({"1", "5"});
    Observed seen(model);

    // "3" joins, "5" leaves, "1" stays; the list order changes too.
    model.setFavoriteIds({"3", "1"});
    // Rows are collected and sorted because the order in which the signals arrive is not part of
    // what is checked. "3" joining flips rows 3 and 10, "5" leaving flips row 5, and row 1 must
    // not appear.
    std::vector<int> rows;
    for (const auto &[row, roles] : seen.changedRows()) {
        rows.push_back(row);
        EXPECT_EQ(roles, QList<int>{ContentItemModel::FavoriteRole});
    }
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<int>{3, 5, 10}));
    EXPECT_TRUE(model.data(model.index(10), ContentItemModel::FavoriteRole).toBool());
    EXPECT_FALSE(model.data(model.index(5), ContentItemModel::FavoriteRole).toBool());

    // Nothing flips: nothing is said; ids that no row holds are ignored.
    seen.changed.clear();
    model.setFavoriteIds({"1", "3", "not-shown"});
    EXPECT_EQ(seen.changed.count(), 0);
    EXPECT_EQ(seen.resets.count(), 0);

    // Many ids at once (a restored list) go through the id index: every row flips here,
    // the second "3" included, as one range.
    model.setFavoriteIds({"0", "2", "4", "5", "6", "7", "8", "9"});
    // Rows 1, 3 and 10 lose the mark and the other eight gain it, so all 11 rows flip and merge
    // into the range 0 to 10. ASSERT stops the test here, as the next lines read the first signal.
    ASSERT_EQ(seen.changed.count(), 1);
    EXPECT_EQ(seen.changed.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(seen.changed.at(0).at(1).toModelIndex().row(), 10);
    EXPECT_FALSE(model.data(model.index(10), ContentItemModel::FavoriteRole).toBool());
}

TEST(ContentItemModel, SelectionAndProgressChangeTheirOwnRoleOnly)
{
    ContentItemModel model;
    model.setItems(snapshotOf(numbered(5)));
    Observed seen(model);

    model.setSelectedIds({"2", "3"});
    ASSERT_EQ(seen.changed.count(), 1) << "neighbouring rows go as one range";
    EXPECT_EQ(seen.changedRows().front().second, QList<int>{ContentItemModel::SelectedRole});

    seen.changed.clear();
    model.setProgress({{"4", 1.7}, {"0", 0.5}}); // beyond 1: clamped
    // Rows 0 and 4 are not neighbours, so they can't share a range without naming rows that didn't
    // change.
    EXPECT_EQ(seen.changed.count(), 2);
    EXPECT_DOUBLE_EQ(model.data(model.index(4), ContentItemModel::ProgressRole).toDouble(), 1.0);

    seen.changed.clear();
    model.setProgress({{"4", 1.0}}); // "0" loses its entry, "4" is unchanged
    // The earlier 1.7 counts as 1.0, so sending 1.0 for "4" is no change. Only row 0 is announced,
    // falling from 0.5 back to -1.0.
    ASSERT_EQ(seen.changedRows().size(), 1u);
    EXPECT_EQ(seen.changedRows().front().first, 0);
    EXPECT_DOUBLE_EQ(model.data(model.index(0), ContentItemModel::ProgressRole).toDouble(), -1.0);
}

TEST(ContentItemModel, ANewSnapshotResetsButALocalChangeKeepsTheOtherRows)
{
    const ContentList base = numbered(20);
    // Copies the kept pointers from base, so the remaining rows hold the very same items and the
    // difference is purely one of missing rows.
    const auto without = [&](std::initializer_list<int> gone) {
        ContentList out;
        for (int i = 0; i < int(base.size()); ++i)
            if (std::find(gone.begin(), gone.end(), i) == gone.end())
                out.push_back(base[size_t(i)]);
        return out;
    };
    // The values double as positions in the counts array below, so both must keep the same order.
    enum Kind { Nothing, Reset, Removed, Inserted, Changed };
    struct Case {
        const char *what;
        ContentList before;
        std::function<ContentList()> after;
        Kind kind;
        int times;
    };
    // The last number is how many signals are expected, one per run of neighbouring rows for
    // removals and insertions. Hiding 0, 1, 7 and 19 makes three runs (0-1, 7, 19); putting back
    // 2, 3 and 11 makes two (2-3, 11).
    const Case cases[] = {
        {"an equal list in a new snapshot", base, [&] { return base; }, Nothing, 0},
        {"hidden items here and there", base, [&] { return without({0, 1, 7, 19}); }, Removed, 3},
        {"a block removed in the middle", base, [&] { return without({5, 6, 7, 8}); }, Removed, 1},
        {"items put back", without({2, 3, 11}), [&] { return base; }, Inserted, 2},
        {"items replaced by copies with the same ids", base,
         [&] {
             // Rows 4 and 9 are apart, yet one dataChanged is expected for the whole swap, not one
             // per run as with removals.
             ContentList out = base;
             out[4] = item("4", "movie");
             out[9] = item("9");
             return out;
         },
         Changed, 1},
        {"items removed and others added", base,
         [&] {
             // A removal and an addition in the same step are not split into two row changes; the
             // model is expected to reset.
             ContentList out = without({3});
             out.push_back(item("new"));
             return out;
         },
         Reset, 1},
        // A reload of the same catalogue: new copies, same ids in the same places.
        {"a reload with the same ids", base, [&] { return numbered(20); }, Changed, 1},
        {"another catalogue of the same size", base,
         [&] {
             ContentList out;
             for (int i = 0; i < 20; ++i)
                 out.push_back(item(QStringLiteral("other-%1").arg(i)));
             return out;
         },
         Reset, 1},
        {"a reordered list", base,
         [&] {
             // The same items in other places: no row moves are expected, just a reset.
             ContentList out = base;
             std::reverse(out.begin(), out.end());
             return out;
         },
         Reset, 1},
        {"to an empty list", base, [&] { return ContentList(); }, Reset, 1},
        {"from an empty list", {}, [&] { return base; }, Reset, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ContentItemModel model;
        model.setItems(snapshotOf(c.before));
        Observed seen(model);
        const ContentList after = c.after();
        model.setItems(snapshotOf(after));

        EXPECT_EQ(shownIds(model), idsOf(after));
        EXPECT_EQ(model.count(), int(after.size()));
        // Slot 0 stands for Nothing and is never compared, since the loop starts at Reset. For a
        // Nothing case no kind matches, so all four counts must be 0.
        const int counts[] = {0, int(seen.resets.count()), int(seen.removed.count()), int(seen.inserted.count()),
                              int(seen.changed.count())};
        for (int kind = Reset; kind <= Changed; ++kind)
            EXPECT_EQ(counts[kind], kind == c.kind ? c.times : 0) << "signal kind " << kind;
        EXPECT_EQ(Observed::testerWarnings(), 0);
    }
}

TEST(ContentItemModel, ScatteredChangesBeyondAFewRunsResetInstead)
{
    const ContentList base = numbered(400);
    ContentList everyOther;
    // Dropping each odd row leaves 200 separate runs of one row. Three runs were still sent as
    // removals in the test above, so the limit lies somewhere between.
    for (size_t i = 0; i < base.size(); i += 2)
        everyOther.push_back(base[i]);
    ContentItemModel model;
    model.setItems(snapshotOf(base));
    Observed seen(model);
    model.setItems(snapshotOf(everyOther));
    EXPECT_EQ(seen.resets.count(), 1);
    EXPECT_EQ(seen.removed.count(), 0);
    EXPECT_EQ(shownIds(model), idsOf(everyOther));
}

TEST(ContentItemModel, AfterRowsMoveAFavouriteChangeFindsTheNewRow)
{
    const ContentList base = numbered(8);
    ContentItemModel model;
    model.setItems(snapshotOf(base));
    model.setFavoriteIds({"6"}); // builds the id index on the old rows
    // Drops "0" and "1", so "6" moves from row 6 to 4 and "7" from row 7 to 5.
    ContentList shorter(base.begin() + 2, base.end());
    model.setItems(snapshotOf(shorter));
    Observed seen(model);

    model.setFavoriteIds({"6", "7"});
    ASSERT_EQ(seen.changedRows().size(), 1u);
    // "6" was already a favourite and stays silent. An index left over from the old rows would
    // point to row 7, past the last row, 5.
    EXPECT_EQ(seen.changedRows().front().first, 5); // "7" moved from row 7 to row 5
    EXPECT_EQ(model.rowOf("6"), 4);
}

namespace {

using ItemsHolder = StateHolder<ContentList>;
using IdsHolder = StateHolder<QStringList>;

// The function builds the initial value, so a refreshed provider gets three new items "0", "1" and
// "2", not the ones published in between.
const Provider<ItemsHolder> testItems{"testItems", [](StateContainer &) -> Result<std::unique_ptr<ItemsHolder>> {
                                          return std::make_unique<ItemsHolder>(numbered(3));
                                      }};
const Provider<IdsHolder> testFavorites{"testFavorites", [](StateContainer &) -> Result<std::unique_ptr<IdsHolder>> {
                                            return std::make_unique<IdsHolder>(QStringList{"0"});
                                        }};

} // namespace

TEST(ContentItemModel, FollowsProvidersAcrossPublishesAndRefreshes)
{
    // Declared before the model, so the model is destroyed first, while the container it follows
    // still exists.
    StateContainer container;
    ContentItemModel model;
    model.followItems(container, testItems);
    model.followFavorites(container, testFavorites);
    EXPECT_EQ(shownIds(model), (QStringList{"0", "1", "2"}));
    EXPECT_TRUE(model.data(model.index(0), ContentItemModel::FavoriteRole).toBool());

    // A publish that drops one item of the same list is a local change.
    Observed seen(model);
    // Copies the list but shares its items, so the model can match the remaining rows and report a
    // single removal. A list built anew with numbered() would hold different items.
    ContentList next(*container.get(testItems).snapshot());
    next.erase(next.begin() + 1);
    container.get(testItems).publish(next);
    EXPECT_EQ(shownIds(model), (QStringList{"0", "2"}));
    EXPECT_EQ(seen.removed.count(), 1);
    EXPECT_EQ(seen.resets.count(), 0);

    container.get(testFavorites).publish({"2"});
    // Row 1 now holds "2", since "1" was removed above; the favourite is matched by id, not by
    // row.
    EXPECT_FALSE(model.data(model.index(0), ContentItemModel::FavoriteRole).toBool());
    EXPECT_TRUE(model.data(model.index(1), ContentItemModel::FavoriteRole).toBool());

    // A refreshed provider starts again from its initial value.
    container.refresh(testItems);
    container.refresh(testFavorites);
    (void)container.read(testItems);
    (void)container.read(testFavorites);
    // Both published values are gone: item "1" is back and the favourite is "0" again, not "2".
    // The model follows across the refresh without a second call to followItems or
    // followFavorites.
    EXPECT_EQ(shownIds(model), (QStringList{"0", "1", "2"}));
    EXPECT_TRUE(model.data(model.index(0), ContentItemModel::FavoriteRole).toBool());
}
