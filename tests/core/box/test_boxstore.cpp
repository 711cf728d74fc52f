// The store against real files: frames on disk, repair, compaction, keys, names and records.
#include "boxtesthelpers.h"

#include "core/box/boxrecord.h"
#include "core/box/crc32.h"
#include "core/box/storedrecord.h"
#include "core/records/contentitem.h"
#include "core/records/recordadapters.h"

#include "support/waitfor.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <functional>

#include <sys/stat.h>

using namespace kelm;
using namespace kelm::test;

namespace {

// A frame built by hand from its parts, as the format lays it out.
QByteArray frame(const QByteArray &keyAndValue)
{
    QByteArray f(4, '\0');
    // The length counts the whole frame: its own 4 bytes, key and value, and the 4 checksum bytes.
    // With 12 bytes of key and value that is 12 + 8 = 20.
    qToLittleEndian(quint32(keyAndValue.size() + 8), f.data());
    f += keyAndValue;
    char crc[4];
    // The checksum is taken before it is appended, over the length field as well as key and value,
    // so a damaged length is caught too.
    qToLittleEndian(crc32(f.constData(), f.size()), crc);
    return f + QByteArray(crc, 4);
}

Result<Box *> resultOf(QFuture<Result<Box *>> future)
{
    EXPECT_TRUE(waitFor([&] { return future.isFinished(); }));
    // Asking an unfinished future for its result would block, so a background open that hangs
    // becomes an error the test can report.
    return future.isFinished() ? future.result() : Result<Box *>(makeError(QStringLiteral("never finished")));
}

std::vector<std::pair<QString, BoxValue>> textEntries(const Box &box)
{
    std::vector<std::pair<QString, BoxValue>> out;
    // Integer keys turn into their digits, so an integer 5 and a text "5" would look the same
    // here. The caller uses no text keys made of digits.
    for (auto &[k, v] : box.toMap().value())
        out.emplace_back(k.isInt() ? QString::number(k.toInt()) : k.toText(), v);
    return out;
}

} // namespace

using BoxStoreTest = BoxStoreFixture;

TEST_F(BoxStoreTest, IntegerUnderTextKeyIsOneExactFrame)
{
    Box *box = open("settingsBox");
    ASSERT_TRUE(box);
    ASSERT_TRUE(box->put("k", 3).result().ok());
    box->waitForWrites();
    // The number takes 8 bytes as a little-endian double even though an integer was put. Both
    // sides are turned into spaced hex so that a mismatch shows which byte differs.
    EXPECT_EQ(fileOf("settingsBox").toHex(' '), frame(hex("01 01 6B  01 0000000000000840")).toHex(' '));
    EXPECT_EQ(hex("14000000"), fileOf("settingsBox").left(4)); // length 20, the checksum included
}

TEST_F(BoxStoreTest, ReadsSeeAPutAtOnceInKeyOrder)
{
    Box *box = open("b");
    // Not awaited: the index already has them.
    (void)box->put("b", 1);
    (void)box->put(10, 2);
    (void)box->put("B", 3);
    (void)box->put(2, 4);
    (void)box->put(QStringLiteral("é"), 5);
    (void)box->put("a", 6);
    EXPECT_EQ(box->get("b").value().toInt(), 1);
    // The second argument comes back when the key is absent; without one, a missing key could not
    // be told from a stored null.
    EXPECT_EQ(box->get("missing", 42).value().toInt(), 42);
    std::vector<QString> keys;
    for (const BoxKey &k : box->keys().value())
        keys.push_back(k.isInt() ? QString::number(k.toInt()) : k.toText());
    // Integers ascending first, then texts by UTF-16 code units (upper case before lower).
    EXPECT_EQ(keys, (std::vector<QString>{"2", "10", "B", "a", "b", QStringLiteral("é")}));
    // getAt counts positions in key order, not keys: position 0 is key 2, which was put fourth and
    // holds 4. Six entries end at position 5, so position 6 gives null.
    EXPECT_EQ(box->getAt(0).value().toInt(), 4);
    EXPECT_TRUE(box->getAt(6).value().isNull());
    EXPECT_EQ(box->length().value(), 6);

    box->waitForWrites();
    restart();
    box = open("b");
    // Key order is not the order of the frames in the file, so the reopen has to sort the index
    // again to find these.
    EXPECT_EQ(box->length().value(), 6);
    EXPECT_EQ(box->get(10).value().toInt(), 2);
    EXPECT_EQ(box->get(QStringLiteral("é")).value().toInt(), 5);
}

TEST_F(BoxStoreTest, StrayBytesAfterThreeFramesAreCutOff)
{
    // The file is written before the store has opened anything, so the folder has to be made here.
    QDir().mkpath(m_folder);
    const QByteArray frames = frame(hex("01 01 61  01 000000000000F03F")) + frame(hex("01 01 62  03 01"))
        + frame(hex("00 07000000  04 02000000 6869"));
    // Three bytes are too few even for a frame's length field, so the reader must notice the end
    // of the file before it takes a length from them.
    writeFileBytes(boxPath("repair"), frames + hex("AB CD EF"));

    LogCapture log;
    Box *box = open("repair");
    ASSERT_TRUE(box);
    EXPECT_TRUE(log.contains("Recovering corrupted box."));
    EXPECT_EQ(box->get("a").value().toInt(), 1);
    EXPECT_EQ(box->get("b").value().toBool(), true);
    EXPECT_EQ(box->get(7).value().toText(), QStringLiteral("hi"));
    EXPECT_EQ(fileOf("repair"), frames);

    // New frames go where the good ones end, not after the garbage.
    ASSERT_TRUE(box->put("c", 2).result().ok());
    // "c" was appended after the repair. With the garbage still in front of it, this reopen would
    // cut it off and find three entries instead of four.
    restart();
    box = open("repair");
    EXPECT_EQ(box->length().value(), 4);
    // The counter is not stored by itself: the highest integer key read from the frames sets it,
    // here the 7 of the third frame.
    EXPECT_EQ(box->autoIncrement(), 7);
}

