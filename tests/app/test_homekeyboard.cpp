// The home screen and the screens it opens, driven by the keyboard alone as with a TV remote:
// every part of the home (sidebar, header, rows, grid) and back, and each tool screen takes the
// keys at once and gives them back where they were on Escape; and the intro before them, which
// the remote ends early. Pictures in <build>/screenshots.

#include "catalogue/contentlist/contentlistnotifier.h"
#include "core/boxnames.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/profiles/profilesnotifier.h"

#include "approot.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>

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
    // The grid of the live group `group` (`count` channels), opened from the sidebar with the
    // keys and holding them; null when it does not come.
    QQuickItem *openLiveGroup(const QString &group, int count)
    {
        const QByteArray entry = QByteArrayLiteral("entry_row_") + group.toUtf8();
        key(Qt::Key_Left);
        walkTo(Qt::Key_Down, QStringLiteral("entry_section_live"));
        key(Qt::Key_Return);
        if (!waitFor([&] { return item(entry.constData()) != nullptr; }))
            return nullptr;
        walkTo(Qt::Key_Down, QString::fromUtf8(entry));
        key(Qt::Key_Return);
        QQuickItem *grid = nullptr;
        if (!waitFor([&] {
                grid = item("homeGrid");
                return grid && grid->property("count").toInt() == count;
            }))
            return nullptr;
        key(Qt::Key_Right);
        return waitFor([&] { return grid->hasActiveFocus(); }) ? grid : nullptr;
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

namespace {

// The home of openHome() with the content list replaced by `items`.
void publish(HomeKeyboard &t, ContentList items)
{
    t.startup->container().get(contentListProvider).publish(ContentListState::data(std::move(items)));
}

// Whether `inner` lies wholly above the top of `below`, in the window.
bool wholyAbove(QQuickItem *inner, QQuickItem *below)
{
    const QRectF a = inner->mapRectToScene(QRectF(0, 0, inner->width(), inner->height()));
    const QRectF b = below->mapRectToScene(QRectF(0, 0, below->width(), below->height()));
    return a.bottom() <= b.top() + 0.5;
}

} // namespace

// A home whose only row holds one poster: down and right have nowhere to go in the body and
// stay on it (down used to fall into the sidebar's first entry); up and left still lead out.
TEST_F(HomeKeyboard, ALonePosterKeepsTheKeysUntilTheyLeadOut)
{
    openHome();
    publish(*this, {catalogueItem(QStringLiteral("f0"), QStringLiteral("FR Films"), QStringLiteral("movie"))});
    QQuickItem *movies = rowList("moviesRow");
    ASSERT_TRUE(waitFor([&] { return movies->property("count").toInt() == 1 && movies->hasActiveFocus(); }));
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Right}) {
        key(k);
        EXPECT_TRUE(movies->hasActiveFocus()) << "after " << k << " the focus is on " << focused().toStdString();
    }
    key(Qt::Key_Up);
    EXPECT_TRUE(waitFor([&] { return focusIsIn("homeHeader"); })) << focused().toStdString();
    key(Qt::Key_Down);
    EXPECT_TRUE(waitFor([&] { return movies->hasActiveFocus(); })) << focused().toStdString();
    key(Qt::Key_Left);
    EXPECT_TRUE(focusIsIn("homeSidebar")) << focused().toStdString();
    shoot("home-keys-lone-poster");
}

