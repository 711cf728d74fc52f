#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelm {

// Streaming SHA-1 for the stable item ids of large playlists. QCryptographicHash costs
// ~0.3 µs per short input, a third of the whole parse budget for 100k entries; this one
// uses the CPU's SHA instructions when present and a portable path otherwise.
class Sha1 {
public:
    using Digest = std::array<std::uint8_t, 20>;

    Sha1();
    void update(const void *data, std::size_t size);
    Digest finish();

    // The digests of two messages. With the SHA instructions the two computations run
    // interleaved: one alone waits on its own round latency most of the time.
    static void hashTwo(const void *a, std::size_t aSize, const void *b, std::size_t bSize,
                        Digest &aDigest, Digest &bDigest);

    // The state after a message's first 64-byte block. Messages that begin with the same
    // block (ids of URLs on one server share their first 48 bytes) need it only once.
    struct Midstate {
        std::uint32_t state[5];
    };
    static Midstate afterFirstBlock(const void *block);
    // hashTwo() of two messages that both begin with the block `start` was made from;
    // aRest and bRest are what follows that block.
    static void hashTwoAfter(const Midstate &start, const void *aRest, std::size_t aRestSize,
                             const void *bRest, std::size_t bRestSize, Digest &aDigest, Digest &bDigest);

    // True when the SHA instruction path is in use (for benchmarks and diagnostics).
    static bool usesCpuInstructions();

    // The digest through the portable path only, whatever the CPU offers (for tests).
    static Digest portableDigest(const void *data, std::size_t size);

private:
    std::uint32_t m_state[5];
    std::uint8_t m_block[64];
    std::size_t m_blockFill = 0;
    std::uint64_t m_totalBytes = 0;
};

} // namespace kelm
