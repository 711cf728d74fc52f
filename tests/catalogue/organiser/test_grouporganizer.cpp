/*
 * Tests GroupOrganizer, the list model in which the user orders, hides and exports the catalogue's
 * groups. Each test publishes items, opens an organizer on the store and acts on its rows, then
 * compares them with what the providers hold. The main distinction is when things are stored:
 * hiding takes effect in the store at once, while dragging and sorting stay in the organizer until
 * save(). Some tests reopen the store to prove that the values were really kept.
 */
#include "catalogue/organiser/grouporganizer.h"
#include "catalogue/views/categorytexts.h"
#include "catalogue/views/grouplists.h"
#include "catalogue/views/grouporder.h"
#include "catalogue/views/hiddenchannels.h"
#include "catalogue/views/hiddengroups.h"
#include "catalogue/views/viewsettings.h"

#include "support/waitfor.h"
#include "views/viewstestsupport.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>

using namespace kelm;
using namespace kelm::test;
using namespace kelm::viewstest;

namespace {

struct GroupOrganizerTest : ViewsStoreTest {
    std::unique_ptr<GroupOrganizer> organizer;
    // Declared after the organizer it watches, so it is also destroyed before it.
    std::unique_ptr<QAbstractItemModelTester> tester;

    // Items are published before the organizer exists, and its rows are read only by load().
    // Anything that should already be saved, such as a group order, must be stored before this
    // call. In Fatal mode an inconsistent model ends the whole test run, not just the test.
    void open(ContentList items)
    {
        publishItems(*container, std::move(items));
        organizer = std::make_unique<GroupOrganizer>(*container);
        tester = std::make_unique<QAbstractItemModelTester>(organizer.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_FALSE(organizer->loaded());
        organizer->load();
        EXPECT_TRUE(organizer->loaded());
    }
    // Released from the outside in: the tester uses the organizer, and the organizer uses the
    // container that the base class takes down last.
    void TearDown() override
    {
        tester.reset();
        organizer.reset();
        ViewsStoreTest::TearDown();
    }
    // Asks the provider, not the organizer, so a test sees what was actually stored.
    QStringList hiddenGroups() { return container->get(hiddenGroupsProvider).value(); }
    bool rowVisible(int row)
    {
        return organizer->data(organizer->index(row), GroupOrganizer::GroupVisibleRole).toBool();
    }
};

// One item per group, with names already in sorted order, so a to e are rows 0 to 4. The last two
// are a film and a series, which shows that the organizer lists groups of all three kinds
// together.
ContentList fiveGroups()
{
    return {item(u"1"_s, u"a"_s), item(u"2"_s, u"b"_s), item(u"3"_s, u"c"_s), item(u"4"_s, u"d"_s, u"movie"_s),
            item(u"5"_s, u"e"_s, u"series"_s)};
}

} // namespace

TEST_F(GroupOrganizerTest, SavedOrderFirstThenTheOtherGroups)
{
    // "C" is saved twice on purpose and must be listed once, at its first place.
    container->get(groupOrderProvider).saveGroupOrder({u"X"_s, u"C"_s, u"A"_s, u"C"_s});
    container->get(hiddenGroupsProvider).toggleHiddenGroup(u"A"_s);
    open({item(u"1"_s, u"b"_s), item(u"2"_s, u"A"_s), item(u"3"_s, u"C"_s), item(u"4"_s, u"D"_s, u"movie"_s),
          item(u"5"_s, std::nullopt), item(u"6"_s, LocalFilmsGroup, u"movie"_s, true)});
    // "X" is gone from the catalogue; a hidden group is listed too; local groups never are.
    EXPECT_EQ(organizer->names(), (QStringList{u"C"_s, u"A"_s, u"D"_s, u"Inconnu"_s, u"b"_s}));
    EXPECT_TRUE(rowVisible(0));
    EXPECT_FALSE(rowVisible(1));
}

TEST_F(GroupOrganizerTest, DraggingLandsBeforeTheRowOfTheDropSlot)
{
    struct Case {
        // "to" is a slot between rows, counted before the dragged row is taken out: 0 is above the
        // first row and 5 below the last. Moving down therefore lands at to - 1.
        int from, to;
        QStringList expected;
    };
    // Slots 2 and 3 are the two edges of row 2, so dropping there moves nothing. A row of -1 or a
    // slot of 6 is out of range and leaves the order alone.
    const Case cases[] = {
        {1, 4, {u"a"_s, u"c"_s, u"d"_s, u"b"_s, u"e"_s}}, // index 3: just before "e"
        {3, 0, {u"d"_s, u"a"_s, u"b"_s, u"c"_s, u"e"_s}},
        {0, 5, {u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"a"_s}},
        {2, 2, {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}},
        {2, 3, {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}},
        {-1, 2, {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}},
        {1, 6, {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}},
    };
    open(fiveGroups());
    for (const Case &c : cases) {
        organizer->load(); // back to a, b, c, d, e
        organizer->reorderGroup(c.from, c.to);
        EXPECT_EQ(organizer->names(), c.expected) << c.from << " -> " << c.to;
    }
    // Nothing is stored by a drag.
    EXPECT_TRUE(container->get(groupOrderProvider).value().isEmpty());
}

TEST_F(GroupOrganizerTest, VisibleFirstSortsWithoutStoring)
{
    open({item(u"1"_s, u"b"_s), item(u"2"_s, u"C"_s), item(u"3"_s, u"A"_s)});
    organizer->toggleHiddenGroup(organizer->names().indexOf(u"C"_s));
    // Moves "A" from the top to the end, giving C, b, A, so the sort has real work to do.
    organizer->reorderGroup(0, 3);
    QSignalSpy notice(organizer.get(), &GroupOrganizer::notice);
    organizer->sortVisibleFirst();
    // The visible groups "A" and "b" come first in order, and the hidden "C" goes last although it
    // would sort between them.
    EXPECT_EQ(organizer->names(), (QStringList{u"A"_s, u"b"_s, u"C"_s}));
    ASSERT_EQ(notice.count(), 1);
    EXPECT_EQ(notice.first().at(0).toString(), u"Tri effectué");
    EXPECT_EQ(notice.first().at(1).toInt(), 1000);
    // Leaving without saving keeps the old order.
    EXPECT_TRUE(container->get(groupOrderProvider).value().isEmpty());
    EXPECT_EQ(container->get(allGroupsProvider).value(), (QStringList{u"A"_s, u"C"_s, u"b"_s}));
}

TEST_F(GroupOrganizerTest, HidingIsStoredAtOnceAndRowsRestyle)
{
    open(fiveGroups());
    QSignalSpy restyled(organizer.get(), &QAbstractItemModel::dataChanged);
    organizer->toggleHiddenGroup(1);
    EXPECT_EQ(hiddenGroups(), QStringList{u"b"_s});
    EXPECT_FALSE(rowVisible(1));
    EXPECT_EQ(restyled.count(), 1);

    organizer->hideAll();
    // The lists are compared in order too: "b", hidden earlier, is not repeated and takes its
    // place among the rows.
    EXPECT_EQ(hiddenGroups(), organizer->names());
    for (int row = 0; row < organizer->rowCount(); ++row)
        EXPECT_FALSE(rowVisible(row)) << row;
    // Every named group leaves the sidebar's lists, headers included.
    EXPECT_TRUE(container->get(liveGroupsProvider).value().isEmpty());
    EXPECT_TRUE(container->get(movieGroupsProvider).value().isEmpty());

    organizer->showAll();
    EXPECT_TRUE(hiddenGroups().isEmpty());
    EXPECT_TRUE(rowVisible(0));

    // Stored: a new run reads the same.
    organizer->toggleHiddenGroup(4);
    tester.reset();
    organizer.reset();
    reopen();
    EXPECT_EQ(ViewSettings::hiddenGroups(*container, u"default"_s), QStringList{u"e"_s});
}

TEST_F(GroupOrganizerTest, TheHiddenItemsNoteCount)
{
    open(fiveGroups());
    EXPECT_EQ(organizer->hiddenItemCount(), 0);
    QSignalSpy changed(organizer.get(), &GroupOrganizer::hiddenItemCountChanged);
    container->get(hiddenChannelsProvider).hideItems({u"1"_s, u"2"_s, u"3"_s});
    // Three ids hidden in one call give one signal, not one per id.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(organizer->hiddenItemCount(), 3);
}

TEST_F(GroupOrganizerTest, SaveStoresTheOrderAndTheSidebarFollows)
{
    open({item(u"1"_s, u"Sport"_s), item(u"2"_s, u"News"_s), item(u"3"_s, u"Kids"_s), item(u"4"_s, u"Action"_s, u"movie"_s)});
    ASSERT_EQ(organizer->names(), (QStringList{u"Action"_s, u"Kids"_s, u"News"_s, u"Sport"_s}));
    // Traced from Action, Kids, News, Sport: the first drag gives Sport, Action, Kids, News, and
    // the second Sport, News, Action, Kids.
    organizer->reorderGroup(3, 0); // Sport first
    organizer->reorderGroup(3, 1); // then News
    organizer->save();
    // One saved order serves all kinds: each sidebar list keeps its own groups in that order,
    // behind its header, so "Action" is missing here and stands alone among the films.
    EXPECT_EQ(container->get(liveGroupsProvider).value(),
              (QStringList{AllLiveCategory, u"Sport"_s, u"News"_s, u"Kids"_s}));
    EXPECT_EQ(container->get(movieGroupsProvider).value(), (QStringList{AllFilmsCategory, u"Action"_s}));

    tester.reset();
    organizer.reset();
    reopen();
    EXPECT_EQ(ViewSettings::groupOrder(*container, u"default"_s),
              (QStringList{u"Sport"_s, u"News"_s, u"Action"_s, u"Kids"_s}));
}

TEST_F(GroupOrganizerTest, ExportWritesWhatIsNotHidden)
{
    open({item(u"1"_s, u"Sport"_s), item(u"2"_s, u"News"_s), item(u"3"_s, u"News"_s), item(u"4"_s, u"Action"_s, u"movie"_s)});
    container->get(hiddenChannelsProvider).hideItem(u"3"_s);
    organizer->toggleHiddenGroup(organizer->names().indexOf(u"Sport"_s));
    // "1" drops out with its group Sport, "3" by its own id; "2" stays although it shares the
    // group News with "3".
    EXPECT_EQ(idsOf(organizer->exportItems()), (QStringList{u"2"_s, u"4"_s}));

    const QString path = data.dataFolder() + u"/export"_s;
    const Result<M3uExport> written = organizer->exportTo(path);
    ASSERT_TRUE(written.ok()) << written.errorMessage().toStdString();
    EXPECT_EQ(written->count, 2);
    // Opens the path that the export reports, which may differ from the one asked for.
    QFile file(written->path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("#EXTM3U"));
    EXPECT_TRUE(text.contains("http://s.test/2"));
    EXPECT_FALSE(text.contains("http://s.test/1"));
    EXPECT_FALSE(text.contains("http://s.test/3"));

    // Nothing while the catalogue loads.
    container->get(contentListProvider).publish(ContentListState::loading());
    // load() is not called again, so the export follows the catalogue's current state, not the one
    // the rows were built from.
    EXPECT_TRUE(organizer->exportItems().empty());
}
