// The sidebar's behaviour without a window: auto-hide, the PIN gate, sections, tools.
#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/views/categorytexts.h"
#include "catalogue/views/favorites.h"
#include "catalogue/views/selectedcategory.h"
#include "core/navigation/navigator.h"
#include "core/parental/parentalnotifier.h"
#include "core/settings/settingskeys.h"
#include "core/text/languagenotifier.h"
#include "core/text/translate.h"
#include "features/home/sidebar/homesidebarcontroller.h"

#include "core/parental/parentaltestsupport.h"
#include "sidebartools.h"
#include "support/waitfor.h"

#include <QSignalSpy>

using namespace kelm;
using namespace kelm::parentaltest;
using namespace kelm::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
namespace K = kelm::SettingsKeys;

namespace {

// Stores the route itself beside the verb, so tests can compare its arguments too, such as the
// settings tab. A pop is logged with an empty route.
struct RecordingNavigator final : Navigator {
    std::vector<std::pair<QString, Route>> calls;
    void push(Route r) override { calls.push_back({u"push"_s, r}); }
    void replace(Route r) override { calls.push_back({u"replace"_s, r}); }
    void replaceAll(Route r) override { calls.push_back({u"replaceAll"_s, r}); }
    void pop() override { calls.push_back({u"pop"_s, {}}); }
    void showMessage(QString, MessageKind) override {}
};

ContentItemPtr item(const QString &id, const QString &group, const QString &type)
{
    return makeContentItem(id, id, group, u"http://s.test/"_s + id, std::nullopt, std::nullopt,
                           ExtraMap{{u"type"_s, BoxValue(type)}});
}

// Runs the controller on the real providers of a test container, with no QML. Tests call make()
// once the stores are as they want them, then drive the controller directly and read its entry
// list through entry().
class SidebarTest : public SettingsStoreTest {
protected:
    void SetUp() override
    {
        SettingsStoreTest::SetUp();
        // Two live groups and one of films. There is no series item and no local one.
        container->get(contentListProvider)
            .publish(ContentListState::data({item(u"l1"_s, u"Sport"_s, u"live"_s), item(u"l2"_s, u"Adultes"_s, u"live"_s),
                                             item(u"f1"_s, u"Action"_s, u"movie"_s)}));
    }
    void TearDown() override
    {
        // The controller was given a raw pointer to the container, so it has to go before the base
        // takes the container down.
        sidebar.reset();
        SettingsStoreTest::TearDown();
    }
    // Stores the delay first, because the controller is expected to have it from the start;
    // without an argument the stored setting is left alone. A second call replaces the controller,
    // and a reference from an earlier call is then dead.
    HomeSidebarController &make(std::optional<qint64> delaySeconds = std::nullopt)
    {
        if (delaySeconds)
            (void)settings().write(K::sidebarAutohideDelay, *delaySeconds);
        sidebar = std::make_unique<HomeSidebarController>(container.get(), nullptr);
        return *sidebar;
    }
    QString selected() { return container->get(selectedCategoryProvider).value(); }
    // Kind and key must both match; nullptr means the list has no such entry, as for a row whose
    // section is closed. The list changes with the selection, sections and language, so look the
    // entry up again after a change rather than keep the pointer.
    const SidebarEntry *entry(SidebarEntry::Kind kind, const QString &key)
    {
        for (const SidebarEntry &e : sidebar->entries()->entries())
            if (e.kind == kind && e.key == key)
                return &e;
        return nullptr;
    }
    // Declared before the controller, so the table is there when a test builds one and is cleared
    // after it.
    InstalledSidebarTools tools;
    std::unique_ptr<HomeSidebarController> sidebar;
};

} // namespace

