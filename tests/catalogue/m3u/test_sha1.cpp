/*
 * Compares the SHA-1 code with Qt's QCryptographicHash over many message lengths. The streaming,
 * portable and paired entry points are each fed generated messages, and their digests are
 * converted to QByteArray for the comparison. Lengths are picked around the points where padding
 * needs one more block, and failures print them so that the same message can be built again.
 */
#include "catalogue/m3u/sha1.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <cstring>

using namespace kelm;

namespace {

// The same size and seed give the same bytes on each run. Just the low 8 bits are kept, so without
// the i >> 3 term the content would repeat after 256 bytes.
QByteArray message(int size, int seed)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 131 + seed * 7) ^ (i >> 3));
    return data;
}

QByteArray reference(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

QByteArray bytes(const Sha1::Digest &digest)
{
    return QByteArray(reinterpret_cast<const char *>(digest.data()), int(digest.size()));
}

// Sizes around the padding edges (55, 56, 64) and several blocks; streaming in uneven pieces.
TEST(Sha1, MatchesTheReferenceForAllSizesAndSplits)
{
    for (int size = 0; size <= 300; ++size) {
        const QByteArray data = message(size, size);
        // For size 0 this list yields 1 and -1, which the check below skips. A negative split
        // would turn into a huge size_t.
        for (int split : {0, 1, size / 3, size - 1}) {
            if (split < 0 || split > size)
                continue;
            Sha1 sha;
            sha.update(data.constData(), size_t(split));
            sha.update(data.constData() + split, size_t(size - split));
            ASSERT_EQ(bytes(sha.finish()), reference(data)) << "size " << size << " split " << split;
        }
    }
    // SHA-1 padding takes at least 9 bytes, one marker and an 8-byte length: 55 + 9 fills one
    // 64-byte block exactly, while 56 needs a second one.
    for (int size : {0, 1, 55, 56, 63, 64, 65, 200}) {
        const QByteArray data = message(size, size);
        EXPECT_EQ(bytes(Sha1::portableDigest(data.constData(), size_t(size))), reference(data)) << size;
    }
    const QByteArray large = message(1 << 20, 3);
    Sha1 sha;
    sha.update(large.constData(), size_t(large.size()));
    EXPECT_EQ(bytes(sha.finish()), reference(large));
}

TEST(Sha1, TwoAtOnceMatchesOneByOne)
{
    // Equal and unequal block counts, and inputs beyond the paired path's buffer.
    for (int a : {0, 20, 55, 56, 64, 100, 119, 120, 300, 503, 504, 2000}) {
        // With the padding, 119 bytes fill 2 blocks and 120 need 3; 503 fill 8 and 504 need 9.
        // Crossing both lists gives pairs where either message is the longer one.
        for (int b : {0, 50, 90, 130, 600}) {
            const QByteArray first = message(a, 1);
            const QByteArray second = message(b, 2);
            Sha1::Digest firstDigest, secondDigest;
            Sha1::hashTwo(first.constData(), size_t(a), second.constData(), size_t(b), firstDigest,
                          secondDigest);
            ASSERT_EQ(bytes(firstDigest), reference(first)) << a << " / " << b;
            ASSERT_EQ(bytes(secondDigest), reference(second)) << a << " / " << b;
        }
    }
}

TEST(Sha1, TwoAfterASharedFirstBlockMatchesWholeMessages)
{
    const QByteArray head = message(64, 9);
    // No size is passed because SHA-1 blocks have 64 bytes, the length of head. The state is
    // computed once and reused for each pair below.
    const Sha1::Midstate mid = Sha1::afterFirstBlock(head.constData());
    // Tails around the padding edges (55, 56), equal and unequal block counts, and tails
    // beyond the paired path's buffer.
    for (int a : {0, 1, 55, 56, 64, 100, 503, 504, 700}) {
        for (int b : {0, 56, 130, 600}) {
            const QByteArray first = message(a, 3);
            const QByteArray second = message(b, 4);
            Sha1::Digest firstDigest, secondDigest;
            Sha1::hashTwoAfter(mid, first.constData(), size_t(a), second.constData(), size_t(b), firstDigest,
                               secondDigest);
            // The digest has to count the 64 bytes of the head in its length field: an empty tail
            // must give the hash of head, not that of an empty message.
            ASSERT_EQ(bytes(firstDigest), reference(head + first)) << a << " / " << b;
            ASSERT_EQ(bytes(secondDigest), reference(head + second)) << a << " / " << b;
        }
    }
}

} // namespace
