// Renders the intro's sound and compares it with the fingerprint of the native build; built
// by the cross compiler and run on the other platform.
#include "crossbuild/introsoundfingerprint.h"
#include "features/intro/introsynth.h"

#include <cinttypes>
#include <cstdio>

int main()
{
    const std::vector<std::uint8_t> wav = kelm::intro::renderIntroSound();
    const std::uint64_t got = kelm::test::fingerprint(wav.data(), wav.size());
    std::printf("intro sound: %zu bytes, fingerprint %016" PRIx64 " (expected %016" PRIx64 ")\n",
                wav.size(), got, kelm::test::IntroSoundFingerprint);
    return got == kelm::test::IntroSoundFingerprint && wav.size() == 720044 ? 0 : 1;
}