TEST_F(BoxStoreTest, ADamagedChecksumDropsThatFrameAndEverythingAfter)
{
    QDir().mkpath(m_folder);
    const QByteArray first = frame(hex("01 01 61  01 000000000000F03F"));
    QByteArray second = frame(hex("01 01 62  01 0000000000000040"));
    const QByteArray third = frame(hex("01 01 63  01 0000000000000840"));
    // Flips one bit in the last of the 4 checksum bytes. Key and value are intact, but the frame
    // can no longer be shown to be so.
    second[second.size() - 1] = char(second[second.size() - 1] ^ 0x01);
    writeFileBytes(boxPath("crc"), first + second + third);

    Box *box = open("crc");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->length().value(), 1);
    EXPECT_EQ(box->get("a").value().toInt(), 1);
    // The frame of "c" is undamaged and still goes, because reading stops at the first bad frame.
    EXPECT_FALSE(box->containsKey("c").value());
    EXPECT_EQ(fileOf("crc"), first);
}

// The frames after a damaged one may well be intact: what the repair cuts off is kept beside
// the box, byte for byte and owner-only, and the log says where.
TEST_F(BoxStoreTest, ARepairKeepsTheBytesItCutsOffInAFileBesideTheBox)
{
    QDir().mkpath(m_folder);
    QByteArray frames[5];
    // Five frames of 20 bytes under the keys "a" to "e", alike but for the key and the checksum.
    for (int i = 0; i < 5; ++i)
        frames[i] = frame(hex("01 01") + QByteArray(1, char('a' + i)) + hex("01") + QByteArray(7, '\0') + hex("40"));
    QByteArray damaged = frames[2];
    damaged[6] = char(damaged[6] ^ 0x10); // inside the value: the checksum no longer matches
    const QByteArray before = frames[0] + frames[1];
    // What the repair should set aside: the damaged frame and the two good ones behind it, 60
    // bytes in all.
    const QByteArray after = damaged + frames[3] + frames[4];
    writeFileBytes(boxPath("middle"), before + after);

    // Both ways of opening must repair alike. The second round first puts the damaged file back
    // and deletes the copy kept by the first, so that exactly one kept file is expected each time.
    for (const bool inBackground : {false, true}) {
        SCOPED_TRACE(inBackground ? "opened in the background" : "opened at once");
        if (inBackground) {
            writeFileBytes(boxPath("middle"), before + after);
            for (const QString &kept : QDir(m_folder).entryList({QStringLiteral("middle.kbox.damaged-*")}))
                QFile::remove(m_folder + QLatin1Char('/') + kept);
        }
        LogCapture log;
        // The background open is waited for inside resultOf, so both branches give a finished
        // result and share the checks below.
        Result<Box *> box = inBackground ? resultOf(m_store->openInBackground("middle")) : m_store->open("middle");
        ASSERT_TRUE(box.ok()) << box.errorMessage().toStdString();
        EXPECT_EQ((*box)->length().value(), 2);
        EXPECT_TRUE((*box)->containsKey("b").value());
        EXPECT_EQ(fileOf("middle"), before);

        const QStringList kept = QDir(m_folder).entryList({QStringLiteral("middle.kbox.damaged-*")}, QDir::Files);
        ASSERT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
        const QString keptPath = m_folder + QLatin1Char('/') + kept.first();
        EXPECT_EQ(readFileBytes(keptPath), after);
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(keptPath).constData(), &st), 0);
        // The mask leaves the permission bits alone. The cut-off bytes are box contents, so they
        // get the same owner-only mode as the box.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // Where the damage starts, how far the cut went, and where the bytes went.
        const QString offsets = QStringLiteral("%1 à %2").arg(before.size()).arg(before.size() + after.size());
        // With two frames before the damage and three cut off, the log has to say "40 à 100".
        EXPECT_TRUE(log.contains(offsets)) << log.lines().join('\n').toStdString();
        EXPECT_TRUE(log.contains(kept.first())) << log.lines().join('\n').toStdString();

        // The repaired file opens clean: nothing more is cut or kept.
        ASSERT_TRUE((*box)->close().ok());
        LogCapture second;
        ASSERT_TRUE(open("middle"));
        EXPECT_FALSE(second.contains("Recovering corrupted box."));
        EXPECT_EQ(QDir(m_folder).entryList({QStringLiteral("middle.kbox.damaged-*")}, QDir::Files).size(), 1);
        // The box is closed at the end of the round because the next one overwrites its file from
        // outside.
        ASSERT_TRUE(m_store->box("middle").value()->close().ok());
    }
}

// A catalogue-sized box is decoded in ranges on several threads: whatever range a bad frame
// falls in, the first bad frame in file order decides, as if the file were read frame by frame.
TEST_F(BoxStoreTest, InALargeBoxTheFirstBadFrameInFileOrderDecides)
{
    constexpr int Count = 40000;
    Box *source = open("large");
    std::vector<BoxValue> texts;
    // Each text carries its own number, so any entry read back can be checked against its key.
    for (int i = 0; i < Count; ++i)
        texts.emplace_back(QStringLiteral("valeur %1").arg(i));
    ASSERT_TRUE(source->addAll(std::move(texts)).second.result().ok());
    ASSERT_TRUE(source->close().ok());
    const QByteArray whole = fileOf("large");
    std::vector<qsizetype> starts;
    // The length field counts the whole frame, itself included, so adding it to a frame's start
    // gives the start of the next one.
    for (qsizetype pos = 0; pos < whole.size(); pos += qFromLittleEndian<quint32>(whole.constData() + pos))
        starts.push_back(pos);
    ASSERT_EQ(starts.size(), size_t(Count));

    // A frame whose checksum is wrong: bytes flipped in its last byte.
    const auto damaged = [&](QByteArray bytes, int frameIndex) {
        // A frame ends where the next begins, and the last one ends with the file.
        const qsizetype end = frameIndex + 1 < Count ? starts[frameIndex + 1] : whole.size();
        bytes[end - 1] = char(bytes[end - 1] ^ 0x01);
        return bytes;
    };
    // A frame that passes its checksum but holds an unknown type: its value's type byte changed.
    const auto undecodable = [&](QByteArray bytes, int frameIndex) {
        const qsizetype start = starts[frameIndex];
        const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + start);
        // The value's type byte comes right after the integer key, 9 bytes into the frame.
        const qsizetype typeAt = start + 4 + 1 + 4; // length, int key (type byte + u32)
        bytes[typeAt] = char(0x0D);
        char crc[4];
        // The checksum is worked out again over everything but its own 4 bytes. Without this the
        // frame would count as damaged and be cut off, and the type would not come into question.
        qToLittleEndian(crc32(bytes.constData() + start, length - 4), crc);
        bytes.replace(start + length - 4, 4, QByteArray(crc, 4));
        return bytes;
    };

    struct Case {
        const char *name;
        std::function<QByteArray()> bytes;
        // For a damaged frame this is its index: frames 0 to 10 stay when frame 11 is bad.
        int kept; // -1: the open fails
    };
    // The last two cases put both kinds of fault into one file in either order. They lie nearly
    // the whole file apart, so ranges decoded side by side can each meet a fault, and the earlier
    // one must decide.
    const Case cases[] = {
        {"damaged near the end", [&] { return damaged(whole, Count - 3); }, Count - 3},
        {"damaged in the middle", [&] { return damaged(whole, Count / 2 + 7); }, Count / 2 + 7},
        {"undecodable near the end", [&] { return undecodable(whole, Count - 3); }, -1},
        {"damaged before an undecodable one", [&] { return undecodable(damaged(whole, 11), Count - 5); }, 11},
        {"undecodable before a damaged one", [&] { return damaged(undecodable(whole, 12), Count - 5); }, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = c.bytes();
        writeFileBytes(boxPath("large"), bytes);
        Result<Box *> box = m_store->open("large");
        if (c.kept < 0) {
            ASSERT_FALSE(box.ok());
            EXPECT_TRUE(box.errorMessage().contains("unknown typeId: 13")) << box.errorMessage().toStdString();
            // A frame that passes its checksum but cannot be decoded is no damage; an adapter may
            // just not be registered. Cutting it off would destroy readable data, so the open
            // fails and leaves the file alone.
            EXPECT_EQ(readFileBytes(boxPath("large")), bytes); // nothing repaired away
            continue;
        }
        ASSERT_TRUE(box.ok()) << box.errorMessage().toStdString();
        EXPECT_EQ((*box)->length().value(), c.kept);
        // Keys count from 0: the last frame kept holds key kept - 1.
        EXPECT_EQ((*box)->get(BoxKey(qint64(c.kept - 1))).value().toText(), QStringLiteral("valeur %1").arg(c.kept - 1));
        EXPECT_FALSE((*box)->containsKey(BoxKey(qint64(c.kept))).value());
        ASSERT_TRUE((*box)->close().ok());
        // The file ends where the first bad frame began, so the next append continues directly
        // after the last good one.
        EXPECT_EQ(QFileInfo(boxPath("large")).size(), starts[c.kept]);
    }
}

