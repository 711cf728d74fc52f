// What the composition shows of one feature in another: the sidebar's tools, the settings tab
// the update feature provides and the home screen's banner.

#include "composition/navigation/appnavigator.h"
#include "composition/navigation/routetable.h"
#include "composition/tables/appfeaturetables.h"
#include "core/theme/appfonts.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

using namespace kelm;
using namespace Qt::StringLiterals;

namespace {

// True when a URL points at a resource built into the binary. QFile knows resources by a leading
// colon, not by the qrc scheme, so qrc:/a/b.qml is looked up as :/a/b.qml. An empty URL fails the
// scheme test, so an unset accessory, page or banner can't pass.
bool builtIn(const QUrl &qrc)
{
    return qrc.scheme() == u"qrc"_s && QFile::exists(u":"_s + qrc.path());
}

TEST(AppFeatureTables, TheSidebarListsTheToolsWhoseScreensExistAndLogoutLeavesNothingBeneath)
{
    const FeatureTables tables = appFeatureTables();
    QStringList ids;
    for (const SidebarTool &tool : tables.sidebarTools) {
        // Recorded before the skip below, so a tool whose route is made at the tap still counts in
        // the list of ids.
        ids << tool.id;
        if (tool.routeAtTap)
            continue; // made at the tap, tested with its feature
        EXPECT_FALSE(AppNavigator::screenUrl(tool.route).isEmpty()) << tool.id.toStdString();
        EXPECT_EQ(tool.leavesHome, tool.id == u"logout"_s) << tool.id.toStdString();
    }
    // The order is checked along with the names, and the numbered lookups below depend on it: 5 is
    // zapping, 6 the downloads, 8 the logout.
    EXPECT_EQ(ids, (QStringList{u"epg_guide"_s, u"multi_view"_s, u"programmes"_s, u"group_manager"_s, u"speed_test"_s,
                                u"zapping"_s, u"downloads"_s, u"settings"_s, u"logout"_s}))
        << "only tools whose screens exist";
    EXPECT_EQ(tables.sidebarTools[0].route, Routes::guide());
    EXPECT_EQ(tables.sidebarTools[1].route, Routes::multiView());
    EXPECT_EQ(tables.sidebarTools[2].route, Routes::schedules());
    EXPECT_EQ(tables.sidebarTools[3].route, Routes::groupOrganizer());
    EXPECT_EQ(tables.sidebarTools[4].route, Routes::speedTest());
    EXPECT_EQ(tables.sidebarTools[5].chip, u"TV"_s);
    EXPECT_FALSE(tables.sidebarTools[5].routeAtTap()) << "no catalogue, no zapping";
    EXPECT_EQ(tables.sidebarTools[6].route, Routes::downloads());
    EXPECT_EQ(tables.sidebarTools[7].route, Routes::settings(SettingsTab::General));
    EXPECT_EQ(tables.sidebarTools[8].route, Routes::chooseAccount());
    // Comparing the two booleans checks both directions: the downloads must have an accessory and
    // no other tool may have one.
    for (const SidebarTool &tool : tables.sidebarTools)
        EXPECT_EQ(!tool.accessory.isEmpty(), tool.id == u"downloads"_s) << tool.id.toStdString();
    EXPECT_TRUE(builtIn(tables.sidebarTools[6].accessory)) << "the downloads' activity badge";
}

TEST(AppFeatureTables, TheUpdateTabAndTheHomeBannerComeFromTheUpdateFeature)
{
    const FeatureTables tables = appFeatureTables();
    ASSERT_EQ(tables.settingsTabPages.size(), 1);
    EXPECT_EQ(tables.settingsTabPages[0].tab, SettingsTab::Update);
    EXPECT_TRUE(builtIn(tables.settingsTabPages[0].page)) << tables.settingsTabPages[0].page.toString().toStdString();

    Result<RouteScreen> home = screenOf(Routes::home());
    ASSERT_TRUE(home.ok());
    // A missing property turns into an empty URL here, which the next check rejects before the
    // engine tries to load it.
    const QUrl banner = home->properties.value(u"banner"_s).toUrl();
    ASSERT_TRUE(builtIn(banner)) << banner.toString().toStdString();

    // The banner opens the settings screen on the update tab.
    struct Pushed final : Navigator {
        // Only pushes are recorded. A banner that replaced the screen instead of pushing would
        // leave this list empty and fail the last comparison.
        QList<Route> pushed;
        void push(Route route) override { pushed << route; }
        void replace(Route) override {}
        void replaceAll(Route) override {}
        void pop() override {}
        void showMessage(QString, MessageKind) override {}
    };
    auto navigator = std::make_shared<Pushed>();
    // Installed before the banner is created and called, so its navigation lands in the recorder.
    // The test keeps its own shared pointer, which is why the list can still be read after the
    // navigator is taken out again.
    installNavigator(navigator);
    registerAppFonts();
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    QQmlComponent component(&engine, banner);
    std::unique_ptr<QObject> shown(component.create());
    ASSERT_TRUE(shown) << component.errorString().toStdString();
    // The result of the call isn't looked at: if the method can't be invoked, no push is recorded
    // and the final comparison fails.
    QMetaObject::invokeMethod(shown.get(), "openUpdateTab");
    installNavigator(nullptr);
    EXPECT_EQ(navigator->pushed, QList<Route>{Routes::settings(SettingsTab::Update)});
}

} // namespace
