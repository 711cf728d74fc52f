#include "catalogue/views/categorytexts.h"
#include "catalogue/views/grouplists.h"
#include "catalogue/views/grouporder.h"
#include "catalogue/views/hiddengroups.h"

#include "viewstestsupport.h"

using namespace kelm;
using namespace kelm::viewstest;

TEST(GroupOrder, SavedNamesFirstThenPlainTextOrderByCodeUnit)
{
    struct Case {
        const char *name;
        QStringList names, order, expected;
    };
    const Case cases[] = {
        {"saved order, unknown names ignored", {u"A"_s, u"B"_s, u"C"_s, u"D"_s}, {u"B"_s, u"X"_s, u"A"_s},
         {u"B"_s, u"A"_s, u"C"_s, u"D"_s}},
        {"no saved order: case-sensitive", {u"b"_s, u"A"_s, u"a"_s}, {}, {u"A"_s, u"a"_s, u"b"_s}},
        {"a name saved twice keeps its first place", {u"A"_s, u"B"_s}, {u"B"_s, u"A"_s, u"B"_s},
         {u"B"_s, u"A"_s}},
        // U+FF0A is above the high surrogates that start an emoji: by code unit the emoji comes first.
        {"emoji sort by their UTF-16 code units", {u"＊ Divers"_s, u"📁 Dossiers"_s, u"Zoo"_s}, {},
         {u"Zoo"_s, u"📁 Dossiers"_s, u"＊ Divers"_s}},
    };
    for (const Case &c : cases) {
        QStringList names = c.names;
        EXPECT_EQ(sortGroupsByOrder(names, c.order), c.expected) << c.name;
        EXPECT_EQ(names, c.expected) << c.name << " (sorted in place)";
    }
}

TEST(GroupLists, TypedListsAndTheListOfAllGroups)
{
    const CatalogueIndex index = indexOf({
        item(u"x1"_s, u"Sport"_s, u"live"_s),     // an Xtream channel...
        item(u"m1"_s, u"Sport"_s),                // ...and an M3U channel of the same group
        item(u"m2"_s, u"News"_s),
        item(u"f1"_s, u"Cinéma"_s, u"movie"_s),
        item(u"f2"_s, u"Action"_s, u"vod"_s),
        item(u"s1"_s, u"Séries"_s, u"series"_s),
        item(u"r1"_s, u"Radio"_s, u"radio"_s),    // another type: only in the list of all groups
        item(u"n1"_s, std::nullopt),              // no group
        item(u"n2"_s, std::nullopt, u"movie"_s),
        item(u"a1"_s, u"Autre"_s),                // a group really called "Autre"
        item(u"l1"_s, LocalFilmsGroup, u"movie"_s, true),
        item(u"l2"_s, u"Mixed"_s, u"movie"_s, true), // a group holding only local items
    });
    const QSet<QString> none;

    EXPECT_EQ(typedGroupList(index, ItemKind::Live, none, {}),
              (QStringList{AllLiveCategory, u"Autre"_s, u"News"_s, u"Sport"_s}));
    EXPECT_EQ(typedGroupList(index, ItemKind::Film, none, {}),
              (QStringList{AllFilmsCategory, u"Action"_s, u"Autre"_s, u"Cinéma"_s}));
    EXPECT_EQ(typedGroupList(index, ItemKind::Series, none, {}), (QStringList{AllSeriesCategory, u"Séries"_s}));
    EXPECT_EQ(allGroupList(index, {}), (QStringList{u"Action"_s, u"Autre"_s, u"Cinéma"_s, u"Inconnu"_s,
                                                     u"News"_s, u"Radio"_s, u"Sport"_s, u"Séries"_s}));

    // Hiding: gone from the typed lists, still in the list of all groups. Hiding "Autre" hides
    // the group of that name only: items without a group still list it.
    const QSet<QString> hidden{u"Sport"_s, u"Autre"_s, u"Séries"_s};
    EXPECT_EQ(typedGroupList(index, ItemKind::Live, hidden, {}), (QStringList{AllLiveCategory, u"Autre"_s, u"News"_s}));
    EXPECT_TRUE(typedGroupList(index, ItemKind::Series, hidden, {}).isEmpty()) << "no header without groups";
    EXPECT_EQ(allGroupList(index, {}).size(), 8);

    // The saved order applies to every list; the header stays first.
    const QStringList order{u"Sport"_s, u"Inconnu"_s, u"Cinéma"_s};
    EXPECT_EQ(typedGroupList(index, ItemKind::Live, none, order),
              (QStringList{AllLiveCategory, u"Sport"_s, u"Autre"_s, u"News"_s}));
    EXPECT_EQ(allGroupList(index, order).mid(0, 4), (QStringList{u"Sport"_s, u"Inconnu"_s, u"Cinéma"_s, u"Action"_s}));

    EXPECT_TRUE(allGroupList(CatalogueIndex(), {}).isEmpty());
}

TEST(GroupListsProvider, EmptyWhileLoadingThenFollowHiddenGroupsAndTheSavedOrder)
{
    StateContainer c;
    ComputedHolder<QStringList> &live = c.get(liveGroupsProvider);
    ComputedHolder<QStringList> &all = c.get(allGroupsProvider);
    for (const auto *p : {&liveGroupsProvider, &movieGroupsProvider, &seriesGroupsProvider, &allGroupsProvider})
        EXPECT_TRUE(c.get(*p).value().isEmpty()) << p->name;

    publishItems(c, {item(u"1"_s, u"b"_s), item(u"2"_s, u"a"_s), item(u"3"_s, u"c"_s, u"movie"_s)});
    EXPECT_EQ(live.value(), (QStringList{AllLiveCategory, u"a"_s, u"b"_s}));
    EXPECT_EQ(c.get(movieGroupsProvider).value(), (QStringList{AllFilmsCategory, u"c"_s}));

    c.get(hiddenGroupsProvider).toggleHiddenGroup(u"a"_s);
    EXPECT_EQ(live.value(), (QStringList{AllLiveCategory, u"b"_s}));
    EXPECT_EQ(all.value(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));

    c.get(groupOrderProvider).saveGroupOrder({u"c"_s, u"b"_s, u"a"_s});
    EXPECT_EQ(all.value(), (QStringList{u"c"_s, u"b"_s, u"a"_s}));
    EXPECT_EQ(live.value(), (QStringList{AllLiveCategory, u"b"_s}));

    c.get(contentListProvider).publish(ContentListState::loading());
    EXPECT_TRUE(live.value().isEmpty());
    EXPECT_TRUE(all.value().isEmpty());
}
