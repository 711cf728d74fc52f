/*
 * Computes SHA-1 digests as a stream, for pairs of messages, or from a saved state after a shared
 * first block. All of these feed whole 64-byte blocks to a compression function that updates five
 * state words, and digestOf() turns those words into bytes. Which compression function runs is
 * settled once, at static initialisation, by asking the CPU. A streaming object takes any number
 * of update() calls and then one finish(), which does not reset it, so each message needs a fresh
 * object.
 */
#include "catalogue/m3u/sha1.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define KELM_SHA1_X86 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace kelm {

namespace {

using CompressFn = void (*)(std::uint32_t *, const std::uint8_t *, std::size_t);
using CompressTwoFn = void (*)(std::uint32_t *, const std::uint8_t *, std::uint32_t *,
                               const std::uint8_t *, std::size_t);

constexpr std::uint32_t kInitialState[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};

// n must lie between 1 and 31: with 0 the right shift would be by 32, which is undefined for a
// 32-bit value.
inline std::uint32_t rol(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

// Reading byte by byte gives the same word on any host byte order and needs no alignment.
inline std::uint32_t loadBigEndian(const std::uint8_t *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8)
        | std::uint32_t(p[3]);
}

// Keeps only the last 16 schedule words, in a ring indexed by t & 15, instead of all 80.
void compressPortable(std::uint32_t *state, const std::uint8_t *data, std::size_t blocks)
{
    for (; blocks > 0; --blocks, data += 64) {
        std::uint32_t w[16];
        for (int i = 0; i < 16; ++i)
            w[i] = loadBigEndian(data + 4 * i);
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        for (int t = 0; t < 80; ++t) {
            // At t = 16 this mixes w[13], w[8], w[2] and w[0] and overwrites w[0], the oldest
            // word, which no later round reads again.
            if (t >= 16)
                w[t & 15] = rol(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
            std::uint32_t f, k;
            if (t < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (t < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (t < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            const std::uint32_t temp = rol(a, 5) + f + e + k + w[t & 15];
            e = d;
            d = c;
            c = rol(b, 30);
            b = a;
            a = temp;
        }
        // The block's result is added to the state it started from; the sum is the start for the
        // next block.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

#ifdef KELM_SHA1_X86

// Working registers for one block of one message. In abcd and prev, A sits in the highest lane; e
// has its value in the highest lane and zeros below. Each w entry holds four schedule words, the
// earliest in the highest lane, as the SHA instructions expect.
struct ShaNiRounds {
    __m128i abcd;
    __m128i e;     // E for the next four rounds
    __m128i prev;  // ABCD before the last four rounds
    __m128i w[4];
};

// Four rounds of group I; message words are scheduled in place (W[i] from W[i-4..i-1]).
template <int I>
__attribute__((target("sha,sse4.1,ssse3"))) inline void shaNiGroup(ShaNiRounds &r)
{
    constexpr int slot = I % 4;
    // The first four groups use the message words as loaded. From group 4 on, the slot still holds
    // the words of four groups back and is replaced: group 4 rebuilds w[0] from w[0], w[1], w[2]
    // and w[3].
    if constexpr (I >= 4) {
        __m128i m = _mm_sha1msg1_epu32(r.w[slot], r.w[(I - 3) % 4]);
        m = _mm_xor_si128(m, r.w[(I - 2) % 4]);
        r.w[slot] = _mm_sha1msg2_epu32(m, r.w[(I - 1) % 4]);
    }
    __m128i e;
    // Group 0 takes E straight from the state. Later groups get it from A as it was four rounds
    // earlier, rotated by 30, which is why prev has to be read here before it is overwritten
    // below.
    if constexpr (I == 0)
        e = _mm_add_epi32(r.e, r.w[0]);
    else
        e = _mm_sha1nexte_epu32(r.prev, r.w[slot]);
    r.prev = r.abcd;
    // I / 5 selects the round function and constant, which change every 20 rounds: groups 0-4 give
    // 0, groups 5-9 give 1, groups 15-19 give 3.
    r.abcd = _mm_sha1rnds4_epu32(r.abcd, e, I / 5);
}

// The comma fold runs the groups strictly from left to right, which the schedule and prev depend
// on. Group numbers are template arguments because the instruction needs its selector as a
// compile-time constant.
template <int... I>
__attribute__((target("sha,sse4.1,ssse3"))) inline void shaNiAllGroups(ShaNiRounds &r,
                                                                      std::integer_sequence<int, I...>)
{
    (shaNiGroup<I>(r), ...);
}

// Alternates the two messages group by group. They share no data, so the CPU can work on one while
// the other waits for its previous result.
template <int... I>
__attribute__((target("sha,sse4.1,ssse3"))) inline void
shaNiAllGroupsTwo(ShaNiRounds &a, ShaNiRounds &b, std::integer_sequence<int, I...>)
{
    ((shaNiGroup<I>(a), shaNiGroup<I>(b)), ...);
}

__attribute__((target("sha,sse4.1,ssse3"))) inline void shaNiStart(ShaNiRounds &r, const std::uint32_t *state,
                                                                  const std::uint8_t *data)
{
    // This mask reverses all 16 bytes, which both turns the big-endian words into native ones and
    // puts the first word in the highest lane.
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    // Shuffle 0x1B reverses the four words, so state[0], which is A, lands in the highest lane.
    r.abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state)), 0x1B);
    r.e = _mm_set_epi32(int(state[4]), 0, 0, 0);
    r.prev = r.abcd;
    for (int i = 0; i < 4; ++i)
        r.w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16 * i)),
                                  byteSwap);
}

__attribute__((target("sha,sse4.1,ssse3"))) inline void shaNiFinish(const ShaNiRounds &r, std::uint32_t *state)
{
    // The state in memory still holds the values from before the block, since nothing is stored
    // until the end of this function; they are reloaded here to be added in.
    const __m128i abcd0 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state)), 0x1B);
    const __m128i e0 = _mm_set_epi32(int(state[4]), 0, 0, 0);
    // One instruction does two jobs: it rotates the old A by 30 to get the final E, and adds the E
    // the block started with.
    const __m128i e = _mm_sha1nexte_epu32(r.prev, e0);
    const __m128i abcd = _mm_add_epi32(r.abcd, abcd0);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = std::uint32_t(_mm_extract_epi32(e, 3));
}

