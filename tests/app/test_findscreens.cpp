// The screens of finding and choosing, driven by the keyboard alone through the real app: the
// search page from the home header's search box, the film details dialog, the series page
// (error with retry against a loopback panel, the series' own account) and the group
// organiser from the sidebar's tools. Pictures in <build>/screenshots.

#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/views/hiddenchannels.h"
#include "catalogue/views/hiddengroups.h"
#include "composition/navigation/appnavigator.h"
#include "core/boxnames.h"
#include "core/profiles/profilesnotifier.h"

#include "approot.h"
#include "support/faketmdbserver.h"
#include "support/fakextreamserver.h"

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace Qt::StringLiterals;

namespace {

ContentItemPtr catalogueItem(const QString &id, const QString &name, const QString &group, const QString &type,
                             ExtraMap extra = {})
{
    extra.insert(u"type"_s, type);
    return makeContentItem(id, name, group, u"http://s.test/"_s + id, std::nullopt, std::nullopt, std::move(extra));
}

struct FindScreens : AppRoot {
    // The home screen over `items`; `settings` are written before the app starts.
    void openHome(ContentList items, const QHash<QString, QVariant> &settings = {})
    {
        prepare([&](BoxStore &store) {
            ASSERT_TRUE(store.open(BoxNames::profiles).ok());
            Result<Box *> box = store.open(BoxNames::settings);
            ASSERT_TRUE(box.ok());
            (*box)->put("sidebar_autohide_delay", qint64(-1));
            for (auto it = settings.cbegin(); it != settings.cend(); ++it)
                (*box)->put(it.key(), it.value().toString());
        });
        const QString playlist = writePlaylist(2);
        start();
        ASSERT_TRUE(runTask(startup->container().get(profilesProvider).addProfile("Salon", {}, {}, {}, playlist, {})).ok());
        ASSERT_TRUE(accountScreenShown());
        key(Qt::Key_Return);
        ASSERT_TRUE(homeShown());
        startup->container().get(contentListProvider).publish(ContentListState::data(std::move(items)));
        // The keys start on the recent films' row.
        ASSERT_TRUE(waitFor([&] {
            QQuickItem *movies = qobject_cast<QQuickItem *>(find(item("moviesRow"), u"homeRowList"_s));
            return movies && movies->hasActiveFocus();
        })) << focused().toStdString();
    }
    ::testing::AssertionResult shown(const char *screen, int atDepth)
    {
        if (waitFor([&] {
                QQuickItem *s = item(screen);
                return s && depth() == atDepth && !item("rootStack")->property("busy").toBool()
                       && item("rootStack")->property("currentItem").value<QQuickItem *>() == s;
            }, 15s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << screen << " not shown at depth " << atDepth << " (depth "
                                             << depth() << ", " << AppNavigator::create(nullptr, nullptr)->currentScreen().toStdString()
                                             << ", keys on " << focused().toStdString() << ")";
    }
    Route topRoute() { return AppNavigator::create(nullptr, nullptr)->routes().constLast(); }
    // Enter held until `done`: the remote's long press.
    ::testing::AssertionResult holdSelect(const std::function<bool()> &done)
    {
        QTest::keyPress(window, Qt::Key_Return);
        const bool held = waitFor(done);
        QTest::keyRelease(window, Qt::Key_Return);
        return held ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no long press";
    }
    void shoot(const char *name)
    {
        EXPECT_TRUE(waitFor([&] { return !item("rootStack")->property("busy").toBool(); }));
        grabTo(QString::fromLatin1(name));
    }
    QString text(const char *name) { return object(name) ? object(name)->property("text").toString() : QString(); }
    // Up into the header, then along it to the search box.
    void openSearchFromHeader()
    {
        key(Qt::Key_Up);
        ASSERT_TRUE(waitFor([&] {
            for (QQuickItem *f = window->activeFocusItem(); f; f = f->parentItem())
                if (f->objectName() == u"homeHeader"_s)
                    return true;
            return false;
        })) << focused().toStdString();
        if (focused() != u"searchBox"_s)
            walkTo(Qt::Key_Left, u"searchBox"_s, 5);
        ASSERT_EQ(focused(), u"searchBox"_s);
        key(Qt::Key_Return);
        ASSERT_TRUE(shown("searchScreen", 2));
    }
};

ContentList filmsAndChannels()
{
    ContentList items;
    for (int i = 0; i < 30; ++i)
        items.push_back(catalogueItem(u"tv%1"_s.arg(i), u"Chaîne %1"_s.arg(i), u"FR TV"_s, u"live"_s));
    ExtraMap plot;
    plot.insert(u"plot"_s, u"Un film avec une intrigue."_s);
    items.push_back(catalogueItem(u"f1"_s, u"Le Grand Film"_s, u"FR Films"_s, u"movie"_s, plot));
    items.push_back(catalogueItem(u"f2"_s, u"Le Petit Film"_s, u"FR Films"_s, u"vod"_s, plot));
    items.push_back(catalogueItem(u"s1"_s, u"Une Série Filmée"_s, u"FR Séries"_s, u"series"_s, plot));
    return items;
}

TEST_F(FindScreens, SearchTypesMovesIntoTabsAndGridOpensHoldsAndGoesBack)
{
    openHome(filmsAndChannels());
    openSearchFromHeader();
    EXPECT_TRUE(focusedOn(u"searchField"_s)) << "typing starts at once";
    EXPECT_EQ(text("searchTabLabel0"), u"CHAÎNES TV (0)"_s);

    type("film");
    ASSERT_TRUE(waitFor([&] { return text("searchTabLabel1") == u"FILMS (2)"_s; })) << text("searchTabLabel1").toStdString();
    EXPECT_EQ(text("searchTabLabel2"), u"SÉRIES (1)"_s);
    EXPECT_EQ(text("searchTabLabel0"), u"CHAÎNES TV (0)"_s);
    EXPECT_TRUE(item("searchEmpty")->isVisible()) << "the live tab is empty";
    shoot("search-typed");

    // Down into the tabs, right to the films, down into their grid.
    key(Qt::Key_Down);
    EXPECT_TRUE(waitFor([&] { return item("searchTabs")->hasActiveFocus(); })) << focused().toStdString();
    key(Qt::Key_Right);
    ASSERT_TRUE(waitFor([&] { return item("searchTabs")->property("currentIndex").toInt() == 1; }));
    key(Qt::Key_Down);
    QQuickItem *grid = item("searchGrid");
    ASSERT_TRUE(waitFor([&] { return grid->hasActiveFocus() && grid->property("count").toInt() == 2; }));
    shoot("search-films");

    // Select opens the film's details over the page; back comes back to the grid.
    key(Qt::Key_Return);
    ASSERT_TRUE(shown("filmDetailsScreen", 3));
    EXPECT_TRUE(focusedOn(u"mainButton"_s));
    EXPECT_EQ(text("detailsName"), u"Le Grand Film"_s);
    key(Qt::Key_Escape);
    ASSERT_TRUE(shown("searchScreen", 2));
    EXPECT_TRUE(waitFor([&] { return grid->hasActiveFocus(); })) << focused().toStdString();

    // A held select opens the sheet; its hide entry takes the hit out of the tab.
    ASSERT_TRUE(holdSelect([&] { return item("searchSheet")->isVisible(); }));
    EXPECT_TRUE(focusedOn(u"searchSheetFavorite"_s));
    EXPECT_EQ(text("searchSheetName"), u"Le Grand Film"_s);
    shoot("search-sheet");
    key(Qt::Key_Down);
    EXPECT_TRUE(focusedOn(u"searchSheetHide"_s));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return text("searchTabLabel1") == u"FILMS (1)"_s; }));
    EXPECT_FALSE(item("searchSheet")->isVisible());
    EXPECT_TRUE(startup->container().get(hiddenChannelsProvider).value().contains(u"f1"_s));
    // The grid hands the keys on to its current cell, as every item view does.
    EXPECT_TRUE(waitFor([&] { return grid->hasActiveFocus(); })) << "the keys go back to the grid, not to "
                                                                  << focused().toStdString();

