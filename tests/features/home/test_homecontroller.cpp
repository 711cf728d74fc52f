/*
 * Drives the home screen's controller on a real container and store, with a recording navigator in
 * place of pages and players. Tests publish a catalogue, choose a category and wait for the
 * derived lists to reach the grid or the rows. They then act as the screen would, by tapping,
 * holding, hiding or reloading, and read the outcome from the controller, the providers and the
 * navigator's log. Derived lists follow a change with a delay, so checks on them wait first, while
 * the body, the selection and the messages can be read at once.
 */
#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/models/continuewatchingmodel.h"
#include "catalogue/views/contentlanguage.h"
#include "catalogue/views/favorites.h"
#include "catalogue/views/hiddenchannels.h"
#include "catalogue/views/selectedcategory.h"
#include "catalogue/views/visibleitems.h"
#include "core/parental/parentalnotifier.h"
#include "core/resume/resumenotifier.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"
#include "features/home/homecontroller.h"

#include "catalogue/views/viewstestsupport.h"
#include "support/fakenavigator.h"
#include "core/files/filedialogs.h"
#include "support/loopbackhttpserver.h"
#include "support/testclock.h"
#include "support/waitfor.h"

#include "core/input/appaction.h"

#include <QSignalSpy>
#include <QTest>

using namespace kelm;
using namespace kelm::viewstest;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// The navigator is a member, so it is installed before SetUp builds the controller. Tests that
// need a changed store from the start drop the controller and build a new one.
struct HomeControllerTest : ViewsStoreTest {
    InstalledNavigator nav;

    // The details dialogs pushed so far: the item's id, its index and the list's size.
    struct Shown {
        QString id;
        int index;
        int listSize;
    };
    // Goes through the pushed routes in order and keeps those that lead to film details and carry
    // details arguments. The id is looked up with at(), so an index outside the list throws
    // instead of reading past the end.
    std::vector<Shown> detailsShown()
    {
        std::vector<Shown> shown;
        for (const Route &route : nav->pushed)
            if (const auto *details = std::get_if<DetailsArguments>(&route.arguments); details && route.id == RouteId::FilmDetails)
                shown.push_back({details->items.at(size_t(details->index))->id, details->index, int(details->items.size())});
        return shown;
    }
    // The controller is handed this clock, so the clock is declared first and outlives it. Times
    // such as "3 days ago" are then exact.
    TestClock clock;
    std::unique_ptr<HomeController> home;

    void SetUp() override
    {
        ViewsStoreTest::SetUp();
        // The base does not leave this box ready for the controller, so it is opened before the
        // controller is built.
        ASSERT_TRUE(store->open(BoxNames::channels).ok());
        home = std::make_unique<HomeController>(container.get(), nullptr, clock);
    }
    void TearDown() override
    {
        // The controller holds a raw pointer to the container and has to go before the base tears
        // that down.
        home.reset();
        ViewsStoreTest::TearDown();
    }
    // Selects the category and waits for its grid (the derived lists publish a moment later).
    void select(const QString &category)
    {
        container->get(selectedCategoryProvider).select(category);
        settle();
    }
    void settle()
    {
        // Compares snapshots, not contents: the grid has caught up when it holds the very snapshot
        // the visible list last published. A list that cannot be read yet counts as not settled,
        // and the wait goes on.
        ASSERT_TRUE(waitFor([&] {
            Result<ComputedHolder<ContentList> *> visible = container->read(visibleItemsProvider);
            return visible && home->grid()->snapshot() == (*visible)->snapshot();
        }));
    }
    void publish(ContentList items) { publishItems(*container, std::move(items)); }
    QStringList gridIds() const
    {
        QStringList ids;
        for (int row = 0; row < home->grid()->rowCount(); ++row)
            ids << home->grid()->itemAt(row)->id;
        return ids;
    }
};

// Two channels with no type given, a film, an item of type "vod" and a series. The order matters:
// the grid keeps it, and the recent rows turn it round.
ContentList sampleCatalogue()
{
    return {item(u"tf1"_s, u"FR TV"_s), item(u"m6"_s, u"FR TV"_s), item(u"film"_s, u"FR Films"_s, u"movie"_s),
            item(u"vod"_s, u"FR Films"_s, u"vod"_s), item(u"show"_s, u"FR Séries"_s, u"series"_s)};
}

} // namespace