TEST_F(SidebarTest, TheIdleTimeComesFromTheSettingAndNeverMeansNoTimerAtAll)
{
    // Seconds in the setting, milliseconds in the controller: 3 gives 3000 and 7 gives 7000. Zero
    // is raised to 300 ms rather than hiding at once, and -1 passes through to mean no timer.
    const std::pair<qint64, int> delays[] = {{3, 3000}, {0, 300}, {7, 7000}, {-1, -1}};
    for (const auto &[seconds, ms] : delays) {
        HomeSidebarController &s = make(seconds);
        EXPECT_EQ(s.autoHideDelayMs(), ms) << seconds;
        EXPECT_EQ(s.autoHidePending(), ms >= 0) << "the home screen opening starts it, " << seconds;
        // With -1 no timer is pending, so the interval has no meaning to check.
        if (ms >= 0)
            EXPECT_EQ(s.autoHideInterval(), ms);
    }

    // Never: hovering, leaving, clicking and waking start nothing; the button still works.
    HomeSidebarController &never = make(-1);
    never.expandSidebarOnHover();
    never.restartSidebarAutoHide();
    never.wakeSidebar();
    never.toggleToolsMenu();
    EXPECT_FALSE(never.autoHidePending());
    never.toggleSidebar();
    EXPECT_TRUE(never.collapsed());
    never.toggleSidebar();
    EXPECT_FALSE(never.collapsed());
    EXPECT_FALSE(never.autoHidePending());
}

TEST_F(SidebarTest, PointerAndTapsDriveTheAutoHide)
{
    // Zero gives the 300 ms wait, which keeps the real-time waits of this test short.
    HomeSidebarController &s = make(0);
    s.expandSidebarOnHover(); // the pointer comes in: no collapse while it moves there
    EXPECT_FALSE(s.autoHidePending());
    s.restartSidebarAutoHide(); // ...and leaves: 300 ms later the sidebar narrows
    ASSERT_TRUE(waitFor([&] { return s.collapsed(); }));
    EXPECT_FALSE(s.autoHidePending());

    // Waking a narrow sidebar widens it without a timer; the next restart starts one.
    s.wakeSidebar();
    EXPECT_FALSE(s.collapsed());
    EXPECT_FALSE(s.autoHidePending());
    s.restartSidebarAutoHide();
    EXPECT_TRUE(s.autoHidePending());

    // Collapsing, by timer or by button, closes the tools; widening shows them closed.
    s.toggleToolsMenu();
    EXPECT_TRUE(s.toolsOpen());
    // Still the timer's collapse: nothing here has touched the toggle button yet.
    ASSERT_TRUE(waitFor([&] { return s.collapsed(); }));
    EXPECT_FALSE(s.toolsOpen());
    s.expandSidebarOnHover();
    EXPECT_FALSE(s.collapsed());
    EXPECT_FALSE(s.toolsOpen());
    s.toggleToolsMenu();
    // The button collapses it at once, well before a 300 ms timer could, so this covers the other
    // way of closing the tools.
    s.toggleSidebar();
    EXPECT_TRUE(s.collapsed());
    EXPECT_FALSE(s.toolsOpen());
    EXPECT_FALSE(s.autoHidePending()) << "the button's collapse cancels the timer";
    s.toggleToolsMenu(); // a tools-bar tap on the narrow sidebar widens it and opens the tools
    EXPECT_FALSE(s.collapsed());
    EXPECT_TRUE(s.toolsOpen());

    // The keyboard inside holds it wide whatever restarts the idle time; leaving starts it.
    s.setFocusInside(true);
    EXPECT_FALSE(s.collapsed());
    // Both calls could start the idle time; with the focus inside, neither may.
    s.restartSidebarAutoHide();
    s.selectSidebarEntry(AllCategory);
    EXPECT_FALSE(s.autoHidePending());
    s.setFocusInside(false);
    EXPECT_TRUE(s.autoHidePending());

    // The timer firing after the sidebar went does nothing.
    sidebar.reset();
    // Longer than the 300 ms timer that was pending when the controller was destroyed, so a
    // callback that outlived it would run within this wait.
    spinFor(400ms);
}