    // Back leaves the page and gives the keys back to the search box.
    key(Qt::Key_Escape);
    ASSERT_TRUE(shown("homeScreen", 1));
    EXPECT_TRUE(focusedOn(u"searchBox"_s));
}

TEST_F(FindScreens, AFilmPlaysFromItsDialogInItsPlaceAndALateMetadataAnswerIsDropped)
{
    FakeTmdbServer tmdb;
    tmdb.addResults(u"Sans Résumé"_s, "[" + FakeTmdbServer::film(u"Sans Résumé"_s, u"2019-05-01"_s, u"/p.jpg"_s, 6.4, u"Trouvé."_s) + "]");
    ContentList items = filmsAndChannels();
    items.push_back(catalogueItem(u"f3"_s, u"Sans Résumé"_s, u"FR Films"_s, u"movie"_s)); // no plot: looked up
    openHome(items, {{u"tmdb_api_base"_s, tmdb.apiBase()},
                     {u"tmdb_api_key"_s, QString::fromLatin1(FakeTmdbServer::ApiKey)},
                     {u"tmdb_image_base"_s, u"http://127.0.0.1:9"_s}});
    openSearchFromHeader();

    // The answer comes after the dialog has gone: nothing of it shows anywhere.
    tmdb.answerAllWith(ScriptedResponse::json("{\"page\":1,\"results\":[" + FakeTmdbServer::film(u"Sans Résumé"_s, u"2019-05-01"_s, u"/p.jpg"_s, 6.4, u"Trouvé."_s) + "]}").delayed(800ms));
    type("sans");
    ASSERT_TRUE(waitFor([&] { return text("searchTabLabel1") == u"FILMS (1)"_s; }));
    key(Qt::Key_Down);
    key(Qt::Key_Right);
    key(Qt::Key_Down);
    ASSERT_TRUE(waitFor([&] { return item("searchGrid") && item("searchGrid")->hasActiveFocus(); }));
    key(Qt::Key_Return);
    ASSERT_TRUE(shown("filmDetailsScreen", 3));
    ASSERT_TRUE(waitFor([&] { return tmdb.searchCount() == 1; })) << "the automatic search";
    EXPECT_EQ(text("description"), u"Recherche TMDB en cours..."_s);
    key(Qt::Key_Escape);
    ASSERT_TRUE(shown("searchScreen", 2));
    QTest::qWait(1200); // the answer arrives meanwhile, to no one
    EXPECT_EQ(depth(), 2);

    // In time, the answer fills the dialog: the wide layout shows its year and rating.
    tmdb.answerAllWith(std::nullopt);
    key(Qt::Key_Return);
    ASSERT_TRUE(shown("filmDetailsScreen", 3));
    ASSERT_TRUE(waitFor([&] { return text("description") == u"Trouvé."_s; })) << text("description").toStdString();
    EXPECT_TRUE(object("wideLayout"));
    EXPECT_TRUE(item("ratingChip")->isVisible());
    shoot("film-details-wide");

    // Play: the player takes the dialog's place with the film alone (a search hit).
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return topRoute().id == RouteId::Player; }));
    EXPECT_EQ(depth(), 3);
    const Route shownRoute = topRoute(); // kept: a reference into the temporary would dangle
    const auto &player = std::get<PlayerArguments>(shownRoute.arguments);
    ASSERT_EQ(player.items.size(), 1u);
    EXPECT_EQ(player.items[0]->id, u"f3"_s);
}