// What fills the body: the content list's phase first, then an empty list, then the category.
TEST_F(HomeControllerTest, BodyFollowsTheContentListAndTheCategory)
{
    // Nothing has been published yet, so the list is still in its loading phase.
    EXPECT_EQ(home->body(), HomeController::Loading);
    EXPECT_EQ(home->title(), "Accueil");

    container->get(contentListProvider).publish(ContentListState::failure(u"serveur muet"_s));
    EXPECT_EQ(home->body(), HomeController::Failed);
    EXPECT_EQ(home->errorText(), "Erreur: serveur muet");

    // An empty catalogue asks to configure, whatever the category.
    select(u"FR TV"_s);
    // A list that loaded but is empty differs from one that failed: the body asks to configure,
    // while the title goes on following the category.
    publish({});
    EXPECT_EQ(home->body(), HomeController::Configure);
    EXPECT_EQ(home->title(), "FR TV");

    publish(sampleCatalogue());
    EXPECT_EQ(home->body(), HomeController::Grid); // at once, before the grid follows
    settle();
    EXPECT_EQ(gridIds(), (QStringList{u"tf1"_s, u"m6"_s}));

    // Everything of the category hidden: no result, not the configure prompt.
    container->get(hiddenChannelsProvider).hideItems({u"tf1"_s, u"m6"_s});
    // The catalogue itself still has items, which is what tells this case from the empty one
    // above.
    ASSERT_TRUE(waitFor([&] { return home->body() == HomeController::NoResult; }));

    select(u"All"_s);
    EXPECT_EQ(home->body(), HomeController::Rows);
    EXPECT_TRUE(home->allCategory());
}

TEST_F(HomeControllerTest, LongPressStartsSelectionAndTapsToggleUntilEmpty)
{
    publish(sampleCatalogue());
    select(u"FR Films"_s);
    ASSERT_EQ(gridIds(), (QStringList{u"film"_s, u"vod"_s}));

    // Rows are passed by number: 0 is "film" and 1 is "vod" in this category.
    home->holdGridItem(0);
    EXPECT_TRUE(home->selectionMode());
    EXPECT_EQ(home->selectedIds(), QStringList{u"film"_s});
    EXPECT_TRUE(home->grid()->data(home->grid()->index(0), ContentItemModel::SelectedRole).toBool());

    home->holdGridItem(1); // a second long press adds
    EXPECT_EQ(home->selectedIds(), (QStringList{u"film"_s, u"vod"_s}));
    EXPECT_EQ(home->selectionLabel(), "2 sélectionné(s)");

    // In selection mode a tap toggles and opens nothing.
    home->openGridItem(1);
    home->openGridItem(0);
    EXPECT_FALSE(home->selectionMode()); // the last one gone ends the mode
    EXPECT_TRUE(detailsShown().empty());
    EXPECT_TRUE(nav->players.empty());
    EXPECT_FALSE(home->grid()->data(home->grid()->index(0), ContentItemModel::SelectedRole).toBool());

    // A new long press starts over with that item alone; back leaves the mode.
    home->enterSelectionMode(u"film"_s);
    home->enterSelectionMode(u"vod"_s);
    EXPECT_EQ(home->selectedIds(), QStringList{u"vod"_s});
    // True means that the action was used up, here by leaving the mode. The second back finds no
    // selection and returns false, leaving it to whoever handles back next.
    EXPECT_TRUE(home->handleAction(int(AppAction::back)));
    EXPECT_FALSE(home->selectionMode());
    EXPECT_FALSE(home->handleAction(int(AppAction::back)));
}

TEST_F(HomeControllerTest, FavouritesCountTheSelectionAndKeepEachIdOnce)
{
    publish(sampleCatalogue());
    // One of the three items about to be selected is a favourite already. The message still counts
    // the selection, 3, while the stored list gains two ids and keeps m6 in first place.
    container->get(favoritesProvider).toggleFavorite(u"m6"_s);
    home->enterSelectionMode(u"tf1"_s);
    home->toggleItemSelection(u"m6"_s);
    home->toggleItemSelection(u"film"_s);

    home->favoriteSelectedItems();
    EXPECT_EQ(container->get(favoritesProvider).value(), (QStringList{u"m6"_s, u"tf1"_s, u"film"_s}));
    ASSERT_EQ(nav->messages, QStringList{u"3 chaînes ajoutées aux Favoris"_s});
    EXPECT_EQ(nav->kinds.back(), MessageKind::Notice);
    EXPECT_FALSE(home->selectionMode());

    // The stars of the rows and the grid follow the favourites.
    select(u"FR TV"_s);
    ASSERT_TRUE(waitFor([&] { return home->grid()->rowCount() == 2; }));
    // Row 0 is tf1, which became a favourite through the selection.
    EXPECT_TRUE(home->grid()->data(home->grid()->index(0), ContentItemModel::FavoriteRole).toBool());

    // Nothing selected: nothing happens.
    home->favoriteSelectedItems();
    home->hideSelectedItems();
    // Still the one message from before: neither call reports "0 channels".
    EXPECT_EQ(nav->messages.size(), 1);

    // They are stored: a new process finds them.
    reopen();
    EXPECT_EQ(container->get(favoritesProvider).value(), (QStringList{u"m6"_s, u"tf1"_s, u"film"_s}));
}