TEST_F(BoxStoreTest, TornFileAtEveryByteKeepsEveryCompleteFrameBeforeTheTear)
{
    ASSERT_TRUE(registerRecordAdapters(*m_store).ok());
    Box *box = open("source");
    // Both lists start with the empty file: ends[i] is the file size after i writes and states[i]
    // the contents at that point, so the same index fits both.
    std::vector<qint64> ends{0};
    std::vector<std::vector<std::pair<QString, BoxValue>>> states{{}};
    auto step = [&](BoxWrite w) {
        ASSERT_TRUE(w.result().ok());
        // The size is measured after the queue has drained, so that it includes this step's frame.
        box->waitForWrites();
        ends.push_back(QFileInfo(boxPath("source")).size());
        states.push_back(textEntries(*box));
    };
    step(box->put("name", "Arte"));
    step(box->put(0, BoxValue::Map{{BoxValue("a"), BoxValue(BoxValue::List{1, BoxValue(), "x"})}}));
    step(box->put("name", QStringLiteral("Arte HD é")));
    // A delete in the middle means a longer file does not simply hold more entries: a tear after
    // this frame must show key 0 gone.
    step(box->remove(0));
    step(box->put(5, makeContentItem("p_1", "Canal", std::nullopt, "http://h/1.ts")));
    ASSERT_TRUE(box->close().ok());
    const QByteArray whole = fileOf("source");
    ASSERT_EQ(whole.size(), ends.back());

    // Runs from the empty file up to and including the whole one, so tears on a frame's edge are
    // covered as well as those inside a frame.
    for (qsizetype cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        writeFileBytes(boxPath("torn"), whole.left(cut));
        Result<Box *> torn = m_store->open("torn");
        ASSERT_TRUE(torn.ok()) << torn.errorMessage().toStdString();
        size_t complete = 0;
        // Counts the writes that fit entirely before the cut. The first frame takes 4 + 6 + 9 + 4
        // = 23 bytes, so a cut at 22 keeps none and a cut at 23 keeps one.
        while (complete + 1 < ends.size() && ends[complete + 1] <= cut)
            ++complete;
        const auto got = textEntries(**torn);
        ASSERT_EQ(got.size(), states[complete].size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, states[complete][i].first);
            // Records are checked by their key alone, since reading makes new instances; other
            // values are compared in full.
            if (!got[i].second.isRecord())
                EXPECT_TRUE(got[i].second == states[complete][i].second);
        }
        EXPECT_EQ(QFileInfo(boxPath("torn")).size(), ends[complete]);
        // The name is used again for the next cut, so the box has to be closed and its files
        // removed first.
        ASSERT_TRUE(m_store->deleteFromDisk("torn").ok());
    }
}

TEST_F(BoxStoreTest, OverwriteThenDeleteLeavesThreeFramesAndTwoObsoleteAfterReopen)
{
    Box *box = open("counter");
    (void)box->put("a", 1);
    (void)box->put("a", 2);
    ASSERT_TRUE(box->remove("a").result().ok());
    EXPECT_EQ(box->length().value(), 0);
    box->waitForWrites();
    const QByteArray a1 = frame(hex("01 01 61  01 000000000000F03F"));
    const QByteArray a2 = frame(hex("01 01 61  01 0000000000000040"));
    // A delete is a frame with a key and no value, 4 + 3 + 4 = 11 bytes here.
    const QByteArray del = frame(hex("01 01 61"));
    EXPECT_EQ(fileOf("counter"), a1 + a2 + del);

    // Deleting an absent key writes nothing.
    ASSERT_TRUE(box->remove("a").result().ok());
    box->waitForWrites();
    EXPECT_EQ(fileOf("counter").size(), (a1 + a2 + del).size());

    restart();
    box = open("counter");
    EXPECT_EQ(box->length().value(), 0);
    // Replaying the file gives the count back: the second put makes the first frame obsolete and
    // the delete makes the second one so.
    EXPECT_EQ(box->obsoleteFrameCount(), 2);
}

