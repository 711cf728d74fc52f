// The search page's controller: which tab shows which hits in which tile style, where a tap
// leads, the sheet of a held hit, and back.

#include "catalogue/views/favorites.h"
#include "catalogue/views/hiddenchannels.h"
#include "core/input/appaction.h"
#include "features/search/searchcontroller.h"

#include "catalogue/views/viewstestsupport.h"
#include "support/fakenavigator.h"
#include "support/waitfor.h"

#include <QSignalSpy>

using namespace kelm;
using namespace kelm::viewstest;
using namespace kelm::test;

namespace {

struct SearchControllerTest : ViewsStoreTest {
    InstalledNavigator nav;
    std::unique_ptr<SearchController> search;

    void SetUp() override
    {
        ViewsStoreTest::SetUp();
        publishItems(*container, {item(u"madrid"_s, u"TV"_s), item(u"cinema"_s, u"Films"_s, u"movie"_s),
                                  item(u"mars"_s, u"Séries"_s, u"series"_s), item(u"match"_s, u"TV"_s),
                                  item(u"ep"_s, u"TV"_s, u"series_episode"_s)});
        search = std::make_unique<SearchController>(container.get(), nullptr);
    }
    void TearDown() override
    {
        search.reset();
        ViewsStoreTest::TearDown();
    }
    GlobalSearch &g() { return *search->search(); }
    // Types the query and waits for the hits (the name index is made off the UI thread).
    ::testing::AssertionResult typed(const QString &query, int live, int movies, int series)
    {
        g().setQuery(query);
        if (waitFor([&] { return g().liveCount() == live && g().movieCount() == movies && g().seriesCount() == series; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "hits " << g().liveCount() << "/" << g().movieCount() << "/"
                                             << g().seriesCount();
    }
};

TEST_F(SearchControllerTest, EachTabShowsItsHitsInItsTileStyle)
{
    ASSERT_TRUE(typed(u" MA "_s, 2, 1, 1)); // trimmed, any case: madrid, match; cinema; mars

    struct Tab {
        int tab;
        bool poster;
        ContentItemModel *model;
    };
    for (const Tab &t : {Tab{GlobalSearch::LiveTab, false, g().live()}, Tab{GlobalSearch::MoviesTab, true, g().movies()},
                         Tab{GlobalSearch::SeriesTab, true, g().series()}}) {
        search->setCurrentTab(t.tab);
        EXPECT_EQ(search->currentModel(), t.model) << t.tab;
        EXPECT_EQ(search->posterStyle(), t.poster) << t.tab;
    }
    search->setCurrentTab(7); // out of range: the last tab
    EXPECT_EQ(search->currentTab(), int(GlobalSearch::SeriesTab));
}

TEST_F(SearchControllerTest, AFilmOpensItsDetailsAloneAndAChannelPlaysAlone)
{
    ASSERT_TRUE(typed(u"ci"_s, 0, 1, 0));
    search->setCurrentTab(GlobalSearch::MoviesTab);
    search->openResult(0);
    ASSERT_EQ(nav->pushed.size(), 1u);
    EXPECT_EQ(nav->pushed[0].id, RouteId::FilmDetails);
    const auto &details = std::get<DetailsArguments>(nav->pushed[0].arguments);
    EXPECT_EQ(idsOf(details.items), QStringList{u"cinema"_s});
    EXPECT_EQ(details.index, 0);

    // An episode is filed under live and plays directly, as a list of one.
    ASSERT_TRUE(typed(u"ep"_s, 1, 0, 0));
    search->setCurrentTab(GlobalSearch::LiveTab);
    search->openResult(0);
    ASSERT_EQ(nav->players.size(), 1u);
    EXPECT_EQ(idsOf(nav->players[0].first), QStringList{u"ep"_s});

    search->openResult(5); // no such hit
    EXPECT_EQ(nav->pushed.size(), 2u);
}

TEST_F(SearchControllerTest, TheSheetOffersWhatTheItemWasAndEachEntryCloses)
{
    ASSERT_TRUE(typed(u"ma"_s, 2, 1, 1));
    search->setCurrentTab(GlobalSearch::LiveTab);
    const int row = g().live()->rowOf(u"match"_s);
    ASSERT_GE(row, 0);

    search->holdResult(row);
    ASSERT_TRUE(search->sheetOpen());
    EXPECT_EQ(search->sheetName(), "match name");
    EXPECT_FALSE(search->sheetWasFavorite());
    search->toggleSheetFavorite();
    EXPECT_FALSE(search->sheetOpen());
    EXPECT_TRUE(container->get(favoritesProvider).contains(u"match"_s));

    // Opened again, the sheet offers the removal; taking it removes the favourite.
    search->holdResult(row);
    EXPECT_TRUE(search->sheetWasFavorite());
    search->toggleSheetFavorite();
    EXPECT_FALSE(container->get(favoritesProvider).contains(u"match"_s));

    // Hiding takes the hit out of the tab and its count at once.
    search->holdResult(row);
    search->hideSheetItem();
    EXPECT_FALSE(search->sheetOpen());
    EXPECT_EQ(g().liveCount(), 1);
    EXPECT_EQ(g().live()->rowOf(u"match"_s), -1);
}

TEST_F(SearchControllerTest, BackClosesTheSheetFirstThenThePage)
{
    ASSERT_TRUE(typed(u"ma"_s, 2, 1, 1));
    search->holdResult(0);
    ASSERT_TRUE(search->sheetOpen());
    EXPECT_TRUE(search->handleAction(int(AppAction::back)));
    EXPECT_FALSE(search->sheetOpen());
    EXPECT_TRUE(nav->routes.isEmpty());
    EXPECT_TRUE(search->handleAction(int(AppAction::back)));
    EXPECT_EQ(nav->routes, QStringList{u"pop"_s});
    EXPECT_FALSE(search->handleAction(int(AppAction::info)));
}

} // namespace