// The content-language menu with the keys alone: up and down move in the open list, select
// chooses (the rows follow the new language), back closes it and changes nothing.
TEST_F(HomeKeyboard, TheLanguageMenuIsWorkedWithTheKeys)
{
    openHome();
    QObject *home = object("homeController");
    ASSERT_TRUE(home);
    ASSERT_EQ(home->property("contentLanguage").toString(), QStringLiteral("FR"));
    key(Qt::Key_Up);
    ASSERT_TRUE(waitFor([&] { return focusIsIn("homeHeader"); }));
    walkTo(Qt::Key_Right, QStringLiteral("contentLanguageMenu"), 4);
    ASSERT_EQ(focused(), QStringLiteral("contentLanguageMenu"));
    QObject *menu = item("contentLanguageMenu");
    auto *popup = menu->property("popup").value<QObject *>();

    // Opened, down twice (FR, PT, EN), then back: the list closes and the language stays.
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return popup->property("opened").toBool(); }));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(menu->property("highlightedIndex").toInt(), 3);
    shoot("home-keys-language-menu");
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !popup->property("visible").toBool(); }));
    EXPECT_EQ(home->property("contentLanguage").toString(), QStringLiteral("FR"));
    EXPECT_EQ(depth(), 1);

    // Opened again, up to "ALL" and chosen: every group shows in the rows, and the keys stay.
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return popup->property("opened").toBool(); }));
    key(Qt::Key_Up);
    EXPECT_EQ(menu->property("highlightedIndex").toInt(), 0);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !popup->property("visible").toBool(); }));
    EXPECT_EQ(home->property("contentLanguage").toString(), QStringLiteral("ALL"));
    EXPECT_TRUE(focusedOn(QStringLiteral("contentLanguageMenu")));
    key(Qt::Key_Down);
    EXPECT_TRUE(waitFor([&] { return focusIsIn("homeRows"); })) << focused().toStdString();
}

// Selection mode from the keys: the bar takes a strip under the body, so no row hides under
// it; down from the last row reaches its buttons, up goes back, and a button that ends
// selection mode hands the keys back to the body.
TEST_F(HomeKeyboard, TheSelectionBarIsReachedByTheKeysAndCoversNoRow)
{
    openHome();
    key(Qt::Key_Menu); // the long press of the poster
    QQuickItem *bar = item("selectionBar");
    ASSERT_TRUE(waitFor([&] { return bar->isVisible(); }));
    EXPECT_TRUE(waitFor([&] { return wholyAbove(item("homeBody"), bar); })) << "the bar has a strip of its own";

    key(Qt::Key_Down);
    EXPECT_TRUE(rowList("seriesRow")->hasActiveFocus()) << focused().toStdString();
    key(Qt::Key_Down);
    EXPECT_TRUE(focusIsIn("selectionBar")) << focused().toStdString();
    const QStringList met = walkTo(Qt::Key_Right, QStringLiteral("favoriteSelection"), 4);
    ASSERT_EQ(focused(), QStringLiteral("favoriteSelection")) << met.join(QLatin1Char(' ')).toStdString();
    shoot("home-keys-selection-bar");
    key(Qt::Key_Up);
    EXPECT_TRUE(rowList("seriesRow")->hasActiveFocus()) << focused().toStdString();

    // "Favoris" ends selection mode: the keys do not stay on the hidden button.
    key(Qt::Key_Down);
    walkTo(Qt::Key_Right, QStringLiteral("favoriteSelection"), 4);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !bar->isVisible(); }));
    EXPECT_TRUE(waitFor([&] { return focusIsIn("homeBody"); })) << focused().toStdString();

    // In a category's grid, the last row scrolled to stays clear of the bar.
    publish(*this, [] {
        ContentList items;
        for (int i = 0; i < 60; ++i)
            items.push_back(catalogueItem(QStringLiteral("tv%1").arg(i), QStringLiteral("TV"), QStringLiteral("live")));
        return items;
    }());
    QQuickItem *grid = openLiveGroup(QStringLiteral("TV"), 60);
    ASSERT_TRUE(grid) << focused().toStdString();
    key(Qt::Key_Menu);
    ASSERT_TRUE(waitFor([&] { return bar->isVisible(); }));
    for (int i = 0; i < 30 && grid->hasActiveFocus(); ++i)
        key(Qt::Key_Down);
    EXPECT_TRUE(focusIsIn("selectionBar")) << "down from the last row: " << focused().toStdString();
    key(Qt::Key_Up);
    ASSERT_TRUE(grid->hasActiveFocus()) << focused().toStdString();
    auto *cell = grid->property("currentItem").value<QQuickItem *>();
    ASSERT_TRUE(cell);
    EXPECT_GE(grid->property("currentIndex").toInt(), 55);
    EXPECT_TRUE(waitFor([&] { return wholyAbove(cell, bar); })) << "the last row shows above the bar";
    shoot("home-keys-selection-grid");
}

