// The parental lock is one filter under every list of items: while it is on, the items of a
// locked group stay out of the grid's categories, the favourites, the home rows and continue
// watching. The lists of groups still name the group (the sidebar shows it with its lock), and
// the PIN entered for it opens it for the rest of the run.
#include "catalogue/views/categorytexts.h"
#include "catalogue/views/contentlanguage.h"
#include "catalogue/views/favorites.h"
#include "catalogue/views/grouplists.h"
#include "catalogue/views/homerows.h"
#include "catalogue/views/selectedcategory.h"
#include "catalogue/views/unlockedcatalogue.h"
#include "catalogue/views/visibleitems.h"
#include "core/parental/parentalnotifier.h"
#include "core/resume/resumeentry.h"

#include "support/waitfor.h"
#include "viewstestsupport.h"

#include <map>

using namespace kelm;
using namespace kelm::viewstest;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

struct ParentalViewsTest : ViewsStoreTest {
    void SetUp() override
    {
        ViewsStoreTest::SetUp();
        for (const char *id : {"a_film", "s_film"})
            (void)box(BoxNames::resume).put(QString::fromLatin1(id), resumeEntryToMap({10, 100, 1}));
        publishItems(*container, {
                                     item(u"a_live"_s, u"Adultes"_s, u"live"_s),
                                     item(u"a_m3u"_s, u"Adultes"_s),
                                     item(u"a_film"_s, u"Adultes"_s, u"movie"_s),
                                     item(u"a_series"_s, u"Adultes"_s, u"series"_s),
                                     item(u"s_live"_s, u"Sport"_s, u"live"_s),
                                     item(u"s_film"_s, u"Sport"_s, u"movie"_s),
                                     item(u"loose"_s, std::nullopt, u"live"_s),
                                 });
        container->get(favoritesProvider).addFavorites({u"a_live"_s, u"s_live"_s});
        container->get(contentLanguageProvider).setCode(u"ALL"_s);
        lock = &container->get(parentalProvider);
    }

    // What each list shows now, by name.
    std::map<std::string, QStringList> lists()
    {
        std::map<std::string, QStringList> out;
        for (const QString &category : {AllCategory, AllLiveCategory, AllFilmsCategory, AllSeriesCategory,
                                        FavoritesCategory, u"Adultes"_s}) {
            container->get(selectedCategoryProvider).select(category);
            out[category.toStdString()] = idsOf(container->get(visibleItemsProvider).value());
        }
        out["recent films"] = idsOf(container->get(recentMoviesProvider).value());
        out["recent series"] = idsOf(container->get(recentSeriesProvider).value());
        QStringList resume;
        for (const ContinueWatchingEntry &e : container->get(continueWatchingProvider).value())
            resume << e.item->id;
        out["continue watching"] = resume;
        return out;
    }

    ParentalNotifier *lock = nullptr;
};

const std::map<std::string, QStringList> everything{
    {"All", {u"a_live"_s, u"a_m3u"_s, u"a_film"_s, u"a_series"_s, u"s_live"_s, u"s_film"_s, u"loose"_s}},
    {"⚡ TOUTES LES CHAÎNES", {u"a_live"_s, u"a_m3u"_s, u"s_live"_s, u"loose"_s}},
    {"🎬 TOUS LES FILMS", {u"a_film"_s, u"s_film"_s}},
    {"📺 TOUTES LES SÉRIES", {u"a_series"_s}},
    {"⭐ Favoris", {u"a_live"_s, u"s_live"_s}},
    {"Adultes", {u"a_live"_s, u"a_m3u"_s, u"a_film"_s, u"a_series"_s}},
    {"recent films", {u"s_film"_s, u"a_film"_s}},
    {"recent series", {u"a_series"_s}},
    {"continue watching", {u"a_film"_s, u"s_film"_s}},
};

const std::map<std::string, QStringList> withoutAdultes{
    {"All", {u"s_live"_s, u"s_film"_s, u"loose"_s}},
    {"⚡ TOUTES LES CHAÎNES", {u"s_live"_s, u"loose"_s}},
    {"🎬 TOUS LES FILMS", {u"s_film"_s}},
    {"📺 TOUTES LES SÉRIES", {}},
    {"⭐ Favoris", {u"s_live"_s}},
    {"Adultes", {}},
    {"recent films", {u"s_film"_s}},
    {"recent series", {}},
    {"continue watching", {u"s_film"_s}},
};

} // namespace

