/*
 * Checks the lists a user edits (favourites, hidden channels, hidden groups, group order) and the
 * content language against real box files in a temporary folder. A test takes a notifier from the
 * container, changes it, and compares the value it publishes with what the favourites or settings
 * box holds. Hidden groups and group order are stored under keys that end in the active account's
 * id, so a change of profile swaps those two lists while favourites and hidden ids stay shared. A
 * restart is played by reopen(), which closes the container and store and opens new ones on the
 * same files.
 */
#include "catalogue/views/categorytexts.h"
#include "catalogue/views/contentlanguage.h"
#include "catalogue/views/favorites.h"
#include "catalogue/views/grouplists.h"
#include "catalogue/views/grouporder.h"
#include "catalogue/views/hiddenchannels.h"
#include "catalogue/views/hiddengroups.h"
#include "catalogue/views/selectedcategory.h"
#include "catalogue/views/visibleitems.h"
#include "core/profiles/activeprofile.h"
#include "core/settings/settingskeys.h"

#include "viewstestsupport.h"

using namespace kelm;
using namespace kelm::viewstest;

namespace {

// The id is what counts here: it becomes the ending of the per-account keys, so p1 leads to
// hidden_groups_p1 and group_order_p1.
ProfilePtr account(const QString &id)
{
    return std::make_shared<Profile>(id, u"Compte "_s + id);
}

} // namespace

// Reads the boxes directly, past the notifiers, so a test can tell a list held in memory from one
// that reached the store. storedList() takes the full key, with its account ending where there is
// one.
struct UserListsTest : ViewsStoreTest {
    Box &settings() { return box(BoxNames::settings); }
    QStringList storedList(const QString &key) { return settings().get(key).value().toTextList(); }
    QStringList storedFavorites() { return box(BoxNames::favorites).get(u"ids"_s).value().toTextList(); }
};

// No profile is made active here, so the hidden groups land under the key that ends in "default".
TEST_F(UserListsTest, OperationsPublishNewListsAndWriteThemThrough)
{
    FavoritesNotifier &favorites = container->get(favoritesProvider);
    favorites.toggleFavorite(u"a"_s);
    favorites.toggleFavorite(u"b"_s);
    // The snapshot is held across the next toggle: it must still read a, b after the published
    // value has become b alone.
    const auto before = favorites.snapshot();
    favorites.toggleFavorite(u"a"_s);
    EXPECT_EQ(favorites.value(), QStringList{u"b"_s});
    EXPECT_EQ(*before, (QStringList{u"a"_s, u"b"_s})) << "never changed in place";
    favorites.toggleFavorite(u"a"_s);
    EXPECT_EQ(favorites.value(), (QStringList{u"b"_s, u"a"_s})) << "toggled back in, it moves to the end";
    // Only ids not yet present are appended, and repeats within the call count once: b, a plus c,
    // a, c, d gives b, a, c, d, with a keeping its place.
    favorites.addFavorites({u"c"_s, u"a"_s, u"c"_s, u"d"_s});
    EXPECT_EQ(favorites.value(), (QStringList{u"b"_s, u"a"_s, u"c"_s, u"d"_s}));
    EXPECT_EQ(storedFavorites(), favorites.value());

    HiddenChannelsNotifier &hidden = container->get(hiddenChannelsProvider);
    hidden.hideItems({u"x"_s, u"y"_s, u"x"_s});
    hidden.hideItem(u"z"_s);
    EXPECT_EQ(hidden.value(), (QStringList{u"x"_s, u"y"_s, u"z"_s}));
    EXPECT_EQ(storedList(SettingsKeys::hiddenChannelIds.name), hidden.value());

    HiddenGroupsNotifier &groups = container->get(hiddenGroupsProvider);
    groups.hideAllGroups({u"G1"_s, u"G2"_s, u"G1"_s});
    EXPECT_EQ(groups.value(), (QStringList{u"G1"_s, u"G2"_s}));
    // G1 is in the list and goes; G3 is not and is appended, which leaves G2, G3.
    groups.toggleHiddenGroup(u"G1"_s);
    groups.toggleHiddenGroup(u"G3"_s);
    EXPECT_EQ(groups.value(), (QStringList{u"G2"_s, u"G3"_s}));
    EXPECT_EQ(storedList(u"hidden_groups_default"_s), groups.value());
    groups.showAllGroups();
    EXPECT_TRUE(groups.value().isEmpty());
    // Showing every group stores an empty list and keeps the key; it does not remove it.
    EXPECT_TRUE(settings().containsKey(u"hidden_groups_default"_s).value());
    EXPECT_TRUE(storedList(u"hidden_groups_default"_s).isEmpty());
}

TEST_F(UserListsTest, HidingAnIdAlreadyHiddenWritesNothing)
{
    HiddenChannelsNotifier &hidden = container->get(hiddenChannelsProvider);
    hidden.hideItem(u"x"_s);
    // The first hide has to be on file before the frames are counted, or its own write could blur
    // the comparison.
    settings().waitForWrites();
    const auto before = hidden.snapshot();
    // Every put of a key already stored leaves one more obsolete frame in the file.
    const int framesBefore = settings().obsoleteFrameCount();

    hidden.hideItem(u"x"_s);
    hidden.hideItems({u"x"_s});
    // Waiting again gives a needless write the time to show up in the count.
    settings().waitForWrites();
    EXPECT_EQ(hidden.snapshot(), before) << "nothing published";
    EXPECT_EQ(settings().obsoleteFrameCount(), framesBefore) << "nothing written";
}

