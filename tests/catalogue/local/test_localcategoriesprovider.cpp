/*
 * Checks that the derived list of local categories follows the content list held by the same
 * container. One reference is read again after each publish, and its value changes in place as the
 * list goes from loading to data to failure.
 */
#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/local/localcategories.h"
#include "catalogue/local/localcategoriesprovider.h"

#include <gtest/gtest.h>

using namespace kelm;
using namespace Qt::StringLiterals;

namespace {

ContentItemPtr inGroup(const QString &group)
{
    return makeContentItem(u"id"_s, u"n"_s, group, u"u"_s);
}

TEST(LocalCategoriesProvider, FollowsTheContentList)
{
    StateContainer container;
    DerivedHolder<QStringList> &categories = container.get(localCategoriesProvider);
    EXPECT_TRUE(categories.value().isEmpty()) << "nothing while the list loads";

    ContentListNotifier &content = container.get(contentListProvider);
    content.publish(ContentListState::data({inGroup(u"News"_s), inGroup(LocalSeriesGroup)}));
    EXPECT_EQ(categories.value(), QStringList{LocalSeriesGroup});

    // The series item is published first, yet films are expected first, so the order is not that
    // of the items.
    content.publish(ContentListState::data({inGroup(LocalSeriesGroup), inGroup(LocalFilmsGroup)}));
    EXPECT_EQ(categories.value(), (QStringList{LocalFilmsGroup, LocalSeriesGroup}));

    content.publish(ContentListState::failure(u"réseau"_s));
    EXPECT_TRUE(categories.value().isEmpty()) << "nothing after an error";
}

} // namespace
