/*
 * Checks which items of the merged catalogue show for a category, given the hidden groups, hidden
 * ids and favourites. The first tests call computeVisibleItems() directly on an index of a fixed
 * eleven-item sample and compare the result with that sample. The provider tests publish content
 * in a state container, change the notifiers that feed the list and read it again. A read is up to
 * date at once, while a watcher hears of the change later through the event loop, so the rebuild
 * counts are checked only after waitFor() or spinFor().
 */
#include "catalogue/views/categorytexts.h"
#include "catalogue/views/favorites.h"
#include "catalogue/views/hiddenchannels.h"
#include "catalogue/views/hiddengroups.h"
#include "catalogue/views/selectedcategory.h"
#include "catalogue/views/visibleitems.h"

#include "support/waitfor.h"
#include "viewstestsupport.h"

using namespace kelm;
using namespace kelm::viewstest;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// A merged catalogue with one of each kind of item the rules tell apart.
ContentList sampleCatalogue()
{
    // The order matters: the expected lists below follow it, and the item "null" must stay last
    // because a test reaches it through back().
    return {
        item(u"m3u"_s, u"News"_s),                                 // M3U channel: no type
        item(u"live"_s, u"Sport"_s, u"live"_s),                     // Xtream channel
        item(u"film"_s, u"Cinéma"_s, u"movie"_s),
        item(u"vod"_s, u"Cinéma"_s, u"vod"_s),
        item(u"series"_s, u"Séries"_s, u"series"_s),
        item(u"locfilm"_s, LocalFilmsGroup, u"movie"_s, true),
        item(u"lower"_s, u"all"_s, u"live"_s),                      // a group called "all"
        item(u"namesake"_s, AllLiveCategory, u"movie"_s),           // a group named like a category
        item(u"nogroup"_s, std::nullopt, u"live"_s),
        item(u"radio"_s, u"Sport"_s, u"radio"_s),                   // another type
        item(u"null"_s, u"News"_s, std::nullopt),
    };
}

// Order and repeats are lost in the set, so the favourites cannot impose their own order on the
// result.
QSet<QString> setOf(const QStringList &l)
{
    return QSet<QString>(l.cbegin(), l.cend());
}

} // namespace