// The profile is set before hidden groups and group order are touched, since both are stored under
// its key, and the same profile is set again on the new container before they are read back.
TEST_F(UserListsTest, ListsSurviveARestart)
{
    container->get(activeProfileProvider).setActive(account(u"p1"_s));
    container->get(favoritesProvider).toggleFavorite(u"fav"_s);
    container->get(hiddenChannelsProvider).hideItem(u"gone"_s);
    container->get(hiddenGroupsProvider).toggleHiddenGroup(u"Adultes"_s);
    container->get(groupOrderProvider).saveGroupOrder({u"Sport"_s, u"News"_s});
    container->get(contentLanguageProvider).setCode(u"NL"_s);
    container->get(selectedCategoryProvider).select(u"Sport"_s);

    reopen();
    container->get(activeProfileProvider).setActive(account(u"p1"_s));
    EXPECT_EQ(container->get(favoritesProvider).value(), QStringList{u"fav"_s});
    EXPECT_EQ(container->get(hiddenChannelsProvider).value(), QStringList{u"gone"_s});
    EXPECT_EQ(container->get(hiddenGroupsProvider).value(), QStringList{u"Adultes"_s});
    EXPECT_EQ(container->get(groupOrderProvider).value(), (QStringList{u"Sport"_s, u"News"_s}));
    EXPECT_EQ(container->get(contentLanguageProvider).code(), u"NL"_s);
    EXPECT_EQ(container->get(selectedCategoryProvider).category(), AllCategory) << "never stored";
}

// Three groups hold one item each, and items without a type count as live, so both the group list
// and the visible items react to each change.
TEST_F(UserListsTest, HiddenGroupsAndOrderBelongToTheActiveAccountTheOtherListsToAll)
{
    publishItems(*container, {item(u"1"_s, u"A"_s), item(u"2"_s, u"B"_s), item(u"3"_s, u"C"_s)});
    ActiveProfileHolder &active = container->get(activeProfileProvider);
    HiddenGroupsNotifier &hidden = container->get(hiddenGroupsProvider);
    GroupOrderNotifier &order = container->get(groupOrderProvider);
    ComputedHolder<QStringList> &live = container->get(liveGroupsProvider);
    ComputedHolder<ContentList> &visible = container->get(visibleItemsProvider);

    active.setActive(account(u"p1"_s));
    hidden.toggleHiddenGroup(u"A"_s);
    order.saveGroupOrder({u"C"_s});
    container->get(hiddenChannelsProvider).hideItem(u"3"_s);
    // The saved order names only C, which therefore comes first; B, not named, follows, and A is
    // hidden. C stays listed although its only item is hidden by id.
    EXPECT_EQ(live.value(), (QStringList{AllLiveCategory, u"C"_s, u"B"_s}));
    // Item 1 goes with group A and item 3 by its id, which leaves item 2.
    EXPECT_EQ(idsOf(visible.value()), QStringList{u"2"_s});

    // The references taken above stay in use: the notifiers follow the active profile by
    // themselves and switch to the lists stored for p2.
    active.setActive(account(u"p2"_s));
    EXPECT_EQ(hidden.profileKey(), u"p2"_s);
    EXPECT_TRUE(hidden.value().isEmpty());
    EXPECT_EQ(live.value(), (QStringList{AllLiveCategory, u"A"_s, u"B"_s, u"C"_s}));
    EXPECT_EQ(idsOf(visible.value()), (QStringList{u"1"_s, u"2"_s})) << "hidden ids apply to every account";

    hidden.toggleHiddenGroup(u"B"_s);
    EXPECT_EQ(storedList(u"hidden_groups_p1"_s), QStringList{u"A"_s}) << "the other account's list is untouched";
    EXPECT_EQ(storedList(u"hidden_groups_p2"_s), QStringList{u"B"_s});
    EXPECT_EQ(storedList(u"group_order_p1"_s), QStringList{u"C"_s});

    // Without an account the key falls back to "default". Returning to p1 must bring back its own
    // lists, with nothing carried over from p2.
    active.setActive(nullptr);
    EXPECT_EQ(hidden.profileKey(), u"default"_s);
    active.setActive(account(u"p1"_s));
    EXPECT_EQ(hidden.value(), QStringList{u"A"_s});
    EXPECT_EQ(order.value(), QStringList{u"C"_s});
}

// The odd values are put in the box before the notifiers are first fetched, so their first load
// meets them.
TEST_F(UserListsTest, StoredValuesOfAnotherKindReadAsEmptyAndARefreshReloads)
{
    (void)settings().put(SettingsKeys::hiddenChannelIds.name, BoxValue(u"not a list"_s));
    (void)settings().put(u"hidden_groups_default"_s, BoxValue(BoxValue::List{BoxValue(u"ok"_s), BoxValue(3)}));
    (void)settings().put(SettingsKeys::contentLang.name, BoxValue(7));
    EXPECT_TRUE(container->get(hiddenChannelsProvider).value().isEmpty());
    // One entry of the wrong kind spoils the whole list: the text "ok" is not kept beside the
    // number 3.
    EXPECT_TRUE(container->get(hiddenGroupsProvider).value().isEmpty());
    // A number where a language code belongs falls back to FR.
    EXPECT_EQ(container->get(contentLanguageProvider).code(), u"FR"_s);

    // A configuration restore writes the box behind the holder's back, then refreshes it.
    EXPECT_TRUE(container->get(favoritesProvider).value().isEmpty());
    (void)box(BoxNames::favorites).put(u"ids"_s, QStringList{u"r1"_s, u"r2"_s});
    // The empty read above has already built the holder, so r1 and r2 come from this reload and
    // not from a first load.
    container->refresh(favoritesProvider);
    EXPECT_EQ(container->get(favoritesProvider).value(), (QStringList{u"r1"_s, u"r2"_s}));
}