TEST_F(SidebarTest, ALockedCategoryOpensOnlyAfterThePinAndTopEntriesNeverAsk)
{
    ParentalNotifier &lock = container->get(parentalProvider);
    // The two top entries are locked by name as well. Without that, the end of the test would not
    // show that they skip the PIN even when the lock lists them.
    for (const QString &name : {u"Adultes"_s, AllCategory, FavoritesCategory})
        ASSERT_TRUE(runTask(lock.toggleLockedGroup(name)).ok());
    HomeSidebarController &s = make();
    // Counts the requests. The test plays the dialog's part by answering each with
    // finishPinRequest.
    QSignalSpy asked(&s, &HomeSidebarController::pinRequested);

    // Lock off: nothing asks.
    s.selectCategoryWithPin(u"Adultes"_s);
    EXPECT_EQ(selected(), u"Adultes"_s);
    // Moves the selection off the locked group, so the checks below can tell a kept selection from
    // a changed one.
    s.selectCategoryWithPin(u"Sport"_s);
    EXPECT_EQ(asked.count(), 0);

    ASSERT_TRUE(runTask(lock.setParentalActive(true)).ok());
    s.selectCategoryWithPin(u"Adultes"_s);
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(selected(), u"Sport"_s) << "nothing changes while the dialog is open";
    s.finishPinRequest(false); // cancelled or dismissed
    EXPECT_EQ(selected(), u"Sport"_s);
    // The refusal left the group locked and dropped the request, so choosing it again asks a
    // second time. The count reaches 2 here and stays there to the end.
    s.selectCategoryWithPin(u"Adultes"_s);
    s.finishPinRequest(true);
    EXPECT_EQ(selected(), u"Adultes"_s);
    // Opened by the PIN for the rest of the run: it asks no more, and its row shows no lock.
    s.selectCategoryWithPin(u"Sport"_s);
    // Accepting the PIN unlocked the group itself, not just that one selection.
    s.selectCategoryWithPin(u"Adultes"_s);
    EXPECT_EQ(selected(), u"Adultes"_s);
    EXPECT_EQ(asked.count(), 2);
    EXPECT_FALSE(lock.isLocked(u"Adultes"_s));

    // Goes through the entry call used for the top entries, not the PIN-checking one; the lock is
    // still on and both names are still listed.
    s.selectSidebarEntry(AllCategory);
    EXPECT_EQ(selected(), AllCategory);
    s.selectSidebarEntry(FavoritesCategory);
    EXPECT_EQ(selected(), FavoritesCategory);
    EXPECT_EQ(asked.count(), 2);

    s.selectCategoryWithPin(u"Sport"_s);
    EXPECT_EQ(selected(), u"Sport"_s) << "an unlocked row needs no PIN";
    // No request is waiting: the last one was used up by its answer. An accepted PIN must not
    // select that old category again.
    s.finishPinRequest(true); // a stray answer selects nothing
    EXPECT_EQ(selected(), u"Sport"_s);
}

TEST_F(SidebarTest, SectionsOpenOnTheSelectionWhenShownAnewAndKeepTheUsersChoiceMeanwhile)
{
    // Selected before the controller exists, because a new sidebar opens the section that holds
    // the selection. Action is a film, so movies opens and live stays closed.
    container->get(selectedCategoryProvider).select(u"Action"_s);
    HomeSidebarController &s = make();
    // A section missing from the list counts as closed.
    const auto open = [&](const char *id) {
        const SidebarEntry *e = entry(SidebarEntry::Kind::Section, QString::fromLatin1(id));
        return e && e->open;
    };
    EXPECT_TRUE(open("movies"));
    EXPECT_FALSE(open("live"));
    EXPECT_TRUE(entry(SidebarEntry::Kind::Row, u"Action"_s)->selected);

    // Opens live and closes movies by hand, the reverse of what the selection alone would give.
    s.toggleSection(u"live"_s);
    s.toggleSection(u"movies"_s);
    container->get(selectedCategoryProvider).select(u"Sport"_s);
    // The list follows the selection a moment later, hence the wait. The row can be read without a
    // null check because live was opened above, and an open section lists its rows.
    ASSERT_TRUE(waitFor([&] { return entry(SidebarEntry::Kind::Row, u"Sport"_s)->selected; }));
    EXPECT_TRUE(open("live"));
    EXPECT_FALSE(open("movies")) << "the user's choice holds while the sidebar stays wide";

    // Narrowing drops the choices made by hand; widening again works the sections out from the
    // selection, now Sport in live.
    s.toggleSidebar();
    EXPECT_TRUE(entry(SidebarEntry::Kind::SectionIcon, u"live"_s));
    s.toggleSidebar();
    EXPECT_TRUE(open("live")) << "widened: open where the selection is";
    EXPECT_FALSE(open("movies"));
}

