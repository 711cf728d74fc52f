// The organiser page's controller: "save and exit" stores the order and closes, back closes
// without storing, and the filtered export (moved here from the home header) leaves out what
// is hidden and what the parental lock keeps out.

#include "catalogue/views/grouporder.h"
#include "catalogue/views/viewsettings.h"
#include "core/files/filedialogs.h"
#include "core/input/appaction.h"
#include "core/parental/parentalnotifier.h"
#include "features/organiser/grouporganizercontroller.h"

#include "catalogue/views/viewstestsupport.h"
#include "support/fakenavigator.h"
#include "support/waitfor.h"

#include <QFile>

using namespace kelm;
using namespace kelm::viewstest;
using namespace kelm::test;

namespace {

// Runs the controller on the base fixture's container. The installed navigator records the routes
// and message kinds that the tests read back.
struct OrganizerControllerTest : ViewsStoreTest {
    InstalledNavigator nav;
    std::unique_ptr<GroupOrganizerController> page;

    // The items are published before the controller is built and loaded, so that load() finds a
    // list to group. A failed assertion in here leaves only this helper; the calling test goes on.
    void open(ContentList items)
    {
        publishItems(*container, std::move(items));
        page = std::make_unique<GroupOrganizerController>(container.get(), nullptr);
        page->load();
        ASSERT_TRUE(page->organizer()->loaded());
    }
    void TearDown() override
    {
        // The controller was built on the container's raw pointer, so it is destroyed before the
        // base fixture is torn down.
        page.reset();
        ViewsStoreTest::TearDown();
    }
    QStringList savedOrder() { return ViewSettings::groupOrder(*container, u"default"_s); }
};

TEST_F(OrganizerControllerTest, SaveAndExitStoresTheOrderBackLeavesItAsItWas)
{
    open({item(u"1"_s, u"b"_s), item(u"2"_s, u"a"_s), item(u"3"_s, u"c"_s)});
    GroupOrganizer &organizer = *page->organizer();
    ASSERT_EQ(organizer.names(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));

    // Moves the group at index 2 to index 0: a, b, c becomes c, a, b.
    organizer.reorderGroup(2, 0);
    EXPECT_TRUE(page->handleAction(int(AppAction::back)));
    EXPECT_EQ(nav->routes, QStringList{u"pop"_s});
    EXPECT_TRUE(savedOrder().isEmpty()) << "back stores nothing";

    // The same page is used again after back. Its organizer still holds the moved order, so saving
    // now stores c, a, b and adds a second pop to the routes.
    page->saveAndExit();
    EXPECT_EQ(nav->routes, (QStringList{u"pop"_s, u"pop"_s}));
    EXPECT_EQ(savedOrder(), (QStringList{u"c"_s, u"a"_s, u"b"_s}));
}

// The filtered playlist export leaves out what the parental lock keeps out while it is on.
TEST_F(OrganizerControllerTest, AnExportedPlaylistLeavesTheLockedGroupsOut)
{
    // Answers the save request at once with `path`, which has to be set before the export starts.
    // The two pick requests answer that nothing was chosen.
    struct SaveTo final : FileDialogs {
        QString path;
        QCoro::Task<std::optional<QString>> pickFile(QStringList) override { co_return std::nullopt; }
        QCoro::Task<std::optional<QString>> pickFolder() override { co_return std::nullopt; }
        QCoro::Task<std::optional<QString>> saveFile(QString, QString, QStringList) override
        {
            co_return std::optional<QString>(path);
        }
    };
    open({item(u"tf1"_s, u"FR TV"_s), item(u"night"_s, u"Adultes"_s), item(u"m6"_s, u"FR TV"_s)});
    ParentalNotifier &lock = container->get(parentalProvider);
    // The group is first put among the locked ones and the lock is then switched on; the export
    // has to respect both together.
    ASSERT_TRUE(runTask(lock.toggleLockedGroup(u"Adultes"_s)).ok());
    ASSERT_TRUE(runTask(lock.setParentalActive(true)).ok());
    auto dialogs = std::make_shared<SaveTo>();
    dialogs->path = data.filePath(u"export.m3u"_s);
    page->setFileDialogs(dialogs);

    runTask(page->exportFilteredM3uTask());
    QFile exported(dialogs->path);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray text = exported.readAll();
    EXPECT_TRUE(text.contains("http://s.test/tf1") && text.contains("http://s.test/m6")) << text.toStdString();
    EXPECT_FALSE(text.contains("night")) << text.toStdString();
    ASSERT_EQ(nav->kinds.size(), 1u);
    EXPECT_EQ(nav->kinds[0], MessageKind::Success);
}

} // namespace