// Runs a table of filters over one shared index; each case is named after the rule it pins, and a
// failure prints that name.
TEST(VisibleItems, CategoryRulesAndHiddenLists)
{
    ContentList catalogue = sampleCatalogue();
    // The sample leaves the type key out for this item. Here the key exists and holds null, which
    // is a different case from "m3u", and it must be set before the index is built from the list.
    catalogue.back()->extra.insert(u"type"_s, BoxValue()); // a null type counts as live
    const CatalogueIndex index = indexOf(catalogue);

    // The fields a case does not depend on stay empty. The expected ids are in catalogue order.
    struct Case {
        const char *name;
        QString category;
        QStringList hiddenGroups, hiddenIds, favorites;
        QStringList expected;
    };
    // Worked example, the second case: hiding Sport and Cinéma removes live, radio, film and vod,
    // the hidden ids remove m3u and locfilm, and five of the eleven items remain.
    const Case cases[] = {
        {"All shows everything, local items included", AllCategory, {}, {}, {},
         {u"m3u"_s, u"live"_s, u"film"_s, u"vod"_s, u"series"_s, u"locfilm"_s, u"lower"_s, u"namesake"_s,
          u"nogroup"_s, u"radio"_s, u"null"_s}},
        {"All without hidden groups and ids", AllCategory, {u"Sport"_s, u"Cinéma"_s}, {u"m3u"_s, u"locfilm"_s}, {},
         {u"series"_s, u"lower"_s, u"namesake"_s, u"nogroup"_s, u"null"_s}},
        {"an item without a group is never hidden by group", AllCategory, {u""_s, u"Autre"_s, u"Inconnu"_s}, {}, {},
         {u"m3u"_s, u"live"_s, u"film"_s, u"vod"_s, u"series"_s, u"locfilm"_s, u"lower"_s, u"namesake"_s,
          u"nogroup"_s, u"radio"_s, u"null"_s}},
        {"live: no type, null type and live, never local", AllLiveCategory, {}, {}, {},
         {u"m3u"_s, u"live"_s, u"lower"_s, u"nogroup"_s, u"null"_s}},
        {"films: movie and vod, not the local film", AllFilmsCategory, {}, {}, {},
         {u"film"_s, u"vod"_s, u"namesake"_s}},
        {"series", AllSeriesCategory, {}, {}, {}, {u"series"_s}},
        {"local films by their group", LocalFilmsGroup, {}, {}, {}, {u"locfilm"_s}},
        {"a group", u"Sport"_s, {}, {}, {}, {u"live"_s, u"radio"_s}},
        {"texts match exactly: 'all' is a group", u"all"_s, {}, {}, {}, {u"lower"_s}},
        {"a group named like a virtual category shows the category", AllLiveCategory, {}, {}, {},
         {u"m3u"_s, u"live"_s, u"lower"_s, u"nogroup"_s, u"null"_s}},
        {"a group nobody has", u"Nowhere"_s, {}, {}, {}, {}},
        {"favourites in content-list order, unknown ids show nothing", FavoritesCategory, {}, {},
         {u"vod"_s, u"gone"_s, u"m3u"_s, u"locfilm"_s}, {u"m3u"_s, u"vod"_s, u"locfilm"_s}},
        {"a favourite hidden by id or by group is not shown", FavoritesCategory, {u"News"_s}, {u"vod"_s},
         {u"vod"_s, u"m3u"_s, u"film"_s}, {u"film"_s}},
        {"no favourites", FavoritesCategory, {}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        // The values go in by position: category, hidden groups, hidden ids, favourites. The last
        // three are all sets of texts, so a swapped pair would still compile.
        const CatalogueFilters filters{c.category, setOf(c.hiddenGroups), setOf(c.hiddenIds), setOf(c.favorites)};
        EXPECT_EQ(idsOf(computeVisibleItems(index, filters)), c.expected) << c.name;
    }
}

// Compares addresses, not contents: the visible list must point at the very items of the
// catalogue. With All and nothing hidden, position i is the same item in both lists.
TEST(VisibleItems, SharesTheItemsOfTheContentList)
{
    const ContentList catalogue = sampleCatalogue();
    const ContentList visible = computeVisibleItems(indexOf(catalogue), {AllCategory, {}, {}, {}});
    // Stops here on a different size, since the loop indexes both lists with the same i.
    ASSERT_EQ(visible.size(), catalogue.size());
    for (size_t i = 0; i < visible.size(); ++i)
        EXPECT_EQ(visible[i].get(), catalogue[i].get());
}

// Takes one holder through loading, data, failure and an empty list; each state must show in the
// next read.
TEST(VisibleItemsProvider, EmptyUnlessTheContentListHasData)
{
    StateContainer c;
    ComputedHolder<ContentList> &visible = c.get(visibleItemsProvider);
    EXPECT_TRUE(visible.value().empty()) << "loading";
    publishItems(c, sampleCatalogue());
    EXPECT_EQ(visible.value().size(), 11u);
    // A failure empties the list; the eleven items of the last good state are not kept on show.
    c.get(contentListProvider).publish(ContentListState::failure(u"réseau"_s));
    EXPECT_TRUE(visible.value().empty()) << "failed";
    publishItems(c, {});
    EXPECT_TRUE(visible.value().empty()) << "an empty list";
}

// The first part never returns to the event loop between changes, so the steps form one burst, yet
// each read in between already gives the new result.
TEST(VisibleItemsProvider, FollowsEveryListItWatchesAndABurstRebuildsOnce)
{
    StateContainer c;
    publishItems(c, sampleCatalogue());
    ComputedHolder<ContentList> &visible = c.get(visibleItemsProvider);
    QObject screen;
    int rebuilds = 0;
    c.watch(visibleItemsProvider, &screen, [&] { ++rebuilds; });

    c.get(selectedCategoryProvider).select(u"Sport"_s);
    EXPECT_EQ(idsOf(visible.value()), (QStringList{u"live"_s, u"radio"_s}));
    c.get(hiddenChannelsProvider).hideItem(u"radio"_s);
    EXPECT_EQ(idsOf(visible.value()), QStringList{u"live"_s});
    c.get(hiddenGroupsProvider).toggleHiddenGroup(u"Sport"_s);
    EXPECT_TRUE(visible.value().empty());
    // Only the group is shown again. The id "radio" stays hidden, which decides the favourites
    // below.
    c.get(hiddenGroupsProvider).toggleHiddenGroup(u"Sport"_s);
    c.get(selectedCategoryProvider).select(FavoritesCategory);
    c.get(favoritesProvider).addFavorites({u"film"_s, u"live"_s, u"radio"_s});
    // radio is a favourite too, but its id is hidden. live comes before film because the catalogue
    // has them so, although film was added first.
    EXPECT_EQ(idsOf(visible.value()), (QStringList{u"live"_s, u"film"_s}));

    ASSERT_TRUE(waitFor([&] { return rebuilds > 0; }));
    // After the first notice the loop turns a little longer, so that a second one would be counted
    // too.
    spinFor(20ms);
    EXPECT_EQ(rebuilds, 1) << "one burst of changes, one rebuild";

    // A favourite toggled while another category shows changes nothing there: no rebuild.
    c.get(selectedCategoryProvider).select(u"Séries"_s);
    // The rebuild for the new category is waited for here, so that it cannot be taken for an
    // effect of the favourite toggled next.
    ASSERT_TRUE(waitFor([&] { return rebuilds == 2; }));
    c.get(favoritesProvider).toggleFavorite(u"film"_s);
    spinFor(20ms);
    EXPECT_EQ(rebuilds, 2);
}
