// The home screen and the screens it opens, driven by the keyboard alone as with a TV remote:
// every part of the home (sidebar, header, rows, grid) and back, and each tool screen takes the
// keys at once and gives them back where they were on Escape. Pictures in <build>/screenshots.

#include "catalogue/contentlist/contentlistnotifier.h"
#include "core/boxnames.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/profiles/profilesnotifier.h"

#include "approot.h"

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

ContentItemPtr catalogueItem(const QString &id, const QString &group, const QString &type)
{
    ExtraMap extra;
    extra.insert(QStringLiteral("type"), type);
    return makeContentItem(id, QStringLiteral("Titre ") + id, group, QStringLiteral("http://s.test/%1").arg(id),
                           std::nullopt, std::nullopt, std::move(extra));
}

struct HomeKeyboard : AppRoot {
    // The home screen of an account whose catalogue has two channel groups, films and series;
    // by default the sidebar never narrows by itself, so the tools list stays as the keys
    // leave it.
    void openHome(qint64 sidebarAutohideDelay = -1)
    {
        openAccount(sidebarAutohideDelay);
        if (HasFatalFailure())
            return;
        ContentList items;
        for (int i = 0; i < 40; ++i)
            items.push_back(catalogueItem(QStringLiteral("tv%1").arg(i), QStringLiteral("TV"), QStringLiteral("live")));
        for (int i = 0; i < 10; ++i)
            items.push_back(catalogueItem(QStringLiteral("sp%1").arg(i), QStringLiteral("Sport"), QStringLiteral("live")));
        for (int i = 0; i < 12; ++i)
            items.push_back(catalogueItem(QStringLiteral("f%1").arg(i), QStringLiteral("FR Films"),
                                          i % 2 ? QStringLiteral("series") : QStringLiteral("movie")));
        startup->container().get(contentListProvider).publish(ContentListState::data(std::move(items)));
        ASSERT_TRUE(waitFor([&] {
            QQuickItem *movies = rowList("moviesRow");
            return movies && movies->property("count").toInt() == 6 && movies->hasActiveFocus();
        })) << "the focus starts on the first row";
    }

    // The home screen of an account whose playlist holds three live channels.
    void openAccount(qint64 sidebarAutohideDelay = -1)
    {
        prepare([&](BoxStore &store) {
            ASSERT_TRUE(store.open(BoxNames::profiles).ok());
            Result<Box *> settings = store.open(BoxNames::settings);
            ASSERT_TRUE(settings.ok());
            (*settings)->put("sidebar_autohide_delay", sidebarAutohideDelay);
        });
        const QString playlist = writePlaylist(3);
        start();
        ASSERT_TRUE(runTask(startup->container().get(profilesProvider).addProfile("Salon", {}, {}, {}, playlist, {})).ok());
        ASSERT_TRUE(accountScreenShown());
        key(Qt::Key_Return);
        ASSERT_TRUE(homeShown());
    }
    QQuickItem *top() { return item("rootStack")->property("currentItem").value<QQuickItem *>(); }
    QQuickItem *rowList(const char *row) { return qobject_cast<QQuickItem *>(find(item(row), QStringLiteral("homeRowList"))); }
    bool focusIsIn(const char *name)
    {
        QQuickItem *target = item(name);
        for (QQuickItem *f = window->activeFocusItem(); target && f; f = f->parentItem())
            if (f == target)
                return true;
        return false;
    }
    // A picture once the screens have stopped sliding.
    void shoot(const char *name)
    {
        EXPECT_TRUE(waitFor([&] { return !item("rootStack")->property("busy").toBool(); }));
        grabTo(QString::fromLatin1(name));
    }
};