TEST_F(HomeControllerTest, HiddenItemsLeaveTheGridAtOnceButNotTheRows)
{
    publish(sampleCatalogue());
    select(u"FR Films"_s);
    home->enterSelectionMode(u"film"_s);
    home->hideSelectedItems();
    ASSERT_EQ(nav->messages, QStringList{u"1 chaînes masquées"_s});
    // Hiding is announced with the error kind, although it succeeded; adding favourites uses the
    // notice kind.
    EXPECT_EQ(nav->kinds.back(), MessageKind::Error);
    ASSERT_TRUE(waitFor([&] { return gridIds() == QStringList{u"vod"_s}; }));
    EXPECT_EQ(container->get(hiddenChannelsProvider).value(), QStringList{u"film"_s});
    // The provider's value and the stored setting must agree, so the hidden ids are not just kept
    // in memory.
    EXPECT_EQ(Settings::of(*container).value(SettingsKeys::hiddenChannelIds), QStringList{u"film"_s});

    select(u"All"_s);
    // Both films are in the row, including the hidden one: hiding filters the grid of a category,
    // not the recent rows.
    ASSERT_TRUE(waitFor([&] { return home->recentMovies()->rowCount() == 2; }));
    EXPECT_GE(home->recentMovies()->rowOf(u"film"_s), 0);
}

TEST_F(HomeControllerTest, FilmLikeItemsOpenTheirDetailsAndOthersPlayOnTheirList)
{
    publish(sampleCatalogue());

    select(u"FR Films"_s);
    // The details get the whole grid list and the position in it, so index 1 of 2 here.
    home->openGridItem(1); // "vod" is film-like too
    ASSERT_EQ(detailsShown().size(), 1u);
    EXPECT_EQ(detailsShown()[0].id, "vod");
    EXPECT_EQ(detailsShown()[0].index, 1);
    EXPECT_EQ(detailsShown()[0].listSize, 2);

    select(u"FR TV"_s);
    home->openGridItem(1);
    // A channel goes straight to the player, again with its full list and its own index in it.
    ASSERT_EQ(nav->players.size(), 1u);
    EXPECT_EQ(nav->players[0].second, 1);
    EXPECT_EQ(idsOf(nav->players[0].first), (QStringList{u"tf1"_s, u"m6"_s}));

    // Recent rows open on the row's own list, the last film first.
    select(u"All"_s);
    // This row runs from the last item of the catalogue to the first, so row 0 is "vod", which was
    // row 1 in the grid.
    home->openRowItem(HomeController::MoviesRow, 0);
    ASSERT_EQ(detailsShown().size(), 2u);
    EXPECT_EQ(detailsShown()[1].id, "vod");
    EXPECT_EQ(detailsShown()[1].index, 0);

    // Out of range: nothing.
    home->openRowItem(HomeController::SeriesRow, 7);
    home->openGridItem(-1);
    EXPECT_EQ(detailsShown().size(), 2u);
    EXPECT_EQ(nav->players.size(), 1u);
}

// A series opens its details too (whose button leads to its page), never a player: a series
// is a container of episodes, often with no stream address at all.
TEST_F(HomeControllerTest, ASeriesOpensItsDetailsAndNoPlayer)
{
    publish(sampleCatalogue());
    select(u"FR Séries"_s);
    ASSERT_EQ(home->grid()->rowCount(), 1);
    home->openGridItem(0);
    EXPECT_TRUE(nav->players.empty()) << "no player on a series container";
    ASSERT_EQ(detailsShown().size(), 1u);
}

// The header's search box opens the search page.
TEST_F(HomeControllerTest, TheSearchBoxOpensTheSearchPage)
{
    home->openSearch();
    EXPECT_EQ(nav->routes, QStringList{u"push Search"_s});
}

