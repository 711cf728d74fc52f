#pragma once

// The fingerprint of the intro's sound file: every build of the synthesis, with any
// compiler on any platform, must give these very bytes.

#include <cstddef>
#include <cstdint>

namespace kelm::test {

inline constexpr std::uint64_t IntroSoundFingerprint = 0xa091fcbb554ba0e8ULL;

// FNV-1a, 64 bits: tells two renders apart, and needs nothing beyond the compiler.
inline std::uint64_t fingerprint(const std::uint8_t *bytes, std::size_t size)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

} // namespace kelm::test