TEST_F(HomeKeyboard, TheSidebarIsWalkedEntryByEntryAndLeftAndRightCrossToTheBody)
{
    openHome();
    key(Qt::Key_Right);
    QQuickItem *movies = rowList("moviesRow");
    ASSERT_EQ(movies->property("currentIndex").toInt(), 1);

    // Left along the row, then out of it into the sidebar: its current entry, "All".
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_TRUE(focusedOn(QStringLiteral("entry_top_All")));
    EXPECT_TRUE(focusIsIn("homeSidebar"));
    shoot("home-keys-sidebar");

    // Down walks the entries in their order, never leaving for the body or the header.
    const QStringList met = walkTo(Qt::Key_Down, QStringLiteral("entry_section_series"));
    EXPECT_EQ(met, (QStringList{QStringLiteral("entry_top_⭐ Favoris"), QStringLiteral("entry_section_live"),
                                QStringLiteral("entry_section_movies"), QStringLiteral("entry_section_series")}));
    key(Qt::Key_Down);
    EXPECT_EQ(focused(), QStringLiteral("toolsBar"));
    key(Qt::Key_Up);
    EXPECT_EQ(focused(), QStringLiteral("entry_section_series"));

    // Right goes back into the body where it was; left comes back to the same entry.
    key(Qt::Key_Right);
    ASSERT_TRUE(waitFor([&] { return movies->hasActiveFocus(); }));
    EXPECT_EQ(movies->property("currentIndex").toInt(), 0);
    key(Qt::Key_Left);
    EXPECT_EQ(focused(), QStringLiteral("entry_section_series"));

    // A section opened from the keyboard: its rows are walked too, and choosing one shows its
    // grid; left from the grid's first column comes back to that row.
    walkTo(Qt::Key_Up, QStringLiteral("entry_section_live"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return item("entry_row_Sport") != nullptr; }));
    EXPECT_EQ(walkTo(Qt::Key_Down, QStringLiteral("entry_row_Sport")).last(), QStringLiteral("entry_row_Sport"));
    key(Qt::Key_Return);
    QQuickItem *grid = nullptr;
    ASSERT_TRUE(waitFor([&] {
        grid = item("homeGrid");
        return grid && grid->property("count").toInt() == 10;
    }));
    EXPECT_EQ(focused(), QStringLiteral("entry_row_Sport")) << "the keys stay where the category was chosen";
    key(Qt::Key_Right);
    ASSERT_TRUE(waitFor([&] { return grid->hasActiveFocus(); }));
    key(Qt::Key_Right);
    ASSERT_EQ(grid->property("currentIndex").toInt(), 1);
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_TRUE(focusedOn(QStringLiteral("entry_row_Sport")));
}

TEST_F(HomeKeyboard, TheHeaderControlsAreReachedAndTheLanguageMenuClosesOnEscape)
{
    openHome();
    key(Qt::Key_Up);
    ASSERT_TRUE(waitFor([&] { return focusIsIn("homeHeader"); }));
    walkTo(Qt::Key_Left, QStringLiteral("searchBox"), 3);
    EXPECT_EQ(focused(), QStringLiteral("searchBox")) << "the header's first control";
    const QStringList met = walkTo(Qt::Key_Right, QStringLiteral("quitButton"));
    EXPECT_EQ(met, (QStringList{QStringLiteral("contentLanguageMenu"), QStringLiteral("reloadButton"),
                                QStringLiteral("quitButton")}));
    key(Qt::Key_Right);
    EXPECT_EQ(focused(), QStringLiteral("quitButton")) << "nothing beyond the last control";
    shoot("home-keys-header");

    // The language menu opens on select and closes on Escape, keeping the keys on it.
    walkTo(Qt::Key_Left, QStringLiteral("contentLanguageMenu"));
    QObject *menu = item("contentLanguageMenu");
    auto *popup = menu->property("popup").value<QObject *>();
    ASSERT_TRUE(popup);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return popup->property("opened").toBool(); }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !popup->property("visible").toBool(); }));
    EXPECT_TRUE(focusedOn(QStringLiteral("contentLanguageMenu")));
    EXPECT_EQ(depth(), 1);

    // Left from the header's first control reaches the sidebar's toggle beside it; right from
    // there goes into the body.
    walkTo(Qt::Key_Left, QStringLiteral("searchBox"), 3);
    key(Qt::Key_Left);
    EXPECT_EQ(focused(), QStringLiteral("sidebarToggle"));
    key(Qt::Key_Right);
    EXPECT_TRUE(waitFor([&] { return rowList("moviesRow")->hasActiveFocus(); }));
}

