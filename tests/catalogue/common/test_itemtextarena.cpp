#include "catalogue/common/itemtextarena.h"

#include "support/qtprinters.h"

#include <QStringDecoder>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace kelm;

namespace {

QString decodedByQt(const QByteArray &utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

QString added(ItemTextArena &texts, const QByteArray &utf8)
{
    texts.reserve(utf8.size() + 1);
    return texts.addUtf8(utf8);
}

// The arena decodes valid UTF-8 itself, sixteen and eight bytes at a time where it can:
// every length around those widths, with characters of every width at every place.
TEST(ItemTextArena, DecodesValidUtf8LikeQt)
{
    const std::vector<QByteArray> pieces = {"a", "Z", "/", "\xC3\xA9", "\xD8\xA7", "\xE4\xB8\xAD", "\xEF\xBB\xBF",
                                            "\xE2\x80\x83", "\xF0\x9F\x93\xBA", "\xF4\x8F\xBF\xBF", "\x7F", "0"};
    std::mt19937 random(11);
    ItemTextArena texts;
    std::vector<std::pair<QByteArray, QString>> kept;
    for (int round = 0; round < 4000; ++round) {
        const int length = int(random() % 48);
        QByteArray utf8;
        const bool ascii = random() % 3 == 0;
        for (int i = 0; i < length; ++i)
            utf8 += ascii || random() % 4 ? pieces[random() % 3] : pieces[random() % pieces.size()];
        const QString text = added(texts, utf8);
        ASSERT_EQ(text, decodedByQt(utf8)) << utf8.toHex().toStdString();
        kept.emplace_back(utf8, text);
    }
    // Later slices never write over earlier ones.
    for (const auto &[utf8, text] : kept)
        ASSERT_EQ(text, decodedByQt(utf8)) << utf8.toHex().toStdString();
}

TEST(ItemTextArena, SlicesAreZeroTerminatedAndIndependent)
{
    QString first, second;
    {
        ItemTextArena texts;
        first = added(texts, "http://example.com/live/1.ts");
        second = added(texts, "Télé");
    }
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t *>(first.utf16())),
              QStringLiteral("http://example.com/live/1.ts"));
    second.append(QStringLiteral(" Québec"));
    EXPECT_EQ(second, QStringLiteral("Télé Québec"));
    EXPECT_EQ(first, QStringLiteral("http://example.com/live/1.ts"));
}

// The arena builds QStrings straight on Qt's array data: one block (a QArrayData header
// and its UTF-16 units) shared by many strings, each pointing into the middle of it, with
// the block's reference count set by the arena. That relies on how this Qt version lays
// out and counts its string data, which Qt does not promise to keep. When this test fails
// after a Qt upgrade, check ItemTextArena against the new QArrayData/QArrayDataPointer
// (allocation, ref_, deallocation, strings that start inside a block), then update the
// version below.
TEST(ItemTextArena, QtStringDataStillWorksTheWayTheArenaUsesIt)
{
    EXPECT_EQ(QT_VERSION_MAJOR, 6);
    EXPECT_EQ(QT_VERSION_MINOR, 4) << "built against another Qt: re-check ItemTextArena";
    EXPECT_STREQ(qVersion(), QT_VERSION_STR) << "running on another Qt: re-check ItemTextArena";

    std::vector<QString> slices;
    {
        ItemTextArena texts;
        for (int i = 0; i < 5; ++i)
            slices.push_back(added(texts, "slice " + QByteArray::number(i)));
    }
    // One block, one header, a count of exactly the slices still alive.
    QArrayData *header = slices.front().data_ptr().d_ptr();
    ASSERT_NE(header, nullptr);
    for (QString &s : slices) {
        EXPECT_EQ(s.data_ptr().d_ptr(), header);
        EXPECT_FALSE(s.isDetached());
        EXPECT_GT(s.data_ptr().data(), reinterpret_cast<const char16_t *>(header));
    }
    EXPECT_EQ(header->ref_.loadRelaxed(), 5);
    EXPECT_GE(header->constAllocatedCapacity(), 5 * 8);

    slices.erase(slices.begin(), slices.begin() + 4);
    EXPECT_EQ(header->ref_.loadRelaxed(), 1);
    EXPECT_TRUE(slices.front().isDetached());
    // The last owner may write in place; its text stays its own.
    slices.front().append(u'!');
    EXPECT_EQ(slices.front(), QStringLiteral("slice 4!"));
}

} // namespace