TEST_F(HomeControllerTest, BackdropSwapsAtOnceAndClearsOnlyAfterAQuietMoment)
{
    QStringList seen;
    QObject::connect(home.get(), &HomeController::backdropChanged, [&] { seen << home->backdropUrl(); });
    home->setHomeBackdrop(u"http://img/a.jpg"_s);
    // Clearing is put off, and a new address within that time cancels it. That is why the log
    // below has two addresses and no empty one between them, even after waiting 100 ms past the
    // delay.
    home->setHomeBackdrop(QVariant()); // leaving A ...
    home->setHomeBackdrop(u"http://img/b.jpg"_s); // ... onto B before the clear
    QTest::qWait(HomeController::BackdropClearDelayMs + 100);
    EXPECT_EQ(seen, (QStringList{u"http://img/a.jpg"_s, u"http://img/b.jpg"_s}));

    home->setHomeBackdrop(QVariant());
    EXPECT_EQ(home->backdropUrl(), "http://img/b.jpg"); // not at once
    ASSERT_TRUE(waitFor([&] { return home->backdropUrl().isEmpty(); }));

    // An empty string counts as a clear, just like a QVariant with no value.
    home->setHomeBackdrop(u""_s); // a poster without a logo clears too
    home->setHomeBackdrop(u"http://img/c.jpg"_s);
    home.reset(); // a clear pending when the screen goes changes nothing and does not crash
    QTest::qWait(HomeController::BackdropClearDelayMs + 50);
}

TEST_F(HomeControllerTest, ContentLanguageMenuShowsAllForAnUnknownStoredCode)
{
    // The controller is dropped so that the new one starts from a store that already holds the
    // unknown code. The provider is refreshed to take up the value written behind its back.
    home.reset();
    (void)Settings::of(*container).write(SettingsKeys::contentLang, u"NL"_s);
    container->refresh(contentLanguageProvider);
    home = std::make_unique<HomeController>(container.get(), nullptr, clock);
    // The menu falls back to ALL for display, but the stored code is left as it is; showing the
    // menu must not overwrite the setting.
    EXPECT_EQ(home->shownContentLanguage(), "ALL");
    EXPECT_EQ(container->get(contentLanguageProvider).code(), "NL");
    EXPECT_EQ(HomeController::languageCodes().size(), 9);
    EXPECT_EQ(HomeController::languageLabels().first(), "🌐 Tout");

    QSignalSpy changed(home.get(), &HomeController::contentLanguageChanged);
    home->setContentLanguage(u"DE"_s);
    EXPECT_EQ(home->shownContentLanguage(), "DE");
    EXPECT_GE(changed.count(), 1);
    // A QVariant without a value is no choice at all, so it does not reset the language to ALL.
    home->setContentLanguage(QVariant()); // none changes nothing
    EXPECT_EQ(container->get(contentLanguageProvider).code(), "DE");
    reopen();
    EXPECT_EQ(container->get(contentLanguageProvider).code(), "DE");
}

TEST_F(HomeControllerTest, ReloadLoadsThePlaylistOfTheSettingsOnlyWhenOneIsSet)
{
    publish(sampleCatalogue());
    home->reloadPlaylist(); // no m3u_url: nothing, not even a spinner
    EXPECT_EQ(home->body(), HomeController::Rows);

    LoopbackHttpServer http;
    // A playlist with one entry: a list of size 1 can then not be mistaken for the five sample
    // items still showing.
    http.on("/list.m3u", ScriptedResponse::text("#EXTM3U\n#EXTINF:-1 group-title=\"News\",Info\nhttp://s/1.ts\n"));
    (void)Settings::of(*container).write(SettingsKeys::m3uUrl, http.url("/list.m3u"));
    home->reloadPlaylist();
    ASSERT_TRUE(waitFor([&] {
        const ContentListState &s = container->get(contentListProvider).value();
        return s.hasData() && s.list().size() == 1;
    }));
    EXPECT_EQ(container->get(contentListProvider).value().list().front()->name, "Info");

    // Once accounts were loaded, the reload fetches them again rather than m3u_url.
    http.on("/account.m3u", ScriptedResponse::text("#EXTM3U\n#EXTINF:-1,Un\nhttp://s/a.ts\n"));
    // This account has a playlist address of its own, separate from the one in the settings.
    auto account = std::make_shared<Profile>(std::nullopt, "Compte", "", "", "", http.url("/account.m3u"));
    ASSERT_TRUE(runTask(container->get(contentListProvider).loadSelectedProfiles({account}, false)).ok());
    // The same address now answers with two entries. Reaching size 2 proves that the account was
    // fetched again, not taken from what had been loaded.
    http.on("/account.m3u", ScriptedResponse::text("#EXTM3U\n#EXTINF:-1,Un\nhttp://s/a.ts\n#EXTINF:-1,Deux\nhttp://s/b.ts\n"));
    // Noted before the reload, so that an equal count afterwards shows the settings' playlist was
    // not requested.
    const int rescueRequests = http.requestCount("/list.m3u");
    home->reloadPlaylist();
    ASSERT_TRUE(waitFor([&] {
        const ContentListState &s = container->get(contentListProvider).value();
        return s.hasData() && s.list().size() == 2;
    }));
    EXPECT_EQ(http.requestCount("/list.m3u"), rescueRequests);
}