// Back from the player: the keys are on the tile of the channel it showed last, also when the
// player moved on from the one that opened it.
TEST_F(HomeKeyboard, LeavingThePlayerComesBackToTheTileOfTheItemWatchedLast)
{
    openHome();
    QQuickItem *grid = openLiveGroup(QStringLiteral("Sport"), 10);
    ASSERT_TRUE(grid) << focused().toStdString();
    key(Qt::Key_Right);
    ASSERT_EQ(grid->property("currentIndex").toInt(), 1);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return top() && top()->objectName() == QStringLiteral("playerScreen"); }, 10s));
    ASSERT_TRUE(waitFor([&] { return !item("rootStack")->property("busy").toBool(); }));
    QObject *player = top()->property("controller").value<QObject *>();
    ASSERT_TRUE(player);
    QMetaObject::invokeMethod(player, "playNextItem");
    QMetaObject::invokeMethod(player, "playNextItem");

    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return depth() == 1 && !item("rootStack")->property("busy").toBool(); }));
    EXPECT_TRUE(waitFor([&] { return grid->hasActiveFocus() && grid->property("currentIndex").toInt() == 3; }))
        << "current " << grid->property("currentIndex").toInt() << ", focus on " << focused().toStdString();
}

// Each tool opened with the mouse takes the keys at once, on a control that shows it, and the
// first arrow acts there; Escape gives them back to the sidebar.
TEST_F(HomeKeyboard, EachToolOpenedWithTheMouseTakesTheKeysAtOnce)
{
    const struct {
        const char *tool;
        const char *screen;
        Qt::Key first;
        std::function<QVariant(HomeKeyboard &)> moved; // what the first key changes; none: the focus
    } tools[] = {
        {"tool_epg_guide", "guideScreen", Qt::Key_Down,
         [](HomeKeyboard &t) { return t.item("guideScreen")->property("controller").value<QObject *>()->property("focusRow"); }},
        {"tool_multi_view", "multiViewScreen", Qt::Key_Down,
         [](HomeKeyboard &t) { return t.item("multiViewScreen")->property("controller").value<QObject *>()->property("audioFocusSlot"); }},
        {"tool_programmes", "schedulesScreen", Qt::Key_Down, {}},
        {"tool_group_manager", "groupOrganizerScreen", Qt::Key_Down, {}},
        {"tool_speed_test", "speedTestScreen", Qt::Key_Down, {}},
        {"tool_zapping", "zappingScreen", Qt::Key_Up,
         [](HomeKeyboard &t) { return t.item("zappingScreen")->property("controller").value<QObject *>()->property("channelNumber"); }},
        {"tool_downloads", "downloadsScreen", Qt::Key_Down, {}},
        {"tool_settings", "settingsScreen", Qt::Key_Right,
         [](HomeKeyboard &t) { return t.item("settingsTabs")->property("currentIndex"); }},
    };
    openHome();
    key(Qt::Key_Left);
    walkTo(Qt::Key_Down, QStringLiteral("toolsBar"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { QQuickItem *t = item("tool_settings"); return t && t->isVisible(); }));
    for (const auto &tool : tools) {
        SCOPED_TRACE(tool.tool);
        // Brought into view by the keys, then clicked.
        walkTo(Qt::Key_Down, QString::fromLatin1(tool.tool));
        walkTo(Qt::Key_Up, QString::fromLatin1(tool.tool));
        QQuickItem *entry = item(tool.tool);
        ASSERT_TRUE(entry);
        const QPointF centre = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        ASSERT_TRUE(waitFor([&] { return depth() == 2 && item(tool.screen) && !item("rootStack")->property("busy").toBool(); }, 10s));
        ASSERT_TRUE(focusIsIn(tool.screen)) << "the keys are on " << focused().toStdString();
        EXPECT_TRUE(window->activeFocusItem()->isVisible()) << focused().toStdString();
        const QString before = focused();
        const QVariant was = tool.moved ? tool.moved(*this) : QVariant();
        key(tool.first);
        if (tool.moved)
            EXPECT_NE(tool.moved(*this), was) << "the first key moved nothing";
        EXPECT_TRUE(focusIsIn(tool.screen)) << "from " << before.toStdString() << " to " << focused().toStdString();
        shoot((QByteArray("first-key-") + tool.screen).constData());
        key(Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return depth() == 1 && !item("rootStack")->property("busy").toBool(); }));
        EXPECT_TRUE(focusIsIn("homeSidebar")) << focused().toStdString();
    }
}