TEST_F(BoxStoreTest, SixtyFirstOverwriteCompactsAndTheSixtiethDoesNot)
{
    Box *box = open("compact");
    (void)box->put("k", 0);
    // The put of 0 before the loop is the first write, so these are exactly 60 overwrites and
    // leave 61 frames in the file.
    for (int i = 1; i <= 60; ++i)
        (void)box->put("k", i);
    box->waitForWrites();
    EXPECT_EQ(box->obsoleteFrameCount(), 60);
    // No frame has been dropped yet: 61 frames of 20 bytes, 1220 in all.
    EXPECT_EQ(fileOf("compact").size(), 61 * 20);

    ASSERT_TRUE(box->put("k", 61).result().ok());
    box->waitForWrites();
    EXPECT_EQ(box->obsoleteFrameCount(), 0);
    // Comparing all the bytes shows that just the newest frame was kept, and that it was copied
    // unchanged.
    EXPECT_EQ(fileOf("compact"), frame(hex("01 01 6B 01") + QByteArray::fromHex("0000000000804E40"))); // 61.0
    EXPECT_FALSE(QFileInfo::exists(m_folder + "/compact.kboxc"));

    // Appends after a compaction land at the new end.
    ASSERT_TRUE(box->put("z", 1).result().ok());
    restart();
    box = open("compact");
    EXPECT_EQ(box->get("k").value().toInt(), 61);
    EXPECT_EQ(box->get("z").value().toInt(), 1);
    EXPECT_EQ(box->obsoleteFrameCount(), 0);
}

TEST_F(BoxStoreTest, CompactionAlsoNeedsObsoleteFramesAboveFifteenPercentOfLiveOnes)
{
    Box *box = open("ratio");
    std::vector<std::pair<BoxKey, BoxValue>> live;
    for (int i = 0; i < 500; ++i)
        live.emplace_back(BoxKey(i), BoxValue(i));
    (void)box->putAll(live);
    // 75 obsolete frames for 500 live keys: 0.15, not above it.
    for (int i = 0; i < 75; ++i)
        (void)box->put(i, -i);
    box->waitForWrites();
    // 75 is past the count of 60 that matters in a small box, but 75 / 500 is exactly 0.15, so the
    // share of obsolete frames alone holds the compaction back.
    EXPECT_EQ(box->obsoleteFrameCount(), 75);
    // One more makes 76 / 500 = 0.152, and the compaction runs.
    ASSERT_TRUE(box->put(75, -75).result().ok());
    box->waitForWrites();
    EXPECT_EQ(box->obsoleteFrameCount(), 0);
    restart();
    box = open("ratio");
    EXPECT_EQ(box->length().value(), 500);
    EXPECT_EQ(box->get(75).value().toInt(), -75);
    // Key 76 was written once, by the putAll, while key 75 was overwritten last. Both must come
    // out of the compaction with their newest value.
    EXPECT_EQ(box->get(76).value().toInt(), 76);
}

TEST_F(BoxStoreTest, CompactionKeepsLiveFramesInWriteOrderByteForByte)
{
    Box *box = open("order");
    // Enough churn on "x" to pass both thresholds while "b" and 7 stay live.
    (void)box->put("b", QString(70000, QLatin1Char('b'))); // larger than one copy buffer
    (void)box->put(7, 7);
    // 62 puts leave 61 obsolete frames of "x", past the count, and with three live keys far past
    // the share.
    for (int i = 0; i < 62; ++i)
        (void)box->put("x", i);
    box->waitForWrites();
    // "b" comes before 7 although integers sort first in the index: the copy follows the file and
    // not the key order. The text's length of 70000 is hex 11170, stored lowest byte first.
    const QByteArray expected = frame(hex("01 01 62 04 70110100") + QByteArray(70000, 'b'))
        + frame(hex("00 07000000 01 0000000000001C40"))
        + frame(hex("01 01 78 01") + QByteArray::fromHex("0000000000804E40")); // 61.0
    EXPECT_EQ(box->obsoleteFrameCount(), 0);
    EXPECT_EQ(fileOf("order").toHex(), expected.toHex());
}

TEST_F(BoxStoreTest, AddCountsFromZeroAndAgainAfterClear)
{
    Box *box = open("channelsBox");
    auto [first, w1] = box->add("a");
    EXPECT_EQ(first, 0);
    auto [more, w2] = box->addAll({BoxValue("b"), BoxValue("c")});
    // addAll goes on from the key the single add used and gives its values consecutive keys.
    EXPECT_EQ(more, (std::vector<qint64>{1, 2}));
    (void)box->put(10, "d");
    // A put under an explicit integer key moves the counter as well: after 10 the next added key
    // is 11, not 3.
    EXPECT_EQ(box->add("e").first, 11);

    QFuture<Result<int>> cleared = box->clear();
    // Memory is empty as soon as the clear is called; its future stands for the file.
    EXPECT_EQ(box->length().value(), 0);
    ASSERT_TRUE(cleared.result().ok());
    // The clear reports how many entries it removed: 0, 1, 2, 10 and 11.
    EXPECT_EQ(*cleared.result(), 5);
    box->waitForWrites();
    EXPECT_EQ(fileOf("channelsBox").size(), 0);
    EXPECT_EQ(box->obsoleteFrameCount(), 0);
    EXPECT_EQ(box->add("f").first, 0);
}

TEST_F(BoxStoreTest, NamesAreCaseInsensitiveEverywhere)
{
    Box *box = open("channelsBox");
    EXPECT_EQ(box->name(), QStringLiteral("channelsbox"));
    ASSERT_TRUE(box->put("k", 1).result().ok());
    // The same pointer and not an equal box: a second Box on one file would have its own index and
    // its own idea of where the file ends.
    EXPECT_EQ(m_store->open("CHANNELSBOX").value(), box);
    EXPECT_EQ(m_store->box("ChannelsBox").value(), box);
    EXPECT_TRUE(m_store->isOpen("channelsbox"));
    EXPECT_TRUE(QFileInfo::exists(m_folder + "/channelsbox.kbox"));
    EXPECT_TRUE(QFileInfo::exists(m_folder + "/channelsbox.lock"));

    restart();
    // Asked before anything is opened in this session, so the answer has to come from the files.
    EXPECT_TRUE(m_store->exists("CHANNELSBOX"));
    box = open("channelsbox");
    EXPECT_EQ(box->get("k").value().toInt(), 1);
    ASSERT_TRUE(m_store->deleteFromDisk("ChannelsBox").ok());
    EXPECT_FALSE(m_store->exists("channelsBox"));
    // Deleting the files closes the box first. The pointer held here may still be asked whether it
    // is open.
    EXPECT_FALSE(box->isOpen());
}