// The series page of a second account asks that account's own panel; an HTML page in place of
// the answer shows the error with its retry button, and retrying lists the episodes.
TEST_F(FindScreens, TheSeriesPageFailsOnAnHtmlReplyRetriesAndPlaysFromTheChosenEpisode)
{
    FakeXtreamServer first(u"un"_s, u"pw1"_s);
    FakeXtreamServer second(u"deux"_s, u"pw2"_s);
    second.answer(u"get_series_info"_s, {FakeXtreamServer::htmlPage(200, "Maintenance"),
                                         ScriptedResponse::json(FakeXtreamServer::longSeriesInfo(2, 5))});
    ExtraMap account;
    account.insert(u"account_host"_s, second.host());
    account.insert(u"account_user"_s, second.user());
    account.insert(u"account_pass"_s, second.pass());
    account.insert(u"plot"_s, u"Deux saisons."_s);
    ContentList items = filmsAndChannels();
    items.push_back(catalogueItem(u"p2_77"_s, u"Longue Série"_s, u"FR Séries"_s, u"series"_s, account));
    openHome(items, {{u"xtream_host"_s, first.host()}, {u"xtream_user"_s, first.user()}, {u"xtream_pass"_s, first.pass()}});
    openSearchFromHeader();
    type("longue");
    ASSERT_TRUE(waitFor([&] { return text("searchTabLabel2") == u"SÉRIES (1)"_s; }));
    key(Qt::Key_Down);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Down);
    ASSERT_TRUE(waitFor([&] { return item("searchGrid") && item("searchGrid")->hasActiveFocus(); }));
    key(Qt::Key_Return);
    ASSERT_TRUE(shown("filmDetailsScreen", 3));
    EXPECT_EQ(object("mainButton")->property("label").toString(), u"ÉPISODES"_s) << "the wide layout's word";

    // The series' main button: its page in place of the dialog.
    key(Qt::Key_Return);
    ASSERT_TRUE(shown("seriesDetailScreen", 3));
    ASSERT_TRUE(waitFor([&] { return item("retryButton") != nullptr; }, 15s));
    EXPECT_EQ(text("seriesError"), u"Erreur de chargement des épisodes."_s);
    EXPECT_TRUE(focusedOn(u"retryButton"_s));
    EXPECT_EQ(second.apiCount(u"get_series_info"_s), 1);
    EXPECT_EQ(first.apiCount(u"get_series_info"_s), 0) << "never the first account's panel";
    EXPECT_EQ(second.apiRequests(u"get_series_info"_s)[0].queryItem(u"series_id"_s), u"77"_s);
    shoot("series-error");

    key(Qt::Key_Return);
    QQuickItem *episodes = nullptr;
    ASSERT_TRUE(waitFor([&] {
        episodes = item("episodeList");
        return episodes && episodes->property("count").toInt() == 5 && episodes->hasActiveFocus();
    }, 15s)) << focused().toStdString();
    EXPECT_EQ(second.apiCount(u"get_series_info"_s), 2);
    EXPECT_TRUE(item("seasonChip_1") && item("seasonChip_2"));
    shoot("series-episodes");

    // Down to the third episode, select: the season plays from it.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    ASSERT_EQ(episodes->property("currentIndex").toInt(), 2);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return topRoute().id == RouteId::Player; }));
    const Route shownRoute = topRoute(); // kept: a reference into the temporary would dangle
    const auto &player = std::get<PlayerArguments>(shownRoute.arguments);
    EXPECT_EQ(player.items.size(), 5u);
    EXPECT_EQ(player.index, 2);
    EXPECT_TRUE(player.items[2]->url.startsWith(second.host() + u"/series/deux/pw2/1003."_s)) << player.items[2]->url.toStdString();
}

