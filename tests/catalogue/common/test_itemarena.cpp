#include "catalogue/common/itemarena.h"

#include "support/qtprinters.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace kelm;

namespace {

const QString kType = QStringLiteral("type");
const QString kOriginal = QStringLiteral("original_id");

// Items and their extra entries share the arena's chunks, which must live exactly as long
// as anything in them: an item, an extra map moved out of its item, an entry buffer that
// grew after the parse. Enough items for several chunks; the survivors are read after
// everything else is gone (a chunk freed too early is unmapped, and reading it crashes).
TEST(ItemArena, ItemsAndExtrasKeepTheirChunksAliveAfterTheParse)
{
    constexpr int kCount = 12'000;
    ContentList items;
    {
        ItemArena arena;
        for (int i = 0; i < kCount; ++i) {
            ContentItemPtr item = arena.makeItem(2);
            item->id = QString::number(i);
            item->extra.append(kType, QStringLiteral("live"));
            item->extra.append(kOriginal, qint64(i));
            items.push_back(std::move(item));
        }
    }

    // An extra map that grows past its room after the parse, another moved out of its
    // item, and a copy of a third.
    items[10]->extra.insert(QStringLiteral("profile_id"), QStringLiteral("p1"));
    items[10]->extra.insert(QStringLiteral("account_host"), QStringLiteral("http://h"));
    ExtraMap moved = std::move(items[5'000]->extra);
    const ExtraMap copied = items[kCount - 1]->extra;
    ContentItemPtr kept = items[kCount / 2 + 1];
    ContentItemPtr grown = items[10];

    ContentList dropLater(items.begin(), items.begin() + kCount / 2);
    items.clear();
    std::thread([&dropLater] { dropLater.clear(); }).join();

    EXPECT_EQ(kept->id, QString::number(kCount / 2 + 1));
    EXPECT_EQ(kept->extra.value(kOriginal), BoxValue(qint64(kCount / 2 + 1)));
    EXPECT_EQ(grown->extra.size(), 4);
    EXPECT_EQ(grown->extra.text(u"type"), QStringLiteral("live"));
    EXPECT_EQ(grown->extra.text(u"account_host"), QStringLiteral("http://h"));
    grown.reset();
    kept.reset();
    // The last things holding chunk memory.
    EXPECT_EQ(moved.size(), 2);
    EXPECT_EQ(moved.value(kOriginal), BoxValue(qint64(5'000)));
    EXPECT_EQ(copied.value(kOriginal), BoxValue(qint64(kCount - 1)));
    moved.insert(QStringLiteral("plot"), QStringLiteral("grows on the heap"));
    EXPECT_EQ(moved.size(), 3);
}

TEST(ItemArena, ItemsWithoutExtrasAndTheirCopiesAreOrdinaryItems)
{
    ContentItemPtr item;
    {
        ItemArena arena;
        item = arena.makeItem();
        EXPECT_EQ(item->schemaVersion, ContentItem::CurrentSchemaVersion);
        EXPECT_FALSE(item->flag);
        EXPECT_TRUE(item->extra.isEmpty());
        item->extra.insert(kType, QStringLiteral("movie"));
    }
    const ContentItemPtr copy = item->detachedCopy();
    item.reset();
    EXPECT_EQ(copy->type(), QStringLiteral("movie"));
    EXPECT_EQ(copy->extra, (ExtraMap{{kType, QStringLiteral("movie")}}));
}

} // namespace
