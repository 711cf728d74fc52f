// The sidebar in a small window beside a stand-in body, over a fixture catalogue: the keyboard
// alone reaches every entry, the PIN gate, the narrow form; pictures of both forms are saved to
// <build>/screenshots/ for a look.
#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/views/categorytexts.h"
#include "catalogue/views/favorites.h"
#include "catalogue/views/selectedcategory.h"
#include "core/navigation/navigator.h"
#include "core/parental/parentalnotifier.h"
#include "core/parental/parentalpin.h"
#include "core/settings/settingskeys.h"

#include "core/parental/parentaltestsupport.h"
#include "sidebartools.h"
#include "support/qmlharness.h"
#include "support/waitfor.h"

#include <QDir>
#include <QImage>

using namespace kelm;
using namespace kelm::parentaltest;
using namespace kelm::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
namespace K = kelm::SettingsKeys;

namespace {

// Keeps each call as one string such as "push SpeedTest" would be, verb first and then the route's
// name, so a test can compare the whole log with a QStringList. Route arguments are dropped, and
// pop and showMessage leave no trace.
struct RouteLog final : Navigator {
    QStringList calls;
    void push(Route r) override { calls << u"push "_s + routeName(r.id); }
    void replace(Route r) override { calls << u"replace "_s + routeName(r.id); }
    void replaceAll(Route r) override { calls << u"replaceAll "_s + routeName(r.id); }
    void pop() override {}
    void showMessage(QString, MessageKind) override {}
};

// The id is passed twice and also ends the address, so a test needs just one short word per item.
// The is_local key is added when asked for and is otherwise absent, not false.
ContentItemPtr item(const QString &id, const QString &group, const QString &type, bool local = false)
{
    ExtraMap extra{{u"type"_s, BoxValue(type)}};
    if (local)
        extra.insert(u"is_local"_s, true);
    return makeContentItem(id, id, group, u"http://s.test/"_s + id, std::nullopt, std::nullopt, std::move(extra));
}

// The body is anchored 40 px to the right of the sidebar, so it moves as the width changes: it
// spans x 320 to 620 beside the wide form (280) and 110 to 410 beside the narrow one (70). It ends
// at y 200, so a pointer at y 300 is below it.
const QByteArray kScene = R"qml(
import QtQuick
import Kelm.Core
import Kelm.Ui
import Kelm.Home
FocusScope {
    width: 960; height: 640
    focus: true
    RemoteKeys.enabled: true
    Rectangle { anchors.fill: parent; color: Theme.background }
    HomeSidebar { id: sidebar; objectName: "sidebar"; height: parent.height; focus: true }
    FocusScaleItem {
        objectName: "body"
        anchors.left: sidebar.right; anchors.leftMargin: 40; y: 40
        width: 300; height: 160
        Rectangle { anchors.fill: parent; radius: 8; color: Theme.card }
    }
})qml";

class SidebarWindowTest : public SettingsStoreTest {
protected:
    // A member is built before SetUp runs, so the tools table is in place before a scene loads.
    // Being declared before the harness, it is also destroyed after it.
    InstalledSidebarTools tools;
    void SetUp() override
    {
        // The base comes first: the container used below is the one it provides.
        SettingsStoreTest::SetUp();
        // One item per group: four live groups, two of films, one of series and one local, so all
        // four sections have something to show. The ids are the group's name plus "1", which is
        // how the favourites below find Sport1 and Action1.
        ContentList items;
        for (const char *group : {"Sport", "Adultes", "Infos", "Musique"})
            items.push_back(item(QString::fromUtf8(group) + u"1"_s, QString::fromUtf8(group), u"live"_s));
        for (const char *group : {"Action", "Comédie"})
            items.push_back(item(QString::fromUtf8(group) + u"1"_s, QString::fromUtf8(group), u"movie"_s));
        items.push_back(item(u"s1"_s, u"Drames"_s, u"series"_s));
        items.push_back(item(u"lf"_s, LocalFilmsGroup, u"movie"_s, true));
        container->get(contentListProvider).publish(ContentListState::data(std::move(items)));
        for (const char *id : {"Sport1", "Action1", "s1"})
            container->get(favoritesProvider).toggleFavorite(QString::fromUtf8(id));
        // The group is put on the lock's list and then the lock is switched on; both are needed
        // before the row asks for the PIN.
        ParentalNotifier &lock = container->get(parentalProvider);
        EXPECT_TRUE(runTask(lock.toggleLockedGroup(u"Adultes"_s)).ok());
        EXPECT_TRUE(runTask(lock.setParentalActive(true)).ok());
    }
    // The delay is stored before the scene loads, so that the sidebar starts with it. It is in
    // seconds: -1 means no auto-hide and 0 the shortest wait, 300 ms.
    void load(qint64 delaySeconds)
    {
        (void)settings().write(K::sidebarAutohideDelay, delaySeconds);
        h.window()->resize(960, 640);
        ASSERT_TRUE(h.load(kScene)) << h.error().toStdString();
        sidebar = h.find(u"sidebar"_s);
        ASSERT_TRUE(sidebar);
    }
    QString focused() const
    {
        // With no focused item the name is empty, so comparisons simply fail instead of reading
        // through null.
        QQuickItem *f = h.window()->activeFocusItem();
        return f ? f->objectName() : QString();
    }
    QString selected() { return container->get(selectedCategoryProvider).value(); }
    bool dialogOpen()
    {
        // The dialog may not exist yet, which counts as closed. That lets callers poll this from
        // waitFor.
        QObject *d = h.find<QObject>(u"pinEntryDialog"_s);
        return d && d->property("visible").toBool();
    }
    void shoot(const QString &name)
    {
        h.settle(450); // the width animation and the focus scale are done
        const QImage shot = h.window()->grabWindow();
        ASSERT_FALSE(shot.isNull());
        const QString dir = QStringLiteral(KELM_BUILD_DIR) + u"/screenshots"_s;
        // QImage::save creates no folders, so the path has to exist first.
        QDir().mkpath(dir);
        EXPECT_TRUE(shot.save(dir + u"/"_s + name));
    }
    // Presses `key` until the focus is on `objectName`; the names met on the way.
    QStringList walkTo(int key, const QString &objectName, int limit = 40)
    {
        QStringList met;
        // No key is sent when the focus is already there, and the list is then empty. The starting
        // entry is not in the list; the target is its last name when reached. The limit ends a
        // walk that never arrives, so callers check focused() afterwards.
        for (int i = 0; i < limit && focused() != objectName; ++i) {
            h.key(key);
            met << focused();
        }
        return met;
    }