TEST_F(BoxStoreTest, LeftoverCompactionFilesAreResolvedAtOpen)
{
    QDir().mkpath(m_folder);
    const QByteArray good = frame(hex("01 01 61  01 000000000000F03F"));
    const QByteArray other = frame(hex("01 01 61  01 0000000000000040"));

    // Box file present: the compaction file is an interrupted leftover.
    writeFileBytes(m_folder + "/left.kbox", good);
    writeFileBytes(m_folder + "/left.kboxc", other);
    Box *box = open("left");
    // The two files hold different values for the same key, 1 and 2, so the value read tells which
    // of them was used.
    EXPECT_EQ(box->get("a").value().toInt(), 1);
    EXPECT_FALSE(QFileInfo::exists(m_folder + "/left.kboxc"));

    // No box file: the compaction had finished copying and becomes the box file.
    writeFileBytes(m_folder + "/restored.kboxc", other);
    LogCapture log;
    box = open("restored");
    EXPECT_TRUE(log.contains("Restoring compacted file."));
    EXPECT_EQ(box->get("a").value().toInt(), 2);
    EXPECT_FALSE(QFileInfo::exists(m_folder + "/restored.kboxc"));
    // The bytes are those of the compaction file, so it was taken over as it stood and not written
    // anew.
    EXPECT_EQ(readFileBytes(m_folder + "/restored.kbox"), other);
}

