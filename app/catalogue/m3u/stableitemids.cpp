/*
 * Derives item ids as version 5 UUIDs: SHA-1 over a 16-byte account namespace followed by the URL
 * bytes, cut to 16 bytes. The account namespace is itself such a UUID, made from a fixed
 * application namespace and the account key, so equal URLs under different accounts get different
 * ids. URLs can be hashed singly or in pairs with the same result; the pair call also remembers
 * the hash state of the last shared URL beginning, so it modifies the object and must not run on
 * one object from several threads at once.
 */
#include "catalogue/m3u/stableitemids.h"

#include "catalogue/m3u/sha1.h"

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kelm {

namespace {

// Drops the last 4 of the 20 digest bytes and overwrites six bits with the version and variant
// marks: 0xAB in byte 6 becomes 0x5B, 0xFF in byte 8 becomes 0xBF.
StableItemIds::Bytes toUuidV5(const Sha1::Digest &digest)
{
    StableItemIds::Bytes out;
    std::memcpy(out.data(), digest.data(), out.size());
    out[6] = std::uint8_t((out[6] & 0x0F) | 0x50); // version 5
    out[8] = std::uint8_t((out[8] & 0x3F) | 0x80); // RFC 4122 variant
    return out;
}

} // namespace

// Every id depends on this value, so changing it would change all of them.
const QUuid &StableItemIds::appNamespace()
{
    static const QUuid ns(QStringLiteral("8aadcbdf-5aac-446d-81ed-d7d566d41754"));
    return ns;
}

StableItemIds::StableItemIds(QStringView accountKey)
{
    const QByteArray rfc = QUuid::createUuidV5(appNamespace(), accountKey.toUtf8()).toRfc4122();
    std::memcpy(m_accountNamespace.data(), rfc.constData(), m_accountNamespace.size());
}

StableItemIds::Bytes StableItemIds::forUrl(QByteArrayView urlUtf8) const
{
    Sha1 sha;
    sha.update(m_accountNamespace.data(), m_accountNamespace.size());
    sha.update(urlUtf8.data(), size_t(urlUtf8.size()));
    return toUuidV5(sha.finish());
}

// Picks one of three routes, all giving the ids forUrl() would give: a shared first block, two
// complete messages side by side, or one after the other for long URLs.
void StableItemIds::forUrls(QByteArrayView firstUrl, QByteArrayView secondUrl, Bytes &firstId,
                            Bytes &secondId)
{
    if (firstUrl.size() >= kUrlHead && secondUrl.size() >= kUrlHead
        && std::memcmp(firstUrl.data(), secondUrl.data(), kUrlHead) == 0) {
        // The namespace and the URL head together fill exactly one 64-byte block. Its state is
        // recomputed only when the head differs from the last one; the flag covers the first call,
        // when no head has been stored yet.
        if (!m_hasLastUrlHead || std::memcmp(m_lastUrlHead.data(), firstUrl.data(), kUrlHead) != 0) {
            std::uint8_t block[64];
            std::memcpy(block, m_accountNamespace.data(), 16);
            std::memcpy(block + 16, firstUrl.data(), kUrlHead);
            m_afterUrlHead = Sha1::afterFirstBlock(block);
            std::memcpy(m_lastUrlHead.data(), firstUrl.data(), kUrlHead);
            m_hasLastUrlHead = true;
        }
        Sha1::Digest firstDigest, secondDigest;
        Sha1::hashTwoAfter(m_afterUrlHead, firstUrl.data() + kUrlHead, size_t(firstUrl.size() - kUrlHead),
                           secondUrl.data() + kUrlHead, size_t(secondUrl.size() - kUrlHead), firstDigest,
                           secondDigest);
        firstId = toUuidV5(firstDigest);
        secondId = toUuidV5(secondDigest);
        return;
    }

    // With the namespace this makes at most 496 bytes, or 505 with the minimum padding, which
    // still fits the 512 bytes that hashTwo() handles in pairs.
    constexpr qsizetype kMaxUrl = 480;
    if (firstUrl.size() > kMaxUrl || secondUrl.size() > kMaxUrl) {
        firstId = forUrl(firstUrl);
        secondId = forUrl(secondUrl);
        return;
    }
    std::uint8_t first[16 + kMaxUrl];
    std::uint8_t second[16 + kMaxUrl];
    std::memcpy(first, m_accountNamespace.data(), 16);
    std::memcpy(first + 16, firstUrl.data(), size_t(firstUrl.size()));
    std::memcpy(second, m_accountNamespace.data(), 16);
    std::memcpy(second + 16, secondUrl.data(), size_t(secondUrl.size()));
    Sha1::Digest firstDigest, secondDigest;
    Sha1::hashTwo(first, size_t(16 + firstUrl.size()), second, size_t(16 + secondUrl.size()), firstDigest,
                  secondDigest);
    firstId = toUuidV5(firstDigest);
    secondId = toUuidV5(secondDigest);
}

StableItemIds::Bytes StableItemIds::forDuplicate(QByteArrayView urlUtf8, QStringView name,
                                                 int occurrence) const
{
    // Line breaks cannot occur inside a playlist line, so they separate the parts safely.
    QByteArray tail = '\n' + name.toUtf8();
    // The first occurrence is told apart by its name alone, later ones also by number: name "A"
    // with occurrence 2 appends "\nA\n#2" to the URL.
    if (occurrence > 1)
        tail += "\n#" + QByteArray::number(occurrence);
    Sha1 sha;
    sha.update(m_accountNamespace.data(), m_accountNamespace.size());
    sha.update(urlUtf8.data(), size_t(urlUtf8.size()));
    sha.update(tail.constData(), size_t(tail.size()));
    return toUuidV5(sha.finish());
}

// Writes exactly 36 units and no terminator.
void StableItemIds::writeText(const Bytes &uuid, char16_t out[36])
{
#ifdef __SSE2__
    // All 32 digits at once: nibbles interleaved high then low, '0' added, and 'a' - '0' - 10
    // more where the nibble is above 9; then widened and stored in the groups 8-4-4-4-12.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(uuid.data()));
    const __m128i low4 = _mm_set1_epi8(0x0F);
    // The shift works on 16-bit lanes, so bits of the neighbouring byte slide in; the mask removes
    // them.
    const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), low4);
    const __m128i low = _mm_and_si128(bytes, low4);
    // Nibble 11 gives 11 + 48 + 39 = 98, which is 'b'; nibble 9 gets no letter offset and gives
    // 57, '9'.
    const auto digits = [](__m128i nibbles) {
        const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8('a' - '0' - 10));
        return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letter);
    };
    const __m128i first16 = digits(_mm_unpacklo_epi8(high, low)); // digits 0-15
    const __m128i last16 = digits(_mm_unpackhi_epi8(high, low)); // digits 16-31
    const __m128i zero = _mm_setzero_si128();
    const __m128i d0 = _mm_unpacklo_epi8(first16, zero); // digits 0-7
    const __m128i d8 = _mm_unpackhi_epi8(first16, zero); // 8-15
    const __m128i d16 = _mm_unpacklo_epi8(last16, zero); // 16-23
    const __m128i d24 = _mm_unpackhi_epi8(last16, zero); // 24-31
    auto *o = reinterpret_cast<char *>(out);
    // The stores do not overlap: 8 + 4 * 4 + 8 digits and 4 dashes cover the 36 units once each.
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o), d0); // units 0-7
    out[8] = u'-';
    _mm_storel_epi64(reinterpret_cast<__m128i *>(o + 2 * 9), d8); // 9-12: digits 8-11
    out[13] = u'-';
    _mm_storel_epi64(reinterpret_cast<__m128i *>(o + 2 * 14), _mm_srli_si128(d8, 8)); // 14-17: 12-15
    out[18] = u'-';
    _mm_storel_epi64(reinterpret_cast<__m128i *>(o + 2 * 19), d16); // 19-22: 16-19
    out[23] = u'-';
    _mm_storel_epi64(reinterpret_cast<__m128i *>(o + 2 * 24), _mm_srli_si128(d16, 8)); // 24-27: 20-23
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 2 * 28), d24); // 28-35: 24-31
#else
    static constexpr char16_t hex[] = u"0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        // A dash goes before bytes 4, 6, 8 and 10, that is after 8, 12, 16 and 20 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = u'-';
        *out++ = hex[uuid[i] >> 4];
        *out++ = hex[uuid[i] & 0x0F];
    }
#endif
}

QString StableItemIds::toText(const Bytes &uuid)
{
    // Can start uninitialised because writeText() fills all 36 characters.
    QString text(36, Qt::Uninitialized);
    writeText(uuid, reinterpret_cast<char16_t *>(text.data()));
    return text;
}

} // namespace kelm