    QmlHarness h;
    QQuickItem *sidebar = nullptr;
};

} // namespace

TEST_F(SidebarWindowTest, TheKeyboardAloneReachesEveryEntryRowAndTool)
{
    auto routes = std::make_shared<RouteLog>();
    installNavigator(routes);
    // No auto-hide here: the sidebar must stay 280 px wide however long the walk takes.
    load(-1);
    h.find(u"entry_top_All"_s)->forceActiveFocus();
    ASSERT_EQ(focused(), u"entry_top_All"_s);
    EXPECT_EQ(sidebar->width(), 280);
    // The three favourites toggled in SetUp, one live, one film and one series.
    EXPECT_EQ(h.find(u"entry_top_⭐ Favoris"_s)->findChild<QQuickItem *>(u"countText"_s)->property("text").toString(),
              u"3"_s);

    // Down through the list: every section title (all closed, "All" is selected).
    QStringList met = walkTo(Qt::Key_Down, u"entry_section_series"_s);
    for (const QString &name : {u"entry_top_⭐ Favoris"_s, u"entry_section_local"_s, u"entry_section_live"_s,
                                u"entry_section_movies"_s})
        EXPECT_TRUE(met.contains(name)) << name.toStdString() << " in " << met.join(u", "_s).toStdString();

    // Open the live section from the keyboard and walk into its rows.
    walkTo(Qt::Key_Up, u"entry_section_live"_s);
    h.key(Qt::Key_Return);
    // The rows appear some time after the key press, so the row has to exist before the walk goes
    // looking for it.
    ASSERT_TRUE(waitFor([&] { return h.find(u"entry_row_Sport"_s) != nullptr; }));
    EXPECT_EQ(focused(), u"entry_section_live"_s) << "the focus stays on the title";
    met = walkTo(Qt::Key_Down, u"entry_row_Sport"_s);
    ASSERT_EQ(focused(), u"entry_row_Sport"_s) << met.join(u", "_s).toStdString();
    h.key(Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return selected() == u"Sport"_s; })) << selected().toStdString();

    // The locked row asks for the PIN; the right one selects it.
    walkTo(Qt::Key_Up, u"entry_row_Adultes"_s);
    ASSERT_EQ(focused(), u"entry_row_Adultes"_s);
    EXPECT_TRUE(h.find(u"entry_row_Adultes"_s)->findChild<QQuickItem *>(u"lockMark"_s)->isVisible());
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return dialogOpen(); }));
    // Qt's digit keys have consecutive codes, so '7' gives Key_0 + 7, which is Key_7. This holds
    // for a PIN made of digits.
    for (QChar c : defaultParentalPin())
        h.key(Qt::Key_0 + (c.unicode() - '0'));
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !dialogOpen(); }));
    EXPECT_EQ(selected(), u"Adultes"_s);

    // On down to the tools bar, open it, and reach every tool.
    h.find(u"entry_section_series"_s)->forceActiveFocus();
    // Starting from the last section title skips the open live rows and keeps the walk well inside
    // its limit.
    met = walkTo(Qt::Key_Down, u"toolsBar"_s);
    ASSERT_EQ(focused(), u"toolsBar"_s) << met.join(u", "_s).toStdString();
    h.key(Qt::Key_Return);
    // The entry has to exist and also be visible: the focus walk and the picture below both need
    // the opened menu.
    ASSERT_TRUE(waitFor([&] { return h.find(u"tool_logout"_s) && h.find(u"tool_logout"_s)->isVisible(); }));
    shoot(u"sidebar_expanded.png"_s);
    met = walkTo(Qt::Key_Down, u"tool_logout"_s);
    EXPECT_TRUE(met.contains(u"tool_speed_test"_s)) << met.join(u", "_s).toStdString();
    EXPECT_TRUE(met.contains(u"tool_settings"_s)) << met.join(u", "_s).toStdString();
    ASSERT_EQ(focused(), u"tool_logout"_s);
    h.key(Qt::Key_Return);
    // The result is not checked here; if nothing was called, the comparison below fails and shows
    // the empty log.
    waitFor([&] { return !routes->calls.isEmpty(); });
    // Uninstalled before the check. The log stays readable because the test holds its own shared
    // pointer.
    installNavigator(nullptr);
    EXPECT_EQ(routes->calls, QStringList{u"replaceAll ChooseAccount"_s});

    // The body to the right is reachable too, and back again.
    h.find(u"entry_top_All"_s)->forceActiveFocus();
    h.key(Qt::Key_Right);
    EXPECT_EQ(focused(), u"body"_s);
    // Which entry gets the focus back is left open; the check accepts any name with the entry
    // prefix.
    h.key(Qt::Key_Left);
    EXPECT_TRUE(focused().startsWith(u"entry_"_s)) << focused().toStdString();
}