TEST_F(FindScreens, TheOrganiserOpensFromTheToolsHidesAGroupByKeyAndBackKeepsTheOrder)
{
    openHome(filmsAndChannels());
    key(Qt::Key_Left);
    ASSERT_TRUE(focusedOn(u"entry_top_All"_s));
    walkTo(Qt::Key_Down, u"toolsBar"_s);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { QQuickItem *t = item("tool_group_manager"); return t && t->isVisible(); }));
    walkTo(Qt::Key_Down, u"tool_group_manager"_s);
    ASSERT_EQ(focused(), u"tool_group_manager"_s);
    key(Qt::Key_Return);
    ASSERT_TRUE(shown("groupOrganizerScreen", 2));
    QQuickItem *list = nullptr;
    ASSERT_TRUE(waitFor([&] {
        list = item("organiserList");
        return list && list->isVisible() && list->hasActiveFocus() && list->property("count").toInt() == 3;
    })) << focused().toStdString();

    // Select hides the current group at once; select again shows it.
    key(Qt::Key_Down);
    ASSERT_EQ(list->property("currentIndex").toInt(), 1);
    key(Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return startup->container().get(hiddenGroupsProvider).value() == QStringList{u"FR Séries"_s}; }));
    shoot("organiser-hidden");
    key(Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return startup->container().get(hiddenGroupsProvider).value().isEmpty(); }));

    key(Qt::Key_Escape);
    ASSERT_TRUE(shown("homeScreen", 1));
    EXPECT_TRUE(focusedOn(u"tool_group_manager"_s));
}

} // namespace