TEST_F(BoxStoreTest, UndecodableContentFailsTheOpenAndReleasesTheFiles)
{
    QDir().mkpath(m_folder);
    // frame() gives each row a correct checksum, so none of them counts as damage to be cut off;
    // they fail later, when key or value is decoded.
    const struct {
        const char *name;
        QByteArray bytes;
        const char *error;
    } rows[] = {
        {"unknown type", frame(hex("01 01 61  0D")), "Cannot read, unknown typeId: 13. Did you forget to register an adapter?"},
        {"unregistered record", frame(hex("01 01 61  20 00")), "Cannot read, unknown typeId: 32."},
        {"bad key type", frame(hex("05 01 61  00")), "Unsupported key type. Frame might be corrupted."},
        {"malformed text", frame(hex("01 01 61  04 01000000 FF")), "Malformed UTF-8 text."},
        {"short content", frame(hex("01 01 61  04 09000000 61")), "Not enough bytes available."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one box name, so each round also relies on the failed open before it
        // having let go of the file and the lock.
        writeFileBytes(boxPath("bad"), row.bytes);
        Result<Box *> box = m_store->open("bad");
        ASSERT_FALSE(box.ok());
        EXPECT_TRUE(box.errorMessage().contains(QLatin1String(row.error))) << box.errorMessage().toStdString();
        EXPECT_FALSE(m_store->isOpen("bad"));
        EXPECT_FALSE(QFileInfo::exists(m_folder + "/bad.lock"));
        EXPECT_EQ(readFileBytes(boxPath("bad")), row.bytes); // nothing repaired away
        EXPECT_FALSE(m_store->box("bad").ok());
    }
}

TEST_F(BoxStoreTest, KeysOutsideTheFormatAreRefusedWithoutAnyChange)
{
    Box *box = open("keys");
    ASSERT_TRUE(box->put("kept", 1).result().ok());
    box->waitForWrites();
    const QByteArray before = fileOf("keys");

    // Text keys are limited to 255 bytes of UTF-8, not to 255 characters: 128 times "é" is 256
    // bytes and too long. Integer keys have to fit 32 unsigned bits, which leaves out -1 and
    // 4294967296.
    const BoxKey refused[] = {BoxKey(QString(256, QLatin1Char('x'))), BoxKey(QString(128, QChar(0xE9))),
                              BoxKey(qint64(-1)), BoxKey(qint64(4294967296))};
    for (const BoxKey &key : refused) {
        BoxWrite w = box->put(key, 2);
        // The refusal comes from checking the key and not from the disk, so the future is finished
        // when put returns.
        ASSERT_TRUE(w.isFinished());
        EXPECT_FALSE(w.result().ok());
        EXPECT_FALSE(box->containsKey(key).value());
        EXPECT_FALSE(box->remove(key).result().ok());
    }
    // One bad key spoils the whole call.
    EXPECT_FALSE(box->putAll({{BoxKey("fine"), BoxValue(1)}, {BoxKey(qint64(-5)), BoxValue(2)}}).result().ok());
    // "fine" stood before the bad key in the list. The keys therefore have to be checked before
    // the first entry goes into memory.
    EXPECT_FALSE(box->containsKey("fine").value());
    EXPECT_TRUE(box->put(QString(255, QLatin1Char('x')), 3).result().ok());
    EXPECT_TRUE(box->put(qint64(4294967295), 4).result().ok());
    EXPECT_EQ(box->length().value(), 3);
    EXPECT_EQ(box->autoIncrement(), 4294967295);
    // The highest possible key is in use, so the counter cannot go up. A negative key tells the
    // caller that nothing was added, even if the write is not looked at.
    EXPECT_TRUE(box->add(5).first < 0); // no key left
    box->waitForWrites();

    restart();
    box = open("keys");
    EXPECT_EQ(box->length().value(), 3);
    EXPECT_EQ(box->get(QString(255, QLatin1Char('x'))).value().toInt(), 3);
    EXPECT_TRUE(fileOf("keys").startsWith(before));
}

TEST_F(BoxStoreTest, ValuesOfEveryKindSurviveAReopen)
{
    ASSERT_TRUE(registerRecordAdapters(*m_store).ok());
    // Numbers are written as doubles, which hold whole numbers exactly up to 2 to the power of 53,
    // so 2 to the power of 52 has to come back unchanged.
    const std::vector<std::pair<BoxKey, BoxValue>> values = {
        {BoxKey("null"), BoxValue()},
        {BoxKey("int"), BoxValue(qint64(1) << 52)},
        {BoxKey("double"), BoxValue(-0.25)},
        {BoxKey("bool"), BoxValue(true)},
        {BoxKey("text"), BoxValue(QStringLiteral("Ελληνικά 中文 🎬"))},
        {BoxKey("bytes"), BoxValue(QByteArray("\0\xFF", 2))},
        {BoxKey("ints"), BoxValue(BoxValue::IntList{1, 2, 3})},
        {BoxKey("doubles"), BoxValue(BoxValue::DoubleList{0.1, 2.5})},
        {BoxKey("bools"), BoxValue(BoxValue::BoolList{false, true})},
        {BoxKey("texts"), BoxValue(QStringList{"a", "b"})},
        {BoxKey("list"), BoxValue(BoxValue::List{BoxValue(), BoxValue(1.5), BoxValue("x")})},
        {BoxKey("map"), BoxValue(BoxValue::Map{{BoxValue("k"), BoxValue(BoxValue::Map{{BoxValue(1), BoxValue()}})}})},
        {BoxKey("refs"), BoxValue(BoxObjectRefs{"channelsbox", {BoxKey(1), BoxKey("two")}})},
        {BoxKey("when"), BoxValue(BoxDateTime{1700000000123, true})},
        {BoxKey("big"), BoxValue(BoxBigInt{"-98765432109876543210"})},
    };
    Box *box = open("kinds");
    ASSERT_TRUE(box->putAll(values).result().ok());
    restart();
    // Registrations do not outlast the restart, so they are made again before the box is opened
    // and its values are decoded.
    ASSERT_TRUE(registerRecordAdapters(*m_store).ok());
    box = open("kinds");
    for (const auto &[key, value] : values) {
        SCOPED_TRACE(key.toText().toStdString());
        // "absent" as the default makes a lost entry show. With the usual null default, the entry
        // that stores a null would pass even if it had vanished.
        EXPECT_TRUE(box->get(key, BoxValue("absent")).value() == value);
    }
}

TEST_F(BoxStoreTest, ClosedBoxRefusesEveryOperationReadsIncluded)
{
    Box *box = open("closing");
    ASSERT_TRUE(box->put("a", 1).result().ok());
    ASSERT_TRUE(box->close().ok());
    EXPECT_FALSE(QFileInfo::exists(m_folder + "/closing.lock"));
    EXPECT_TRUE(QFileInfo::exists(m_folder + "/closing.kbox"));
    const QString closed = QStringLiteral("Box has already been closed.");
    EXPECT_EQ(box->put("a", 2).result().errorMessage(), closed);
    EXPECT_EQ(box->remove("a").result().errorMessage(), closed);
    EXPECT_EQ(box->clear().result().errorMessage(), closed);
    EXPECT_EQ(box->add(1).second.result().errorMessage(), closed);
    // Closing twice is an error like any other call on a closed box and is not quietly accepted.
    EXPECT_EQ(box->close().errorMessage(), closed);
    // Reads fail the same way: a default would pass for a stored value.
    EXPECT_EQ(box->get("a", BoxValue(7)).errorMessage(), closed);
    EXPECT_EQ(box->getAt(0).errorMessage(), closed);
    EXPECT_EQ(box->containsKey("a").errorMessage(), closed);
    EXPECT_EQ(box->length().errorMessage(), closed);
    EXPECT_EQ(box->keys().errorMessage(), closed);
    EXPECT_EQ(box->values().errorMessage(), closed);
    EXPECT_EQ(box->toMap().errorMessage(), closed);
    EXPECT_FALSE(m_store->box("closing").ok());
    // Reopening gives a fresh, working box.
    Box *again = open("closing");
    EXPECT_EQ(again->get("a").value().toInt(), 1);
}

TEST_F(BoxStoreTest, FilesAreOwnerOnly)
{
    Box *box = open("secret");
    ASSERT_TRUE(box->put("password", "hunter2").result().ok());
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(m_folder).constData(), &st), 0);
    // The folder has the execute bit too, because the owner needs it to reach the files inside.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(m_folder + "/secret.kbox").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(m_folder + "/secret.lock").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A box file left readable by others is narrowed when opened.
    ASSERT_TRUE(box->close().ok());
    ::chmod(QFile::encodeName(m_folder + "/secret.kbox").constData(), 0644);
    ASSERT_TRUE(open("secret"));
    ASSERT_EQ(::stat(QFile::encodeName(m_folder + "/secret.kbox").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(BoxStoreTest, OpenWithoutFolderFails)
{
    BoxStore store;
    // This store was not given a folder through initialise, so there is no place to look for the
    // box, and the open has to report that.
    Result<Box *> box = store.open("x");
    EXPECT_FALSE(box.ok());
}

// ---- stored records -------------------------------------------------------------------

class Unregistered : public BoxRecord {
public:
    // No adapter is registered for this number, which makes the record one the box cannot write.
    int typeId() const override { return 99; }
};

TEST_F(BoxStoreTest, RecordsKnowTheirBoxAndKeyAndLeaveItWhenReplaced)
{
    ASSERT_TRUE(registerRecordAdapters(*m_store).ok());
    Box *channels = open("channelsBox");
    Box *other = open("storage_profile_x");
    auto item = makeContentItem("p_1", "TF1", QStringLiteral("FR"), "http://h/1.ts");
    EXPECT_FALSE(item->isInBox());

    ASSERT_TRUE(channels->put(3, item).result().ok());
    // The put ties the instance itself to the box and the key; the test's own pointer sees it, so
    // the box keeps the instance and not a copy.
    EXPECT_EQ(item->box(), channels);
    EXPECT_TRUE(item->key() == BoxKey(3));
    // Saving again under its own key is the normal way to update it.
    item->name = QStringLiteral("TF1 HD");
    EXPECT_TRUE(channels->put(3, item).result().ok());
    EXPECT_EQ(item->box(), channels);

    // The same instance under a second key or in a second box is refused, memory untouched.
    EXPECT_FALSE(channels->put(4, item).result().ok());
    EXPECT_FALSE(channels->containsKey(4).value());
    EXPECT_FALSE(other->put(3, item).result().ok());
    EXPECT_EQ(other->length().value(), 0);
    auto twice = makeContentItem("p_2", "M6", std::nullopt, "u");
    // One instance under two keys within a single call: each key is free, so the conflict shows
    // only when the entries are checked against each other.
    EXPECT_FALSE(other->putAll({{BoxKey(0), BoxValue(twice)}, {BoxKey(1), BoxValue(twice)}}).result().ok());
    // The refused call must not leave the record tied to the box under its first key, or it could
    // not be put anywhere else.
    EXPECT_FALSE(twice->isInBox());

    // A replacing frame detaches the old instance.
    auto replacement = makeContentItem("p_1", "TF1 4K", std::nullopt, "u");
    ASSERT_TRUE(channels->put(3, replacement).result().ok());
    EXPECT_FALSE(item->isInBox());
    EXPECT_EQ(replacement->box(), channels);
    // So it can now go elsewhere.
    EXPECT_TRUE(other->put(0, item).result().ok());

    ASSERT_TRUE(channels->remove(3).result().ok());
    EXPECT_FALSE(replacement->isInBox());

    auto cleared = makeContentItem("p_9", "W9", std::nullopt, "u");
    (void)channels->put(1, cleared);
    (void)channels->clear();
    // The clear is not waited for: records are let go when memory changes, like the entries
    // themselves.
    EXPECT_FALSE(cleared->isInBox());

    auto unknown = std::make_shared<Unregistered>();
    BoxWrite w = channels->put(5, unknown);
    ASSERT_FALSE(w.result().ok());
    EXPECT_TRUE(w.result().errorMessage().startsWith("Cannot write, unknown type: Unregistered."));
    // The missing adapter has to be noticed before the record is tied to the box, since a refused
    // put has nothing to undo later.
    EXPECT_FALSE(unknown->isInBox());
    EXPECT_FALSE(channels->containsKey(5).value());
}

TEST_F(BoxStoreTest, ACopyOfAStoredRecordIsInNoBox)
{
    ASSERT_TRUE(registerRecordAdapters(*m_store).ok());
    Box *channels = open("channelsBox");
    Box *cache = open("storage_profile_p");
    auto item = makeContentItem("p_1", "A", std::nullopt, "u");
    ASSERT_TRUE(channels->put(0, item).result().ok());

    // Copying takes the fields but not the tie to the box. With the tie copied too, the put into
    // the second box would be refused as a record that is stored elsewhere.
    auto copy = std::make_shared<ContentItem>(*item);
    EXPECT_FALSE(copy->isInBox());
    EXPECT_TRUE(cache->put(0, copy).result().ok());
    EXPECT_EQ(copy->box(), cache);
    EXPECT_EQ(item->box(), channels);

    *item = *copy; // assigning fields does not move the record between boxes
    // An assignment that copied the tie would make item claim the cache under key 0, while the
    // channels box still held it.
    EXPECT_EQ(item->box(), channels);
}

TEST_F(BoxStoreTest, AStoredRecordSavesAndDeletesItself)
{
    ASSERT_TRUE(registerRecordAdapters(*m_store).ok());
    Box *box = open("channelsBox");
    auto item = makeContentItem("p_1", "A", std::nullopt, "u");
    // A record in no box has neither a box nor a key to be saved under, so both calls give an
    // error instead of picking one.
    EXPECT_FALSE(saveRecord(item).result().ok()); // in no box yet
    EXPECT_FALSE(deleteRecord(*item).result().ok());

    ASSERT_TRUE(box->put(7, item).result().ok());
    item->name = QStringLiteral("B");
    // No box or key is passed: the record uses those the put tied it to.
    ASSERT_TRUE(saveRecord(item).result().ok());
    restart();
    ASSERT_TRUE(registerRecordAdapters(*m_store).ok());
    box = open("channelsBox");
    // The restart gave a newly decoded instance, so the name checked below comes from the file and
    // not from the object changed above.
    auto read = std::dynamic_pointer_cast<ContentItem>(*box->get(7).value().as<BoxValue::RecordPtr>());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, QStringLiteral("B"));
    ASSERT_TRUE(deleteRecord(*read).result().ok());
    EXPECT_EQ(box->length().value(), 0);
    EXPECT_FALSE(read->isInBox());
}

TEST_F(BoxStoreTest, RecordsReadAtOpenAreAttached)
{
    ASSERT_TRUE(registerRecordAdapters(*m_store).ok());
    Box *box = open("channelsBox");
    ASSERT_TRUE(box->add(makeContentItem("p_1", "A", std::nullopt, "u")).second.result().ok());
    restart();
    ASSERT_TRUE(registerRecordAdapters(*m_store).ok());
    box = open("channelsBox");
    auto item = std::dynamic_pointer_cast<ContentItem>(*box->getAt(0).value().as<BoxValue::RecordPtr>());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->box(), box);
    EXPECT_TRUE(item->key() == BoxKey(0));
    ASSERT_TRUE(box->close().ok());
    // The test still holds the record after the close. Clearing the tie keeps the record from
    // leading to a box that can no longer save it.
    EXPECT_FALSE(item->isInBox()); // no pointer to a closed box survives
}

