/*
 * Checks which of the two local groups are listed as categories for a given content list. A table
 * covers the function itself, and a second test publishes one state after another and reads the
 * derived value after each.
 */
#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/views/localcategories.h"
#include "catalogue/views/localcategoriesprovider.h"

#include <gtest/gtest.h>

using namespace kelm;
using namespace Qt::StringLiterals;

namespace {

// Id, name and url are the same for every item, since only the group decides the result.
ContentItemPtr inGroup(std::optional<QString> group)
{
    return makeContentItem(u"id"_s, u"n"_s, std::move(group), u"u"_s);
}

TEST(LocalCategories, ListsPresentGroupsFilmsFirst)
{
    struct Case {
        const char *name;
        ContentList items;
        QStringList expected;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"other groups and no group", {inGroup(u"News"_s), inGroup(std::nullopt)}, {}},
        {"episodes only", {inGroup(LocalSeriesGroup), inGroup(u"News"_s)}, {LocalSeriesGroup}},
        {"films only", {inGroup(LocalFilmsGroup)}, {LocalFilmsGroup}},
        {"series listed first still come second",
         {inGroup(LocalSeriesGroup), inGroup(LocalFilmsGroup), inGroup(LocalSeriesGroup)},
         {LocalFilmsGroup, LocalSeriesGroup}},
        {"matched exactly", {inGroup(u"📁 films locaux"_s), inGroup(u"📁 SÉRIES LOCALES "_s)}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(localCategories(c.items), c.expected) << c.name;
}

TEST(LocalCategoriesProvider, FollowsTheContentList)
{
    StateContainer container;
    // The same holder is read after each publish, so its value has to be recomputed, not kept from
    // the first read.
    DerivedHolder<QStringList> &categories = container.get(localCategoriesProvider);
    EXPECT_TRUE(categories.value().isEmpty()) << "nothing while the list loads";

    ContentListNotifier &content = container.get(contentListProvider);
    content.publish(ContentListState::data({inGroup(u"News"_s), inGroup(LocalSeriesGroup)}));
    EXPECT_EQ(categories.value(), QStringList{LocalSeriesGroup});

    content.publish(ContentListState::data({inGroup(LocalSeriesGroup), inGroup(LocalFilmsGroup)}));
    EXPECT_EQ(categories.value(), (QStringList{LocalFilmsGroup, LocalSeriesGroup}));

    // A failed load must clear the two categories left by the publish before it, not keep the last
    // good list.
    content.publish(ContentListState::failure(u"réseau"_s));
    EXPECT_TRUE(categories.value().isEmpty()) << "nothing after an error";
}

} // namespace