__attribute__((target("sha,sse4.1,ssse3"))) void compressTwoShaNi(std::uint32_t *aState,
                                                                  const std::uint8_t *aData,
                                                                  std::uint32_t *bState,
                                                                  const std::uint8_t *bData,
                                                                  std::size_t blocks)
{
    for (; blocks > 0; --blocks, aData += 64, bData += 64) {
        ShaNiRounds a, b;
        shaNiStart(a, aState, aData);
        shaNiStart(b, bState, bData);
        shaNiAllGroupsTwo(a, b, std::make_integer_sequence<int, 20>{});
        shaNiFinish(a, aState);
        shaNiFinish(b, bState);
    }
}

// Single-message version. It keeps the state in registers from block to block, so the lane
// reversal is done once on entry and once on exit. With zero blocks the state is written back
// unchanged.
__attribute__((target("sha,sse4.1,ssse3"))) void compressShaNi(std::uint32_t *state,
                                                               const std::uint8_t *data,
                                                               std::size_t blocks)
{
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(int(state[4]), 0, 0, 0);
    for (; blocks > 0; --blocks, data += 64) {
        ShaNiRounds r;
        r.abcd = abcd;
        r.e = e0;
        r.prev = abcd;
        for (int i = 0; i < 4; ++i)
            r.w[i] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16 * i)), byteSwap);
        shaNiAllGroups(r, std::make_integer_sequence<int, 20>{});
        // Both sums need the values from before this block: e0 and abcd are still the old ones on
        // the right-hand side and become the start of the next block.
        e0 = _mm_sha1nexte_epu32(r.prev, e0);
        abcd = _mm_add_epi32(r.abcd, abcd);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = std::uint32_t(_mm_extract_epi32(e0, 3));
}

// Checks the same three features that the target attributes above name; running those functions
// without any of them would be an illegal instruction. A CPUID leaf the processor does not offer
// counts as no support.
bool cpuHasShaNi()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return false;
    const bool ssse3 = c & (1u << 9);
    const bool sse41 = c & (1u << 19);
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return false;
    const bool sha = b & (1u << 29);
    return ssse3 && sse41 && sha;
}