// A catalogue of live channels only leaves the home rows empty: the arrows still lead out of
// the empty body, up to the header and left to the sidebar, and right comes back to it.
TEST_F(HomeKeyboard, AnEmptyHomeBodyStillLeadsToTheHeaderAndTheSidebar)
{
    openHome();
    ContentList live;
    for (int i = 0; i < 3; ++i)
        live.push_back(catalogueItem(QStringLiteral("tv%1").arg(i), QStringLiteral("TV"), QStringLiteral("live")));
    startup->container().get(contentListProvider).publish(ContentListState::data(live));
    ASSERT_TRUE(waitFor([&] { return rowList("moviesRow")->property("count").toInt() == 0; }));
    // The emptied row is hidden: the keys move to the empty text, not left on the hidden row.
    ASSERT_TRUE(waitFor([&] { return focused() == QStringLiteral("homeRowsEmpty"); })) << focused().toStdString();

    // A channel played (as the start-up plays the last one) and left: the keys come back.
    navigator().push(Routes::player(live, 0));
    ASSERT_TRUE(waitFor([&] { return top() && top()->objectName() == QStringLiteral("playerScreen"); }, 10s));
    ASSERT_TRUE(waitFor([&] { return !item("rootStack")->property("busy").toBool(); }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return depth() == 1 && !item("rootStack")->property("busy").toBool(); }));

    key(Qt::Key_Up);
    EXPECT_TRUE(waitFor([&] { return focusIsIn("homeHeader"); })) << focused().toStdString();
    key(Qt::Key_Down);
    EXPECT_TRUE(waitFor([&] { return focusIsIn("homeRows"); })) << focused().toStdString();
    key(Qt::Key_Left);
    EXPECT_TRUE(focusIsIn("homeSidebar")) << focused().toStdString();
    key(Qt::Key_Right);
    EXPECT_TRUE(waitFor([&] { return focusIsIn("homeRows"); })) << focused().toStdString();
    key(Qt::Key_Up);
    EXPECT_TRUE(waitFor([&] { return focusIsIn("homeHeader"); })) << focused().toStdString();
}

// As at start-up with the last channel played at once: an account of live channels only (the
// home rows stay empty) and the player opened as soon as the home shows; leaving it, the arrows
// lead out of the empty body.
TEST_F(HomeKeyboard, AChannelPlayedAsTheHomeOpensGivesTheKeysBackToTheEmptyBody)
{
    openAccount();
    const ContentList live = startup->container().get(contentListProvider).value().list();
    ASSERT_EQ(live.size(), 3u);
    navigator().push(Routes::player(live, 0));
    ASSERT_TRUE(waitFor([&] { return top() && top()->objectName() == QStringLiteral("playerScreen"); }, 10s));
    ASSERT_TRUE(waitFor([&] { return !item("rootStack")->property("busy").toBool(); }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return depth() == 1 && !item("rootStack")->property("busy").toBool(); }));
    ASSERT_TRUE(waitFor([&] { return item("homeRowsEmpty") && item("homeRowsEmpty")->isVisible(); }));

    // Up lands on a control of the header, not on the header itself where nothing shows it.
    key(Qt::Key_Up);
    EXPECT_TRUE(waitFor([&] { return focusIsIn("homeHeader"); })) << focused().toStdString();
    EXPECT_NE(focused(), QStringLiteral("homeHeader"));
    EXPECT_TRUE(window->activeFocusItem()->activeFocusOnTab()) << focused().toStdString();
    key(Qt::Key_Down);
    EXPECT_EQ(focused(), QStringLiteral("homeRowsEmpty"));
}