namespace {

// The whole application from its start, the intro at its real length.
struct IntroKeys : AppRoot {
    void SetUp() override
    {
        AppRoot::SetUp();
        IntroController::setDefaultTimeScale(1.0);
    }
};

} // namespace

// The intro ends at the first Enter (Escape and Back alike, see IntroController's tests), long
// before its 7.8 s, by its own end: the account choice fades in and has the keys.
TEST_F(IntroKeys, TheRemotesSelectEndsTheIntroEarly)
{
    start();
    IntroController *intro = nullptr;
    ASSERT_TRUE(waitFor([&] {
        QQuickItem *screen = item("introScreen");
        intro = screen ? screen->property("controller").value<IntroController *>() : nullptr;
        return intro && intro->started() && screen->hasActiveFocus();
    }, 15s));
    QElapsedTimer clock;
    clock.start();
    key(Qt::Key_Return);
    EXPECT_TRUE(intro->ended());
    ASSERT_TRUE(accountScreenShown());
    EXPECT_LT(clock.elapsed(), 7000);
    QQuickItem *accounts = item("chooseAccountScreen");
    bool inside = false;
    for (QQuickItem *f = window->activeFocusItem(); f && !inside; f = f->parentItem())
        inside = f == accounts;
    EXPECT_TRUE(inside) << focused().toStdString();
}

// The search box and a poster clicked with the mouse: the screen they open takes the keys at
// once, on a control that shows it, and Escape comes back to the home with the keys in it.
TEST_F(HomeKeyboard, ScreensOpenedFromTheHomeWithTheMouseTakeTheKeysAtOnce)
{
    openHome();
    const auto clickOn = [&](QQuickItem *target) {
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    };
    const struct {
        const char *screen;
        std::function<QQuickItem *(HomeKeyboard &)> target;
    } ways[] = {
        {"searchScreen", [](HomeKeyboard &t) { return t.item("searchBox"); }},
        {"filmDetailsScreen",
         [](HomeKeyboard &t) { return t.rowList("moviesRow")->property("currentItem").value<QQuickItem *>(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.screen);
        QQuickItem *target = way.target(*this);
        ASSERT_TRUE(target);
        clickOn(target);
        ASSERT_TRUE(waitFor([&] { return depth() == 2 && item(way.screen) && !item("rootStack")->property("busy").toBool(); }, 10s));
        EXPECT_TRUE(focusIsIn(way.screen)) << "the keys are on " << focused().toStdString();
        EXPECT_TRUE(window->activeFocusItem() && window->activeFocusItem()->isVisible()) << focused().toStdString();
        shoot((QByteArray("first-key-") + way.screen).constData());
        key(Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return depth() == 1 && !item("rootStack")->property("busy").toBool(); }));
        EXPECT_TRUE(focusIsIn("homeScreen")) << focused().toStdString();
    }
}