#endif

void compressTwoPortable(std::uint32_t *aState, const std::uint8_t *aData, std::uint32_t *bState,
                         const std::uint8_t *bData, std::size_t blocks)
{
    compressPortable(aState, aData, blocks);
    compressPortable(bState, bData, blocks);
}

#ifdef KELM_SHA1_X86
// These constants are initialised in the order they are written, so hasShaNi must stay above the
// two pointers that read it.
const bool hasShaNi = cpuHasShaNi();
const CompressFn compress = hasShaNi ? compressShaNi : compressPortable;
const CompressTwoFn compressTwo = hasShaNi ? compressTwoShaNi : compressTwoPortable;
#else
const CompressFn compress = compressPortable;
const CompressTwoFn compressTwo = compressTwoPortable;
#endif

// The message with its padding and length, as whole blocks; returns the block count.
// `before`: bytes of the message already compressed (whole blocks), counted in the length.
std::size_t padMessage(const void *data, std::size_t size, std::uint8_t *out, std::size_t before = 0)
{
    std::memcpy(out, data, size);
    // Room for the message, the 0x80 byte and the 8-byte length, rounded up to whole blocks. 55
    // bytes give (55 + 72) / 64 = 1 block, 56 bytes give 2. The caller's buffer must hold that
    // many blocks.
    const std::size_t blocks = (size + 9 + 63) / 64;
    out[size] = 0x80;
    std::memset(out + size + 1, 0, blocks * 64 - size - 1);
    // SHA-1 stores the length of the whole message in bits, big-endian: with 64 bytes before and
    // 10 here it is 592.
    const std::uint64_t bits = std::uint64_t(before + size) * 8;
    for (int i = 0; i < 8; ++i)
        out[blocks * 64 - 8 + i] = std::uint8_t(bits >> (56 - 8 * i));
    return blocks;
}

Sha1::Digest digestOf(const std::uint32_t *state)
{
    Sha1::Digest out;
    for (int i = 0; i < 5; ++i) {
        out[4 * i] = std::uint8_t(state[i] >> 24);
        out[4 * i + 1] = std::uint8_t(state[i] >> 16);
        out[4 * i + 2] = std::uint8_t(state[i] >> 8);
        out[4 * i + 3] = std::uint8_t(state[i]);
    }
    return out;
}

} // namespace

Sha1::Sha1() { std::memcpy(m_state, kInitialState, sizeof m_state); }

// Compares the pointer actually chosen, so a build without the x86 code reports false.
bool Sha1::usesCpuInstructions() { return compress != compressPortable; }

// Tops up a partly filled block first, then compresses whole blocks directly from the input, then
// keeps the rest. With 60 bytes waiting and 100 arriving, 4 complete the block, 64 are compressed
// in place and 32 are kept. On return m_blockFill is below 64, which finish() relies on.
void Sha1::update(const void *data, std::size_t size)
{
    auto p = static_cast<const std::uint8_t *>(data);
    m_totalBytes += size;
    if (m_blockFill > 0) {
        const std::size_t take = std::min(size, 64 - m_blockFill);
        std::memcpy(m_block + m_blockFill, p, take);
        m_blockFill += take;
        p += take;
        size -= take;
        if (m_blockFill < 64)
            return;
        compress(m_state, m_block, 1);
        m_blockFill = 0;
    }
    if (size >= 64) {
        compress(m_state, p, size / 64);
        p += size & ~std::size_t(63);
        size &= 63;
    }
    if (size > 0) {
        std::memcpy(m_block, p, size);
        m_blockFill = size;
    }
}

Sha1::Digest Sha1::finish()
{
    const std::uint64_t bits = m_totalBytes * 8;
    m_block[m_blockFill++] = 0x80;
    // The last 8 bytes of the final block belong to the length. After 55 message bytes the fill is
    // 56 and one block is enough; after 56 it is 57, so this block is zero-filled and another one
    // follows.
    if (m_blockFill > 56) {
        std::memset(m_block + m_blockFill, 0, 64 - m_blockFill);
        compress(m_state, m_block, 1);
        m_blockFill = 0;
    }
    std::memset(m_block + m_blockFill, 0, 56 - m_blockFill);
    for (int i = 0; i < 8; ++i)
        m_block[56 + i] = std::uint8_t(bits >> (56 - 8 * i));
    compress(m_state, m_block, 1);
    m_blockFill = 0;

    return digestOf(m_state);
}