// A box opened off the calling thread: the same contents, records and file as open(); an open
// under way is joined by a second background open and waited for by open(), never locked out.
TEST_F(BoxStoreTest, BackgroundOpenMatchesOpenAndIsJoined)
{
    ASSERT_TRUE(registerRecordAdapters(*m_store).ok());
    std::vector<BoxValue> items;
    for (int i = 0; i < 2000; ++i)
        items.emplace_back(BoxValue::RecordPtr(
            makeContentItem(QStringLiteral("p_%1").arg(i), QStringLiteral("Chaîne %1").arg(i), std::nullopt, "u")));
    Box *box = open("catalogue");
    ASSERT_TRUE(box->addAll(std::move(items)).second.result().ok());
    (void)box->put("z", QStringLiteral("last"));
    box->waitForWrites();
    const QByteArray before = fileOf("catalogue");

    for (const bool thenOpen : {false, true}) {
        SCOPED_TRACE(thenOpen ? "open() while under way" : "background only");
        restart();
        ASSERT_TRUE(registerRecordAdapters(*m_store).ok());
        // The two names differ in case, so joining an open already under way has to compare them
        // the way the store does everywhere else.
        QFuture<Result<Box *>> first = m_store->openInBackground("Catalogue");
        QFuture<Result<Box *>> joined = m_store->openInBackground("catalogue");
        // Called before either future has been waited for. It must wait for the open in progress;
        // a second attempt of its own would meet the lock already taken.
        Box *direct = thenOpen ? open("catalogue") : nullptr;
        const Result<Box *> a = resultOf(first);
        const Result<Box *> b = resultOf(joined);
        ASSERT_TRUE(a.ok()) << a.errorMessage().toStdString();
        ASSERT_TRUE(b.ok());
        // Equal pointers show that the file was opened once and both callers share the box.
        EXPECT_EQ(*a, *b);
        if (thenOpen)
            EXPECT_EQ(direct, *a);
        EXPECT_EQ(m_store->box("catalogue").value(), *a);
        // 2000 records and the text under "z".
        EXPECT_EQ((*a)->length().value(), 2001);
        const BoxValue value = (*a)->get(1999).value();
        auto item = std::dynamic_pointer_cast<ContentItem>(*value.as<BoxValue::RecordPtr>());
        ASSERT_TRUE(item);
        EXPECT_EQ(item->name, QStringLiteral("Chaîne 1999"));
        EXPECT_EQ(item->box(), *a); // tied to its box like a record read by open()
        EXPECT_EQ((*a)->get("z").value().toText(), QStringLiteral("last"));
        // Writing after it goes on where the file ended.
        ASSERT_TRUE((*a)->put("after", 1).result().ok());
        EXPECT_TRUE(fileOf("catalogue").startsWith(before));
        // Takes the extra entry out again so that the next round also finds 2001. Its two frames
        // stay in the file, which is why the bytes are compared as a beginning and not as a whole.
        ASSERT_TRUE((*a)->remove("after").result().ok());
    }
}