TEST(ContinueWatchingLabels, TimeLeftAndDaysAgo)
{
    struct Left {
        double seconds, total;
        const char *label;
    };
    // The first case has 8100 - 600 = 7500 s left, which is 125 minutes, so "2h 5min". Under an
    // hour the hours are left out; at a full hour the minutes show as 0. Less than a minute left,
    // an unknown total or a position past the end gives no label.
    const Left left[] = {
        {600, 8100, "2h 5min restantes"},
        {0, 720, "12 min restantes"},
        {5400, 5430, ""}, // 30 s left
        {10, 0, ""},      // total unknown
        {900, 600, ""},   // beyond the end
        {0, 3600, "1h 0min restantes"},
    };
    for (const Left &c : left)
        EXPECT_EQ(remainingTimeLabel({c.seconds, c.total, 0}), QString::fromUtf8(c.label)) << c.seconds << "/" << c.total;

    constexpr qint64 hour = 3600 * 1000;
    const qint64 now = TestClock::kDefaultStartMs;
    struct Ago {
        qint64 ageMs;
        const char *label;
    };
    // The age is divided into whole days, then from 7 days on into whole weeks: 25 hours is one
    // day, 13 days is still 1 week and 15 days is 2. A negative age counts as today.
    const Ago ago[] = {
        {23 * hour, "Aujourd'hui"}, // whole 24-hour periods, not calendar days
        {25 * hour, "Hier"},
        {3 * 24 * hour, "Il y a 3 jours"},
        {6 * 24 * hour + hour, "Il y a 6 jours"},
        {7 * 24 * hour, "Il y a 1 semaine(s)"},
        {13 * 24 * hour, "Il y a 1 semaine(s)"},
        {15 * 24 * hour, "Il y a 2 semaine(s)"},
        {-2 * hour, "Aujourd'hui"}, // a stamp from a clock ahead
    };
    for (const Ago &c : ago)
        EXPECT_EQ(relativeDayLabel(now - c.ageMs, now), QString::fromUtf8(c.label)) << c.ageMs;
}

TEST_F(HomeControllerTest, ContinueCardsShowTheirProgressAndLeaveOnRemoval)
{
    publish(sampleCatalogue());
    container->get(contentLanguageProvider).setCode(u"FR"_s);
    ResumeNotifier &resume = container->get(resumeProvider);
    // Stopped at 600 of 8100 s, three days ago by the test's clock. That gives the values below:
    // 600 / 8100 is about 0.074, 7500 s are left, and the age is exactly three days.
    resume.publish({{u"film"_s, {600, 8100, clock.nowMs() - 3 * 24 * 3600 * 1000}}});
    ContinueWatchingModel *cards = home->continueWatching();
    ASSERT_TRUE(waitFor([&] { return cards->rowCount() == 1; }));
    const QModelIndex first = cards->index(0);
    EXPECT_EQ(cards->data(first, ContinueWatchingModel::ItemIdRole).toString(), "film");
    EXPECT_NEAR(cards->data(first, ContinueWatchingModel::ProgressRole).toDouble(), 0.074, 0.001);
    EXPECT_EQ(cards->data(first, ContinueWatchingModel::RemainingRole).toString(), "2h 5min restantes");
    EXPECT_EQ(cards->data(first, ContinueWatchingModel::WatchedRole).toString(), "Il y a 3 jours");
    EXPECT_FALSE(home->rowsEmpty());

    // A continue card's film opens its details as a list of one (its play action plays that).
    home->openRowItem(HomeController::ContinueRow, 0);
    ASSERT_EQ(detailsShown().size(), 1u);
    EXPECT_EQ(detailsShown()[0].id, "film");
    EXPECT_EQ(detailsShown()[0].index, 0);
    EXPECT_EQ(detailsShown()[0].listSize, 1);

    home->removeContinueWatchingEntry(u"film"_s);
    // The card goes a moment after the call, once the row's list has been worked out again.
    ASSERT_TRUE(waitFor([&] { return cards->rowCount() == 0; }));
    EXPECT_FALSE(container->get(resumeProvider).value().contains(u"film"_s));
    // Writes to the box are finished in the background, so the stored entry is checked once they
    // are done.
    box(BoxNames::resume).waitForWrites();
    EXPECT_FALSE(*box(BoxNames::resume).containsKey(u"film"_s));
}
