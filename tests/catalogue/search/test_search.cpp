#include "catalogue/search/globalsearch.h"
#include "catalogue/search/searchquery.h"
#include "catalogue/search/searchresults.h"
#include "catalogue/views/favorites.h"
#include "catalogue/views/hiddenchannels.h"
#include "catalogue/views/hiddengroups.h"
#include "core/parental/parentalnotifier.h"

#include "support/fakenavigator.h"
#include "support/waitfor.h"
#include "views/viewstestsupport.h"

#include <QSignalSpy>

#include <random>

using namespace kelm;
using namespace kelm::test;
using namespace kelm::viewstest;

namespace {

ContentItemPtr named(const QString &id, const QString &name, std::optional<QString> type = {},
                     std::optional<QString> group = u"G"_s)
{
    ContentItemPtr i = item(id, std::move(group), std::move(type));
    i->name = name;
    return i;
}

ContentList catalogue()
{
    return {named(u"madrid"_s, u"Madrid TV"_s), named(u"cinema"_s, u"CINEMA"_s, u"movie"_s),
            named(u"ep"_s, u"Drama 1x01"_s, u"series_episode"_s), named(u"vod"_s, u"Mad Max"_s, u"vod"_s),
            named(u"show"_s, u"Madmen"_s, u"series"_s), named(u"rep"_s, u"Dramaturgie"_s, u"replay"_s),
            named(u"cam"_s, u"Caméra Nord"_s, u"camera"_s), named(u"local"_s, u"Mariage"_s, u"movie"_s, u"📁 FILMS LOCAUX"_s),
            named(u"ete"_s, u"ÉTÉ INDIEN"_s), named(u"nogroup"_s, u"Marathon"_s, std::nullopt, std::nullopt)};
}

struct Found {
    QStringList live, movies, series;
    bool operator==(const Found &) const = default;
};

Found found(const SearchResults &r)
{
    return {idsOf(*r.live), idsOf(*r.movies), idsOf(*r.series)};
}

void PrintTo(const Found &f, std::ostream *os)
{
    *os << "live " << f.live.join(u',').toStdString() << " / movies " << f.movies.join(u',').toStdString()
        << " / series " << f.series.join(u',').toStdString();
}

Found search(const QString &query, const ContentList &items, const SearchExclusions &excluded = {})
{
    const CatalogueIndex index = indexOf(items);
    return found(searchCatalogue(query, index, SearchNameIndex(index), excluded));
}

} // namespace