TEST_F(ParentalViewsTest, ALockedGroupStaysOutOfEveryListOfItemsWhileTheLockIsOn)
{
    ASSERT_TRUE(runTask(lock->toggleLockedGroup(u"Adultes"_s)).ok());
    EXPECT_EQ(lists(), everything) << "the lock is off";

    ASSERT_TRUE(runTask(lock->setParentalActive(true)).ok());
    EXPECT_EQ(lists(), withoutAdultes);
    // The lists of groups still name it: the sidebar shows it with its lock.
    EXPECT_TRUE(container->get(liveGroupsProvider).value().contains(u"Adultes"_s));
    EXPECT_TRUE(container->get(allGroupsProvider).value().contains(u"Adultes"_s));

    // The PIN entered for the group opens it for the rest of the run ...
    lock->unlockForSession(u"Adultes"_s);
    EXPECT_FALSE(lock->isLocked(u"Adultes"_s));
    EXPECT_EQ(lists(), everything);
    // ... until the lock is switched again.
    ASSERT_TRUE(runTask(lock->setParentalActive(false)).ok());
    ASSERT_TRUE(runTask(lock->setParentalActive(true)).ok());
    EXPECT_EQ(lists(), withoutAdultes);
    lock->unlockForSession(u"Adultes"_s);
    ASSERT_TRUE(runTask(lock->toggleLockedGroup(u"Adultes"_s)).ok());
    ASSERT_TRUE(runTask(lock->toggleLockedGroup(u"Adultes"_s)).ok());
    EXPECT_EQ(lists(), withoutAdultes) << "locked anew: asks anew";
}

TEST_F(ParentalViewsTest, EveryChangeOfTheLockRepublishesTheLists)
{
    container->get(selectedCategoryProvider).select(AllLiveCategory);
    ComputedHolder<ContentList> &visible = container->get(visibleItemsProvider);
    // The screen shows the list before it hears of changes.
    EXPECT_EQ(visible.value().size(), 4u);
    QObject screen;
    int rebuilds = 0;
    container->watch(visibleItemsProvider, &screen, [&] { ++rebuilds; });

    ASSERT_TRUE(runTask(lock->setParentalActive(true)).ok());
    ASSERT_TRUE(runTask(lock->toggleLockedGroup(u"Sport"_s)).ok());
    ASSERT_TRUE(waitFor([&] { return rebuilds == 1; }));
    EXPECT_EQ(idsOf(visible.value()), (QStringList{u"a_live"_s, u"a_m3u"_s, u"loose"_s}));

    // "Inconnu", the name the lock's list of groups gives items without a group, locks those.
    ASSERT_TRUE(runTask(lock->toggleLockedGroup(UngroupedAllName)).ok());
    ASSERT_TRUE(waitFor([&] { return rebuilds == 2; }));
    EXPECT_EQ(idsOf(visible.value()), (QStringList{u"a_live"_s, u"a_m3u"_s}));

    lock->unlockForSession(u"Sport"_s);
    ASSERT_TRUE(waitFor([&] { return rebuilds == 3; }));
    EXPECT_EQ(idsOf(visible.value()), (QStringList{u"a_live"_s, u"a_m3u"_s, u"s_live"_s}));

    // A lock that locks nothing present leaves the lists as they are: no rebuild.
    ASSERT_TRUE(runTask(lock->toggleLockedGroup(u"Gone"_s)).ok());
    spinFor(30ms);
    EXPECT_EQ(rebuilds, 3);

    ASSERT_TRUE(runTask(lock->setParentalActive(false)).ok());
    ASSERT_TRUE(waitFor([&] { return rebuilds == 4; }));
    EXPECT_EQ(visible.value().size(), 4u);
}

// The filtered index keeps the shared items and their facts; only the locked groups' items go.
TEST(UnlockedCatalogue, DropsOnlyTheLockedGroupsItems)
{
    const CatalogueIndex index = indexOf({item(u"a"_s, u"A"_s, u"live"_s), item(u"b"_s, u"B"_s, u"movie"_s),
                                          item(u"l"_s, u"A"_s, u"movie"_s, true), item(u"n"_s, std::nullopt)});
    EXPECT_EQ(withoutLockedGroups(index, {}), index) << "nothing locked: the same index";
    EXPECT_EQ(withoutLockedGroups(index, {u"Gone"_s}), index) << "nothing of it here: the same index";

    const CatalogueIndex without = withoutLockedGroups(index, {u"A"_s});
    EXPECT_EQ(idsOf(without.items()), (QStringList{u"b"_s, u"n"_s}));
    EXPECT_EQ(without.items()[0], index.items()[1]) << "the items are shared, not copied";
    EXPECT_EQ(without.kind(0), ItemKind::Film);
    EXPECT_EQ(without.groupSlot(0), index.slotOf(u"B"_s));
    EXPECT_EQ(without.groupSlot(1), -1);
    EXPECT_EQ(without.groupKinds(index.slotOf(u"A"_s)), 0) << "the locked group counts no kind any more";
    EXPECT_EQ(without.idHash(0), index.idHash(1));
}