// Failures reach the future as errors and leave no lock behind; a store closed while an open
// is under way finishes it first and closes it with the rest.
TEST_F(BoxStoreTest, BackgroundOpenFailuresAndShutdown)
{
    Box *box = open("held");
    ASSERT_TRUE(box->put("k", 1).result().ok());
    BoxStore other;
    other.initialise(m_folder);
    // The first store still has this box open and holds its lock, so the second has to be refused,
    // and the holder's box must go on working.
    QFuture<Result<Box *>> locked = other.openInBackground("held");
    const Result<Box *> refused = resultOf(locked);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(box->get("k").value().toInt(), 1);

    // A name that would lead out of the folder is refused, and the refusal comes through the
    // future like any other error.
    QFuture<Result<Box *>> invalid = m_store->openInBackground("../x");
    EXPECT_FALSE(resultOf(invalid).ok());

    // A torn last frame is cut off, as open() does.
    box->waitForWrites();
    ASSERT_TRUE(box->close().ok());
    const QByteArray whole = fileOf("held");
    // The added bytes announce a frame of 48 bytes but only 5 are there, as after a write that was
    // interrupted.
    writeFileBytes(m_folder + "/held.kbox", whole + hex("30000000 01"));
    QFuture<Result<Box *>> repaired = m_store->openInBackground("held");
    const Result<Box *> reopened = resultOf(repaired);
    ASSERT_TRUE(reopened.ok()) << reopened.errorMessage().toStdString();
    EXPECT_EQ((*reopened)->get("k").value().toInt(), 1);
    EXPECT_EQ(fileOf("held"), whole);

    QFuture<Result<Box *>> pending = m_store->openInBackground("late");
    m_store->closeAll();
    EXPECT_FALSE(QFileInfo::exists(m_folder + "/late.lock"));
    EXPECT_FALSE(QFileInfo::exists(m_folder + "/held.lock"));
    EXPECT_FALSE(m_store->isOpen("late"));
    const Result<Box *> late = resultOf(pending);
    // The open itself succeeded, so the future says so. The box it gives has been closed since,
    // and the receiver has to check isOpen before using it.
    ASSERT_TRUE(late.ok());
    EXPECT_FALSE((*late)->isOpen());
}

// Values encoded ahead on a worker give the very file an addAll gives; encoded for keys that
// are no longer the next ones (or on a closed box) they are written, or refused, as addAll does.
TEST_F(BoxStoreTest, EncodedAheadAddAllWritesTheSameFrames)
{
    ASSERT_TRUE(registerRecordAdapters(*m_store).ok());
    // A function and not a list, because a record may be in just one box: each call makes new
    // instances, so the same contents can go into both boxes.
    const auto values = [] {
        std::vector<BoxValue> out;
        for (int i = 0; i < 30000; ++i) // several parts of a megabyte
            out.emplace_back(BoxValue::RecordPtr(makeContentItem(QStringLiteral("p_%1").arg(i),
                                                                 QStringLiteral("Élément %1").arg(i), "FR", "u")));
        out.emplace_back(QStringLiteral("plain"));
        return out;
    };
    const auto encoded = [&](Box *box, qint64 firstKey) {
        // The values are encoded for keys from firstKey on. The keys are part of the frames, so
        // this work is of use only if addAll finds that key to be the next one.
        QFuture<BoxEncodedValues> future = box->encodeInBackground(values(), firstKey);
        EXPECT_TRUE(waitFor([&] { return future.isFinished(); }));
        return future.result();
    };

    struct Case {
        const char *name;
        bool addFirst;  // one value already added: the next key is 1
        qint64 encodedFor;
    };
    // After an add and a clear the next key is 0 again, so frames encoded for 0 fit. In "stale
    // keys" the add stands and the next key is 1, so the frames made for 0 carry wrong keys and
    // must not be written as they are.
    for (const Case &c : {Case{"empty box", false, 0}, Case{"after a clear", true, 0}, Case{"stale keys", true, 0},
                          Case{"after one add", true, 1}}) {
        SCOPED_TRACE(c.name);
        // The name becomes part of two box names, so each case works on files of its own.
        const QString tag = QString::fromLatin1(c.name).replace(' ', '_');
        Box *plain = open("plain_" + tag);
        Box *ahead = open("ahead_" + tag);
        for (Box *box : {plain, ahead}) {
            if (c.addFirst)
                (void)box->add(QStringLiteral("first"));
            if (QByteArray(c.name) == "after a clear")
                (void)box->clear();
        }
        auto [plainKeys, plainWrite] = plain->addAll(values());
        auto [aheadKeys, aheadWrite] = ahead->addAll(encoded(ahead, c.encodedFor));
        ASSERT_TRUE(plainWrite.result().ok());
        ASSERT_TRUE(aheadWrite.result().ok());
        EXPECT_EQ(aheadKeys, plainKeys);
        EXPECT_EQ(ahead->length().value(), plain->length().value());
        // Equal bytes cover what the checks above cannot: the order of the frames, their keys and
        // their encoding.
        EXPECT_EQ(fileOf("ahead_" + tag), fileOf("plain_" + tag));
    }

    Box *closed = open("closed");
    ASSERT_TRUE(closed->close().ok());
    BoxEncodedValues refused = encoded(closed, 0);
    EXPECT_TRUE(refused.error.has_value());
    // The values come back even though encoding was refused, so the caller has not lost what it
    // handed over.
    EXPECT_EQ(refused.values.size(), values().size());
    auto [keys, write] = closed->addAll(std::move(refused));
    // No keys are given out, since nothing was added; the reason is in the write's result.
    EXPECT_TRUE(keys.empty());
    EXPECT_FALSE(write.result().ok());
}