Sha1::Digest Sha1::portableDigest(const void *data, std::size_t size)
{
    // Padding adds at most 72 bytes, so 128 extra are enough.
    std::vector<std::uint8_t> blocks(size + 128);
    const std::size_t count = padMessage(data, size, blocks.data());
    std::uint32_t state[5];
    std::memcpy(state, kInitialState, sizeof state);
    compressPortable(state, blocks.data(), count);
    return digestOf(state);
}

namespace {

// Eight blocks, so messages of up to 503 bytes qualify: 503 + 9 = 512.
constexpr std::size_t kMaxPadded = 512;

// Both messages fit kMaxPadded once padded; their states start from `start`.
void hashTwoFrom(const std::uint32_t *start, std::size_t before, const void *a, std::size_t aSize,
                 const void *b, std::size_t bSize, Sha1::Digest &aDigest, Sha1::Digest &bDigest)
{
    std::uint8_t aBlocks[kMaxPadded];
    std::uint8_t bBlocks[kMaxPadded];
    const std::size_t aCount = padMessage(a, aSize, aBlocks, before);
    const std::size_t bCount = padMessage(b, bSize, bBlocks, before);
    std::uint32_t aState[5], bState[5];
    std::memcpy(aState, start, sizeof aState);
    std::memcpy(bState, start, sizeof bState);
    // Only the blocks both messages have can run in pairs; the longer one finishes alone. Messages
    // of 100 and 200 bytes pad to 2 and 4 blocks: two run paired, then b continues at offset 128.
    const std::size_t both = std::min(aCount, bCount);
    compressTwo(aState, aBlocks, bState, bBlocks, both);
    if (aCount > both)
        compress(aState, aBlocks + 64 * both, aCount - both);
    if (bCount > both)
        compress(bState, bBlocks + 64 * both, bCount - both);
    aDigest = digestOf(aState);
    bDigest = digestOf(bState);
}

} // namespace

void Sha1::hashTwo(const void *a, std::size_t aSize, const void *b, std::size_t bSize, Digest &aDigest,
                   Digest &bDigest)
{
    // Messages too long for the stack buffers are streamed one after the other, with the same
    // digests as a result.
    if (aSize + 9 > kMaxPadded || bSize + 9 > kMaxPadded) {
        Sha1 first;
        first.update(a, aSize);
        aDigest = first.finish();
        Sha1 second;
        second.update(b, bSize);
        bDigest = second.finish();
        return;
    }
    hashTwoFrom(kInitialState, 0, a, aSize, b, bSize, aDigest, bDigest);
}

// Reads exactly 64 bytes and adds no padding, because the state is meant to be continued with the
// rest of a message.
Sha1::Midstate Sha1::afterFirstBlock(const void *block)
{
    Midstate mid;
    std::memcpy(mid.state, kInitialState, sizeof mid.state);
    compress(mid.state, static_cast<const std::uint8_t *>(block), 1);
    return mid;
}

void Sha1::hashTwoAfter(const Midstate &start, const void *aRest, std::size_t aRestSize, const void *bRest,
                        std::size_t bRestSize, Digest &aDigest, Digest &bDigest)
{
    if (aRestSize + 9 > kMaxPadded || bRestSize + 9 > kMaxPadded) {
        const auto one = [&start](const void *rest, std::size_t size) {
            Sha1 sha;
            std::memcpy(sha.m_state, start.state, sizeof sha.m_state);
            // The block already in the saved state must count towards the length that finish()
            // writes. The block buffer stays empty, as 64 bytes leave no remainder.
            sha.m_totalBytes = 64;
            sha.update(rest, size);
            return sha.finish();
        };
        aDigest = one(aRest, aRestSize);
        bDigest = one(bRest, bRestSize);
        return;
    }
    hashTwoFrom(start.state, 64, aRest, aRestSize, bRest, bRestSize, aDigest, bDigest);
}

} // namespace kelm
