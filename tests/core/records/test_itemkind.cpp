/*
 * Checks how a content item's kind is derived from the type entry of its extra map, and how kinds
 * turn back into text. A missing or null entry means Live, while a value that is present but
 * unknown means Other. The helper that groups films with series is checked too.
 */
#include "core/records/contentitem.h"

#include <gtest/gtest.h>

using namespace kelm;

TEST(ItemKind, ReadsEveryStoredSpellingAndTreatsAbsentOrNullAsLive)
{
    struct Case {
        ExtraMap extra;
        ItemKind kind;
    };
    // Absent and unknown must stay apart: no entry gives Live, but the number 3, an empty text or
    // Movie with a capital gives Other.
    const Case cases[] = {
        {{}, ItemKind::Live},
        {{{QStringLiteral("type"), BoxValue()}}, ItemKind::Live},
        {{{QStringLiteral("type"), BoxValue(qint64(3))}}, ItemKind::Other},
        {{{QStringLiteral("type"), BoxValue(QStringLiteral("live"))}}, ItemKind::Live},
        {{{QStringLiteral("type"), BoxValue(QStringLiteral("movie"))}}, ItemKind::Film},
        {{{QStringLiteral("type"), BoxValue(QStringLiteral("vod"))}}, ItemKind::Film},
        {{{QStringLiteral("type"), BoxValue(QStringLiteral("series"))}}, ItemKind::Series},
        {{{QStringLiteral("type"), BoxValue(QStringLiteral("series_episode"))}}, ItemKind::Episode},
        {{{QStringLiteral("type"), BoxValue(QStringLiteral("replay"))}}, ItemKind::Replay},
        {{{QStringLiteral("type"), BoxValue(QStringLiteral("camera"))}}, ItemKind::Camera},
        {{{QStringLiteral("type"), BoxValue(QStringLiteral("channel"))}}, ItemKind::Channel},
        // Case matters, as everywhere the type is compared.
        {{{QStringLiteral("type"), BoxValue(QStringLiteral("Movie"))}}, ItemKind::Other},
        {{{QStringLiteral("type"), BoxValue(QString())}}, ItemKind::Other},
    };
    for (const Case &c : cases) {
        ContentItem item(QStringLiteral("id"), QStringLiteral("name"), std::nullopt, QStringLiteral("u"));
        item.extra = c.extra;
        EXPECT_EQ(item.kind(), c.kind) << item.extra.text(u"type").toStdString();
    }
}

// Holds from kind to text and back, not from text: movie and vod both read as Film, so one
// spelling is lost.
TEST(ItemKind, StoredTextReadsBackAsTheSameKind)
{
    for (ItemKind k : {ItemKind::Live, ItemKind::Film, ItemKind::Series, ItemKind::Episode, ItemKind::Replay,
                       ItemKind::Camera, ItemKind::Channel})
        EXPECT_EQ(itemKindFromText(itemKindText(k)), k);
    // Other covers many stored values, so it has no single text to write.
    EXPECT_TRUE(itemKindText(ItemKind::Other).isEmpty());
    EXPECT_TRUE(isFilmLike(ItemKind::Film));
    EXPECT_TRUE(isFilmLike(ItemKind::Series));
    EXPECT_FALSE(isFilmLike(ItemKind::Episode));
}