TEST(SearchCatalogue, MatchingAndFiling)
{
    const ContentList items = catalogue();
    struct Case {
        const char *query;
        Found expected;
    };
    const Case cases[] = {
        {"m", {}},                                   // one character finds nothing
        {"  m ", {}},
        // Any letter case; episodes and replays are filed with the channels.
        {" Ma ", {{u"madrid"_s, u"ep"_s, u"rep"_s, u"nogroup"_s}, {u"cinema"_s, u"vod"_s, u"local"_s}, {u"show"_s}}},
        {"ma", {{u"madrid"_s, u"ep"_s, u"rep"_s, u"nogroup"_s}, {u"cinema"_s, u"vod"_s, u"local"_s}, {u"show"_s}}},
        {"DRAMA", {{u"ep"_s, u"rep"_s}, {}, {}}},
        {"caméra", {{u"cam"_s}, {}, {}}},
        {"été", {{u"ete"_s}, {}, {}}},                // lower-cased beyond ASCII
        {"\xef\xbb\xbfmad", {{u"madrid"_s}, {u"vod"_s}, {u"show"_s}}}, // a byte-order mark is trimmed
        {"v ma", {}},                                 // "TV" then "Mad Max" is no match
        {"zz", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(search(QString::fromUtf8(c.query), items), c.expected) << c.query;
}

// A hit that spans the end of one name and the start of the next is no hit.
TEST(SearchCatalogue, NamesDoNotRunIntoEachOther)
{
    const ContentList items{named(u"a"_s, u"xa"_s), named(u"b"_s, u"by"_s), named(u"c"_s, u""_s),
                            named(u"d"_s, u"ab"_s)};
    EXPECT_EQ(search(u"ab"_s, items), (Found{{u"d"_s}, {}, {}}));
    EXPECT_EQ(search(u"aby"_s, items), Found{});
}

// The byte scan against the plain rule (lower-cased name contains the lower-cased query) on
// names of many scripts, lengths (empty ones too) and a missing entry, for queries cut out of
// the names and made up.
TEST(SearchCatalogue, AgreesWithThePlainRuleOnMixedScripts)
{
    const QStringList pieces{u"a"_s, u"B"_s, u"é"_s, u"É"_s, u"ß"_s, u"Ÿ"_s, u"İ"_s, u"Ω"_s, u"电视"_s, u"قناة"_s,
                             u"📺"_s, u" "_s, u"|"_s, u"x"_s, u"XY"_s, u"Ç"_s, u"µ"_s};
    std::mt19937 random(7);
    ContentList items;
    for (int i = 0; i < 3000; ++i) {
        QString name;
        const int length = int(random() % 7);
        for (int k = 0; k < length; ++k)
            name += pieces[qsizetype(random() % pieces.size())];
        items.push_back(named(QString::number(i), name));
    }
    items[1500] = nullptr; // a list may hold a missing entry: never a hit
    QStringList queries{u"ab"_s, u"éé"_s, u"ÉB"_s, u"电视"_s, u"📺 "_s, u"Ωω"_s, u"xy|"_s, u"ÇÇ"_s};
    for (int q = 0; q < 200; ++q) {
        const QString &name = items[size_t(random() % items.size())] ? items[size_t(random() % 1500)]->name : QString();
        if (name.size() >= 2) {
            const qsizetype from = qsizetype(random() % (name.size() - 1));
            const QString cut = name.mid(from, 2 + qsizetype(random() % (name.size() - from - 1)));
            // Typed text never holds half of a character (an emoji's surrogate pair cut in two).
            if (!cut.front().isLowSurrogate() && !cut.back().isHighSurrogate())
                queries << cut;
        }
    }
    const CatalogueIndex index = indexOf(items);
    const SearchNameIndex names(index);
    for (const QString &query : queries) {
        const QString needle = searchNeedle(query);
        QStringList expected;
        for (const ContentItemPtr &i : items)
            if (i && needle.size() >= 2 && i->name.toLower().contains(needle))
                expected << i->id;
        EXPECT_EQ(idsOf(*searchCatalogue(query, index, names).live), expected) << query.toStdString();
    }
}

TEST(SearchCatalogue, HiddenGroupsAndIdsAreLeftOut)
{
    const ContentList items = catalogue();
    SearchExclusions excluded;
    excluded.hiddenGroups = {u"📁 FILMS LOCAUX"_s};
    excluded.hiddenIds = {u"madrid"_s, u"show"_s};
    EXPECT_EQ(search(u"ma"_s, items, excluded), (Found{{u"ep"_s, u"rep"_s, u"nogroup"_s}, {u"cinema"_s, u"vod"_s}, {}}));
    // An item without a group is never hidden by group.
    excluded.hiddenGroups = {u"G"_s, u""_s};
    excluded.hiddenIds.clear();
    EXPECT_EQ(search(u"ma"_s, items, excluded), (Found{{u"nogroup"_s}, {u"local"_s}, {}}));
}

struct SearchProviderTest : ViewsStoreTest {
    InstalledNavigator nav;
    Found current() { return found(container->get(searchResultsProvider).value()); }
    void type(const QString &text) { container->get(searchQueryProvider).setQuery(text); }
};

TEST_F(SearchProviderTest, ResultsFollowTheQueryTheCatalogueAndTheHiddenLists)
{
    type(u"ma"_s);
    EXPECT_EQ(current(), Found{}); // loading: nothing
    container->get(contentListProvider).publish(ContentListState::failure(u"hors ligne"_s));
    EXPECT_EQ(current(), Found{});

    publishItems(*container, catalogue());
    EXPECT_EQ(current().series, QStringList{u"show"_s});
    type(u"mad"_s);
    EXPECT_EQ(current(), (Found{{u"madrid"_s}, {u"vod"_s}, {u"show"_s}}));

    // A profile that finishes loading adds its matches.
    ContentList more = catalogue();
    more.push_back(named(u"late"_s, u"Madagascar"_s, u"movie"_s));
    publishItems(*container, more);
    EXPECT_EQ(current().movies, (QStringList{u"vod"_s, u"late"_s}));

    // A hidden group leaves the results and comes back when shown again.
    container->get(hiddenGroupsProvider).toggleHiddenGroup(u"G"_s);
    EXPECT_EQ(current(), Found{});
    container->get(hiddenGroupsProvider).toggleHiddenGroup(u"G"_s);
    EXPECT_EQ(current().live, QStringList{u"madrid"_s});
}

// While the parental lock is on, its groups are not found; opened by the PIN, they are again.
TEST_F(SearchProviderTest, TheParentalLockHoldsOverTheResults)
{
    ContentList items = catalogue();
    items.push_back(named(u"night"_s, u"Madame Nuit"_s, std::nullopt, u"Adultes"_s));
    publishItems(*container, items);
    type(u"mad"_s);
    EXPECT_EQ(current().live, (QStringList{u"madrid"_s, u"night"_s}));

    ParentalNotifier &lock = container->get(parentalProvider);
    ASSERT_TRUE(runTask(lock.toggleLockedGroup(u"Adultes"_s)).ok());
    ASSERT_TRUE(runTask(lock.setParentalActive(true)).ok());
    EXPECT_EQ(current(), (Found{{u"madrid"_s}, {u"vod"_s}, {u"show"_s}}));
    lock.unlockForSession(u"Adultes"_s);
    EXPECT_EQ(current().live, (QStringList{u"madrid"_s, u"night"_s}));
}

TEST_F(SearchProviderTest, TheScreensTabsCountsAndActions)
{
    publishItems(*container, catalogue());
    type(u"an old query"_s);
    GlobalSearch screen(*container);
    EXPECT_EQ(screen.query(), QString()); // a new search starts empty
    EXPECT_EQ(screen.liveCount() + screen.movieCount() + screen.seriesCount(), 0);

    QSignalSpy counts(&screen, &GlobalSearch::countsChanged);
    screen.setQuery(u"ma"_s);
    ASSERT_TRUE(waitFor([&] { return screen.movieCount() == 3; }));
    EXPECT_EQ(screen.liveCount(), 4);
    EXPECT_EQ(screen.seriesCount(), 1);
    EXPECT_FALSE(screen.live()->posterStyle());
    EXPECT_EQ(counts.count(), 1);

    // A channel plays alone; a film or series asks for its details.
    screen.openResult(GlobalSearch::LiveTab, 0);
    ASSERT_EQ(nav->players.size(), 1u);
    EXPECT_EQ(idsOf(nav->players.front().first), QStringList{u"madrid"_s});
    EXPECT_EQ(nav->players.front().second, 0);
    QSignalSpy details(&screen, &GlobalSearch::detailsRequested);
    screen.openResult(GlobalSearch::SeriesTab, 0);
    screen.openResult(GlobalSearch::MoviesTab, 1);
    screen.openResult(GlobalSearch::MoviesTab, 99);
    ASSERT_EQ(details.count(), 2);
    EXPECT_EQ(details.at(0).first().value<ContentItemPtr>()->id, u"show");
    EXPECT_EQ(details.at(1).first().value<ContentItemPtr>()->id, u"vod");
    EXPECT_EQ(nav->players.size(), 1u);

    // The sheet: the favourite toggles, and a hidden hit leaves its tab at once.
    EXPECT_FALSE(screen.isFavorite(u"vod"_s));
    screen.toggleFavorite(u"vod"_s);
    EXPECT_TRUE(screen.isFavorite(u"vod"_s));
    EXPECT_TRUE(screen.movies()->data(screen.movies()->index(1), ContentItemModel::FavoriteRole).toBool());
    screen.toggleFavorite(u"vod"_s);
    EXPECT_FALSE(screen.isFavorite(u"vod"_s));

    screen.hideItem(u"vod"_s);
    EXPECT_EQ(screen.movieCount(), 2);
    EXPECT_EQ(screen.movies()->rowOf(u"vod"_s), -1);
    const QStringList stored = container->get(hiddenChannelsProvider).value();
    screen.hideItem(u"vod"_s); // already hidden: nothing changes, nothing is written
    EXPECT_EQ(container->get(hiddenChannelsProvider).value(), stored);

    screen.clear();
    ASSERT_TRUE(waitFor([&] { return screen.movieCount() == 0; }));
    EXPECT_EQ(screen.liveCount(), 0);
}