TEST_F(HomeKeyboard, EachToolScreenTakesTheKeysAtOnceAndGivesThemBackOnEscape)
{
    openHome();
    key(Qt::Key_Left);
    ASSERT_TRUE(focusedOn(QStringLiteral("entry_top_All")));
    walkTo(Qt::Key_Down, QStringLiteral("toolsBar"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { QQuickItem *t = item("tool_settings"); return t && t->isVisible(); }));
    const QStringList met = walkTo(Qt::Key_Down, QStringLiteral("tool_settings"));
    ASSERT_EQ(focused(), QStringLiteral("tool_settings")) << met.join(QLatin1Char(' ')).toStdString();

    // Settings: the tab bar has the keys as soon as the screen is there.
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return depth() == 2 && item("settingsScreen"); }));
    QQuickItem *tabs = item("settingsTabs");
    ASSERT_TRUE(tabs);
    ASSERT_TRUE(waitFor([&] { return tabs->hasActiveFocus(); }));
    key(Qt::Key_Right);
    EXPECT_EQ(tabs->property("currentIndex").toInt(), 1);
    key(Qt::Key_Down);
    EXPECT_TRUE(focusIsIn("playerTab")) << focused().toStdString();
    shoot("settings-keys-player-tab");

    // A dialog of the screen: Escape closes the dialog only, and the keys come back to the
    // control that opened it.
    for (int i = 0; i < 5 && !tabs->hasActiveFocus(); ++i)
        key(Qt::Key_Up);
    ASSERT_TRUE(tabs->hasActiveFocus()) << focused().toStdString();
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Right);
    ASSERT_EQ(tabs->property("currentIndex").toInt(), 4);
    key(Qt::Key_Down);
    ASSERT_TRUE(focusIsIn("dataTab")) << focused().toStdString();
    walkTo(Qt::Key_Down, QStringLiteral("clearCache"));
    ASSERT_EQ(focused(), QStringLiteral("clearCache"));
    key(Qt::Key_Return);
    QObject *confirm = object("cacheConfirm");
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(waitFor([&] { return confirm->property("opened").toBool(); }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !confirm->property("visible").toBool(); }));
    EXPECT_EQ(depth(), 2) << "the settings stay";
    EXPECT_TRUE(focusedOn(QStringLiteral("clearCache")));

    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return depth() == 1; }));
    EXPECT_TRUE(focusedOn(QStringLiteral("tool_settings"))) << "back where it was";

    // The speed test: its start button has the keys; Escape closes its route.
    walkTo(Qt::Key_Up, QStringLiteral("tool_speed_test"));
    ASSERT_EQ(focused(), QStringLiteral("tool_speed_test"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return depth() == 2 && item("speedTestScreen"); }));
    EXPECT_TRUE(focusedOn(QStringLiteral("startButton")));
    shoot("speedtest-keys");
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return depth() == 1; }));
    EXPECT_TRUE(focusedOn(QStringLiteral("tool_speed_test")));
}

TEST_F(HomeKeyboard, ZappingAndTheMultiViewOpenFromTheToolsTakeTheKeysAndGiveThemBack)
{
    openHome();
    key(Qt::Key_Left);
    ASSERT_TRUE(focusedOn(QStringLiteral("entry_top_All")));
    walkTo(Qt::Key_Down, QStringLiteral("toolsBar"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { QQuickItem *t = item("tool_zapping"); return t && t->isVisible(); }));
    walkTo(Qt::Key_Down, QStringLiteral("tool_zapping"));
    ASSERT_EQ(focused(), QStringLiteral("tool_zapping"));

    // Zapping over the live channels shown, from the first; the arrows change channels.
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return depth() == 2 && item("zappingScreen"); }));
    QObject *zapping = item("zappingScreen")->property("controller").value<QObject *>();
    ASSERT_TRUE(zapping);
    EXPECT_EQ(zapping->property("channelName").toString(), QStringLiteral("Titre tv0"));
    key(Qt::Key_Up);
    EXPECT_EQ(zapping->property("channelNumber").toInt(), 2) << "the screen has the keys at once";
    shoot("zapping-from-sidebar");
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return depth() == 1; }));
    EXPECT_TRUE(focusedOn(QStringLiteral("tool_zapping"))) << "back where it was";

    // The multi-view: the arrows move the heard slot; Escape leaves.
    walkTo(Qt::Key_Up, QStringLiteral("tool_multi_view"));
    ASSERT_EQ(focused(), QStringLiteral("tool_multi_view"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return depth() == 2 && item("multiViewScreen"); }));
    QObject *multi = item("multiViewScreen")->property("controller").value<QObject *>();
    ASSERT_TRUE(multi);
    key(Qt::Key_Down);
    EXPECT_EQ(multi->property("audioFocusSlot").toInt(), 2);
    shoot("multiview-from-sidebar");
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return depth() == 1; }));
    EXPECT_TRUE(focusedOn(QStringLiteral("tool_multi_view")));
}