TEST_F(SidebarTest, CountsLanguageAndLockMarksFollowTheirProviders)
{
    HomeSidebarController &s = make();
    EXPECT_EQ(entry(SidebarEntry::Kind::Top, FavoritesCategory)->count, 0);
    container->get(favoritesProvider).toggleFavorite(u"l1"_s);
    container->get(favoritesProvider).toggleFavorite(u"f1"_s);
    // One live item and one film: the count covers favourites of different types, and it arrives
    // after the toggles, not with them.
    ASSERT_TRUE(waitFor([&] { return entry(SidebarEntry::Kind::Top, FavoritesCategory)->count == 2; }));

    // Language codes with the amber flag expected for each: on for fr, en and es, off for ar and
    // zh.
    const std::pair<const char *, bool> amber[] = {{"fr", true}, {"en", true}, {"es", true}, {"ar", false}, {"zh", false}};
    for (const auto &[code, isAmber] : amber) {
        container->get(languageProvider).setLanguage(QString::fromLatin1(code));
        // Waiting for the translated label first makes sure that the new language has reached the
        // controller before its amber flag is read.
        ASSERT_TRUE(waitFor([&] {
            return entry(SidebarEntry::Kind::Top, FavoritesCategory)->label
                   == translate(QString::fromLatin1(code), u"favorites"_s);
        })) << code;
        EXPECT_EQ(s.favoritesAmber(), isAmber) << code;
    }

    ParentalNotifier &lock = container->get(parentalProvider);
    ASSERT_TRUE(runTask(lock.toggleLockedGroup(u"Adultes"_s)).ok());
    ASSERT_TRUE(runTask(lock.setParentalActive(true)).ok());
    // The row exists in the list only while its section is open, so live is opened before looking
    // for the lock mark.
    s.toggleSection(u"live"_s);
    // The row may not be there yet on the first polls, so null is tested before the mark is read.
    ASSERT_TRUE(waitFor([&] {
        const SidebarEntry *e = entry(SidebarEntry::Kind::Row, u"Adultes"_s);
        return e && e->locked;
    }));
    // The mark belongs to the listed group alone, not to the whole live section.
    EXPECT_FALSE(entry(SidebarEntry::Kind::Row, u"Sport"_s)->locked);
}

TEST_F(SidebarTest, ToolsListTheInstalledTableAndLogoutLeavesNothingBeneath)
{
    auto navigator = std::make_shared<RecordingNavigator>();
    installNavigator(navigator);
    HomeSidebarController &s = make();
    QStringList ids;
    // Each tool reaches QML as a map, so the ids are read by key.
    for (const QVariant &tool : s.tools())
        ids << tool.toMap().value(u"id"_s).toString();
    EXPECT_EQ(ids, (QStringList{u"speed_test"_s, u"settings"_s, u"logout"_s})) << "the table's tools, in its order";
    const QVariantMap logout = s.tools().constLast().toMap();
    // No language was set in this test, and the label is expected in French.
    EXPECT_EQ(logout.value(u"label"_s).toString(), translate(u"fr"_s, u"logout"_s));
    EXPECT_TRUE(logout.value(u"danger"_s).toBool());
    EXPECT_FALSE(s.tools().constFirst().toMap().value(u"danger"_s).toBool());

    s.toggleSidebar(); // a tool entry wakes a narrow sidebar too
    for (const QString &id : ids)
        s.openToolEntry(id);
    // With an unknown id the log must stay at three calls, which the size check below proves.
    s.openToolEntry(u"recordings"_s); // not in the table: nothing opens
    // Done before the checks, since a failing ASSERT leaves the test at once and would keep this
    // navigator installed for the next one.
    installNavigator(nullptr);
    EXPECT_FALSE(s.collapsed());
    ASSERT_EQ(navigator->calls.size(), 3u);
    EXPECT_EQ(navigator->calls[0].first, u"push"_s);
    EXPECT_EQ(navigator->calls[0].second, Routes::speedTest());
    EXPECT_EQ(navigator->calls[1].first, u"push"_s);
    // The table holds Routes::settings() without a tab, which must equal the route to the General
    // tab.
    EXPECT_EQ(navigator->calls[1].second, Routes::settings(SettingsTab::General));
    // Logging out replaces the whole stack, so there is no page of the old account to go back to;
    // the other tools are pushed.
    EXPECT_EQ(navigator->calls[2].first, u"replaceAll"_s);
    EXPECT_EQ(navigator->calls[2].second, Routes::chooseAccount());
}
