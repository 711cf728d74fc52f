// The stored multi-view layout ("multiview_slots"): what is kept of each slot, and how
// entries that cannot be read are left out without losing the others.

#include "features/multiview/multiviewlayout.h"

#include <gtest/gtest.h>

using namespace kelm;

namespace {

// The tests dereference the result without checking it, so a key asked for here has to exist in
// the entry even when its value is null.
const BoxValue *field(const BoxValue &entry, const char *key)
{
    return entry.find(QString::fromLatin1(key));
}

// Fields are appended in the order written and nothing is merged, so a case can leave out a key or
// give it a value of the wrong kind exactly as a damaged store would hold it.
BoxValue::Map slotMap(std::initializer_list<std::pair<const char *, BoxValue>> fields)
{
    BoxValue::Map map;
    for (const auto &[key, value] : fields)
        map.emplace_back(QString::fromLatin1(key), value);
    return map;
}

TEST(MultiViewLayout, KeepsWhatASlotNeedsAndDropsTheRestOfTheItem)
{
    MultiViewLayout layout;
    // Only type and is_local may survive from these extras. The password and original_id are here
    // so that the exact key list below fails if either is ever written.
    ExtraMap film{{QStringLiteral("type"), QStringLiteral("movie")}, {QStringLiteral("is_local"), true},
                  {QStringLiteral("account_pass"), QStringLiteral("secret")}, {QStringLiteral("original_id"), 7}};
    layout[1].item = makeContentItem(QStringLiteral("f1"), QStringLiteral("Film"), QStringLiteral("Films"),
                                     QStringLiteral("/media/film.mkv"), QStringLiteral("http://img/f.png"),
                                     QStringLiteral("epg.f1"), film);
    layout[1].audioDevice = QStringLiteral("pulse/headset");
    // A fractional volume shows that neither direction rounds: 47.6 has to come back as 47.6, not
    // 48.
    layout[1].volume = 47.6;
    layout[1].profileId = QStringLiteral("p1");
    layout[1].groupContext = QStringLiteral("Films");
    // This item has no group and no extras, which exercises the encoder's substitutes. Slots 0 and
    // 2 stay untouched, so there is a gap before each filled slot.
    layout[3].item = makeContentItem(QStringLiteral("c1"), QStringLiteral("Info"), std::nullopt,
                                     QStringLiteral("http://s/live/1.ts"));

    const BoxValue::List stored = encodeMultiViewLayout(layout);
    // The position in the list is the slot number, so empty slots are written as null instead of
    // being left out. Without them slot 3 would be read back as slot 1.
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_TRUE(stored[0].isNull());
    EXPECT_TRUE(stored[2].isNull());
    QStringList keys;
    for (const auto &[key, value] : *stored[1].as<BoxValue::Map>())
        keys << key.toText();
    EXPECT_EQ(keys, (QStringList{"id", "name", "url", "group", "logo", "type", "is_local", "audioDevice", "volume",
                                 "profileId", "groupContext"}))
        << "these keys in this order, nothing of the account";
    // A missing type is written as live, while a missing is_local or group keeps its key with a
    // null value.
    EXPECT_EQ(field(stored[3], "type")->toText(), QStringLiteral("live")) << "an item without a type";
    EXPECT_TRUE(field(stored[3], "is_local")->isNull());
    EXPECT_TRUE(field(stored[3], "group")->isNull());

    const DecodedMultiViewLayout back = decodeMultiViewLayout(stored);
    // The nulls stored for slots 0 and 2 count as empty slots, not as entries that could not be
    // read.
    EXPECT_TRUE(back.skippedSlots.isEmpty());
    EXPECT_FALSE(back.layout[0].item);
    const StoredSlot &slot = back.layout[1];
    ASSERT_TRUE(slot.item);
    EXPECT_EQ(slot.item->id, QStringLiteral("f1"));
    EXPECT_EQ(slot.item->url, QStringLiteral("/media/film.mkv"));
    EXPECT_EQ(slot.item->logo, QStringLiteral("http://img/f.png"));
    // The film had an EPG id before encoding, so its absence shows that the id is not stored.
    EXPECT_FALSE(slot.item->epgId);
    EXPECT_EQ(slot.item->extra.size(), 2) << "type and is_local only";
    EXPECT_TRUE(slot.item->extra.isTrue(u"is_local"));
    EXPECT_EQ(slot.volume, 47.6) << "not rounded";
    EXPECT_EQ(slot.audioDevice, QStringLiteral("pulse/headset"));
    EXPECT_EQ(slot.groupContext, QStringLiteral("Films"));
    EXPECT_EQ(back.layout[3].item->group, std::nullopt);
}

TEST(MultiViewLayout, AShortListFillsTheFirstSlotsWithTheReadersDefaults)
{
    // Two entries for four slots. The first has just an id, a url and a false is_local, so its
    // other values must come from the decoder.
    const BoxValue::List stored{
        slotMap({{"id", "a"}, {"url", "http://s/a"}, {"is_local", false}}),
        slotMap({{"id", "b"}, {"url", "http://s/b"}, {"name", "B"}, {"type", "live"}, {"volume", 30}}),
    };
    const DecodedMultiViewLayout decoded = decodeMultiViewLayout(stored);
    ASSERT_TRUE(decoded.layout[0].item && decoded.layout[1].item);
    EXPECT_EQ(decoded.layout[0].item->name, QStringLiteral("Channel"));
    // The decoder's fallback type is channel, which differs from the live that the encoder writes
    // for an item without a type.
    EXPECT_EQ(decoded.layout[0].item->extra.text(u"type"), QStringLiteral("channel"));
    // A false is_local is dropped rather than kept as false, so code reading the extras sees it
    // the same way as a missing one.
    EXPECT_FALSE(decoded.layout[0].item->extra.contains(u"is_local"));
    EXPECT_EQ(decoded.layout[0].volume, 100);
    EXPECT_EQ(decoded.layout[1].volume, 30) << "an integer volume";
    for (int j : {2, 3}) {
        EXPECT_FALSE(decoded.layout[j].item);
        EXPECT_EQ(decoded.layout[j].volume, 100);
    }
    // Having no stored list at all is valid input and gives empty slots.
    EXPECT_FALSE(decodeMultiViewLayout(std::nullopt).layout[0].item);
}

TEST(MultiViewLayout, AnUnreadableEntryIsLeftEmptyAndTheOthersAreStillRead)
{
    // An id and a url are enough for an entry to be read, so each bad case below fails because of
    // the one thing its label names.
    const BoxValue good = slotMap({{"id", "ok"}, {"url", "http://s/ok"}});
    struct Case {
        const char *what;
        BoxValue bad;
    };
    const Case cases[] = {
        {"not a map", BoxValue(QStringLiteral("slot"))},
        {"no url", slotMap({{"id", "x"}, {"name", "X"}})},
        {"an id that is a number", slotMap({{"id", 12}, {"url", "http://s/x"}})},
        {"a volume that is a text", slotMap({{"id", "x"}, {"url", "http://s/x"}, {"volume", "loud"}})},
        {"a name that is a number", slotMap({{"id", "x"}, {"url", "http://s/x"}, {"name", 3}})},
        {"an is_local that is a text", slotMap({{"id", "x"}, {"url", "http://s/x"}, {"is_local", "yes"}})},
    };
    for (const Case &c : cases) {
        // The list has five entries for four slots. The surplus one at index 4 must be ignored
        // without being reported, which is why the expected skipped list holds 1 alone.
        const BoxValue::List stored{good, c.bad, good, good, good};
        const DecodedMultiViewLayout decoded = decodeMultiViewLayout(stored);
        EXPECT_EQ(decoded.skippedSlots, QList<int>{1}) << c.what;
        EXPECT_FALSE(decoded.layout[1].item) << c.what;
        for (int j : {0, 2, 3})
            EXPECT_TRUE(decoded.layout[j].item) << c.what << ": slot " << j << " is read all the same";
    }
}

} // namespace