// The sidebar narrows while a tool screen is open (its tools list folds away): closing the
// screen gives the keys back to the sidebar, the nearest to the tools entry that went.
TEST_F(HomeKeyboard, AToolScreenClosedAfterTheSidebarNarrowedGivesTheKeysBackToTheSidebar)
{
    openHome(0); // 300 ms
    key(Qt::Key_Left);
    ASSERT_TRUE(focusedOn(QStringLiteral("entry_top_All")));
    walkTo(Qt::Key_Down, QStringLiteral("toolsBar"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { QQuickItem *t = item("tool_settings"); return t && t->isVisible(); }));
    walkTo(Qt::Key_Down, QStringLiteral("tool_settings"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return depth() == 2 && item("settingsTabs") && item("settingsTabs")->hasActiveFocus(); }));
    QQuickItem *sidebar = item("homeSidebar");
    ASSERT_TRUE(waitFor([&] { return sidebar->width() == 70; })) << "the sidebar narrows behind the settings";
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return depth() == 1; }));
    EXPECT_TRUE(waitFor([&] { return focusIsIn("homeSidebar"); })) << focused().toStdString();
    EXPECT_TRUE(waitFor([&] { return sidebar->width() == 280; })) << "the keys in it widen it";
    shoot("home-keys-back-from-settings");
}

} // namespace

// The guide from the tools list: it takes the keys at once, the arrows move its focused cell,
// and Escape gives the keys back to its entry. Its channels are the home's.
TEST_F(HomeKeyboard, TheGuideOpensFromTheToolsAndMovesWithTheArrows)
{
    openHome();
    key(Qt::Key_Left);
    ASSERT_TRUE(focusedOn(QStringLiteral("entry_top_All")));
    walkTo(Qt::Key_Down, QStringLiteral("toolsBar"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { QQuickItem *t = item("tool_epg_guide"); return t && t->isVisible(); }));
    walkTo(Qt::Key_Down, QStringLiteral("tool_epg_guide"));
    ASSERT_EQ(focused(), QStringLiteral("tool_epg_guide"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return depth() == 2 && item("guideScreen"); }));
    // The account of this run has no guide: the grid lists the channels without programmes
    // (no spinner waiting for a guide that never comes), and Down moves to the next channel.
    ASSERT_TRUE(waitFor([&] { return item("guideGrid")->isVisible(); }));
    EXPECT_FALSE(item("guideSpinner")->isVisible());
    EXPECT_TRUE(focusIsIn("guideRows")) << focused().toStdString();
    QObject *guide = item("guideScreen")->property("controller").value<QObject *>();
    ASSERT_TRUE(guide);
    const int row = guide->property("focusRow").toInt();
    key(Qt::Key_Down);
    EXPECT_EQ(guide->property("focusRow").toInt(), row + 1);
    shoot("guide-keys");
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return depth() == 1; }));
    EXPECT_TRUE(focusedOn(QStringLiteral("tool_epg_guide")));
}