TEST_F(SidebarWindowTest, ItNarrowsAfterThePointerLeavesAndWidensWhenItComesBack)
{
    load(0);
    // A focused entry would hold the sidebar wide, and the pointer's leaving could then not narrow
    // it.
    h.find(u"body"_s)->forceActiveFocus(); // the keyboard elsewhere
    h.moveTo(QPointF(100, 300)); // the pointer over the sidebar
    h.moveTo(QPointF(600, 300)); // and away: 300 ms later it narrows
    ASSERT_TRUE(waitFor([&] { return sidebar->width() == 70; }));
    EXPECT_TRUE(h.find(u"entry_sectionIcon_live"_s));
    EXPECT_FALSE(h.find(u"brand"_s)->isVisible());
    QQuickItem *badge = h.find(u"entry_top_⭐ Favoris"_s)->findChild<QQuickItem *>(u"countBadge"_s);
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->isVisible());
    shoot(u"sidebar_collapsed.png"_s);

    // x 30 lies within the 70 px strip; the 100 used above would now miss the sidebar.
    h.moveTo(QPointF(30, 300));
    ASSERT_TRUE(waitFor([&] { return sidebar->width() == 280; }));
    EXPECT_TRUE(h.find(u"brand"_s)->isVisible());

    // The keyboard coming in widens it too, and holds it wide while it stays; leaving it
    // starts the idle time.
    h.moveTo(QPointF(600, 300));
    ASSERT_TRUE(waitFor([&] { return sidebar->width() == 70; }));
    // The focus is put on the body so that Left enters the sidebar from outside, with the pointer
    // still away at x 600.
    h.find(u"body"_s)->forceActiveFocus();
    h.key(Qt::Key_Left);
    ASSERT_TRUE(waitFor([&] { return sidebar->width() == 280; }));
    h.key(Qt::Key_Down);
    // Read from the controller itself: a width of 280 alone could also mean that a timer is
    // running but has not fired yet.
    EXPECT_FALSE(sidebar->property("controller").value<QObject *>()->property("autoHidePending").toBool());
    h.find(u"body"_s)->forceActiveFocus();
    ASSERT_TRUE(waitFor([&] { return sidebar->width() == 70; }));
    h.key(Qt::Key_Left);
    ASSERT_TRUE(waitFor([&] { return sidebar->width() == 280; }));

    // Narrowing under a focused row (its section folds away) keeps the keyboard in the sidebar.
    QMetaObject::invokeMethod(h.find(u"entry_section_live"_s), "tapped");
    ASSERT_TRUE(waitFor([&] { return h.find(u"entry_row_Sport"_s) != nullptr; }));
    // This row is about to vanish, as the narrow form lists no section rows. The focus must then
    // pass to an entry that remains.
    h.find(u"entry_row_Sport"_s)->forceActiveFocus();
    QMetaObject::invokeMethod(h.find(u"sidebarToggle"_s), "tapped");
    ASSERT_TRUE(waitFor([&] { return sidebar->width() == 70; }));
    EXPECT_TRUE(focused().startsWith(u"entry_"_s)) << focused().toStdString();
    const QString before = focused();
    // Moving on to a different entry shows that the focus landed on a live item from which the
    // arrow keys still work.
    h.key(Qt::Key_Up);
    EXPECT_TRUE(focused().startsWith(u"entry_"_s)) << focused().toStdString();
    EXPECT_NE(focused(), before);
}
