// The intro's synthesised sound: the WAV file's layout, the score's timing, the shaping
// steps, and the exact bytes, which every platform must reproduce.
#include "crossbuild/introsoundfingerprint.h"
#include "features/intro/introsound.h"
#include "features/intro/introsynth.h"

#include "support/testmedia.h"
#include "support/waitfor.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace kelm;
using namespace kelm::intro;

namespace {

std::uint32_t u32At(const std::vector<std::uint8_t> &b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16
        | std::uint32_t(b[at + 3]) << 24;
}

std::uint16_t u16At(const std::vector<std::uint8_t> &b, std::size_t at)
{
    return std::uint16_t(b[at] | b[at + 1] << 8);
}

std::string textAt(const std::vector<std::uint8_t> &b, std::size_t at)
{
    return std::string(reinterpret_cast<const char *>(b.data() + at), 4);
}

int sampleAt(const std::vector<std::uint8_t> &wav, std::size_t index)
{
    return std::int16_t(u16At(wav, 44 + 2 * index));
}

// One render for the whole program: it is the slow part.
const std::vector<std::uint8_t> &introWav()
{
    static const std::vector<std::uint8_t> wav = renderIntroSound();
    return wav;
}

} // namespace

TEST(IntroSynth, WavFileLayout)
{
    const std::vector<std::uint8_t> &wav = introWav();
    ASSERT_EQ(wav.size(), 720044u);
    EXPECT_EQ(textAt(wav, 0), "RIFF");
    EXPECT_EQ(u32At(wav, 4), 720036u);
    EXPECT_EQ(textAt(wav, 8), "WAVE");
    EXPECT_EQ(textAt(wav, 12), "fmt ");
    EXPECT_EQ(u32At(wav, 16), 16u);
    EXPECT_EQ(u16At(wav, 20), 1); // PCM
    EXPECT_EQ(u16At(wav, 22), 1); // mono
    EXPECT_EQ(u32At(wav, 24), 48000u);
    EXPECT_EQ(u32At(wav, 28), 96000u);
    EXPECT_EQ(u16At(wav, 32), 2);
    EXPECT_EQ(u16At(wav, 34), 16);
    EXPECT_EQ(textAt(wav, 36), "data");
    EXPECT_EQ(u32At(wav, 40), 720000u);
    // Little-endian, byte by byte.
    EXPECT_EQ(std::vector<std::uint8_t>(wav.begin() + 24, wav.begin() + 32),
              (std::vector<std::uint8_t>{0x80, 0xBB, 0x00, 0x00, 0x00, 0x77, 0x01, 0x00}));

    // A tool that knows WAV reads it as 7.5 s of 16-bit mono.
    QTemporaryDir dir;
    QFile file(dir.filePath("intro.wav"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char *>(wav.data()), qsizetype(wav.size()));
    file.close();
    const auto info = test::TestMedia::probe(file.fileName());
    ASSERT_TRUE(info) << info.errorMessage().toStdString();
    EXPECT_NEAR(info->durationSeconds, 7.5, 0.001);
    EXPECT_TRUE(info->hasAudio);
    EXPECT_FALSE(info->hasVideo);
    EXPECT_TRUE(info->codecs.contains(QStringLiteral("pcm_s16le"))) << info->codecs.join(',').toStdString();
}

// The exact bytes: a change of compiler flags (a fused multiply-add moves the bells by a
// sample), of maths library or of the mixing order shows here first.
TEST(IntroSynth, SamplesAreTheSameAtEveryRender)
{
    EXPECT_EQ(test::fingerprint(introWav().data(), introWav().size()), test::IntroSoundFingerprint);

    // The app's render: the voices on worker threads, then mixed in their fixed order.
    QFuture<QByteArray> background = IntroSound::renderInBackground();
    ASSERT_TRUE(test::waitFor([&] { return background.isFinished(); }, std::chrono::seconds(60)));
    const QByteArray bytes = background.result();
    EXPECT_EQ(test::fingerprint(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())),
              test::IntroSoundFingerprint);
}

TEST(IntroSynth, ScoreTiming)
{
    const std::vector<IntroVoice> &table = introVoiceTable();
    ASSERT_EQ(table.size(), 69u);

    long long total = 0;
    for (const IntroVoice &v : table) {
        total += sampleIndex(v.length);
        // Every voice is over by 6.5 s, so none loses samples at the buffer's end.
        EXPECT_LE(sampleIndex(v.start) + sampleIndex(v.length), sampleIndex(6.5));
    }
    EXPECT_EQ(total, 3255360);

    // Start indices truncate the double product: one sample before the exact one.
    struct Start {
        std::size_t row; // 0-based
        int index;
    };
    for (const Start &s : {Start{44, 108479}, Start{52, 122399}, Start{55, 192959}, Start{62, 198719}}) {
        EXPECT_EQ(sampleIndex(table[s.row].start), s.index) << "row " << s.row + 1;
    }
    EXPECT_DOUBLE_EQ(table[44].start, 2.26);
    EXPECT_EQ(table[55].kind, VoiceKind::Pluck);
    EXPECT_EQ(table[62].kind, VoiceKind::Bell);

    const int pluckLengths[6] = {26400, 30240, 34080, 37920, 41760, 45600};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(sampleIndex(table[std::size_t(54 + k)].length), pluckLengths[k]) << "pluck " << k;
        EXPECT_EQ(renderVoice(table[std::size_t(54 + k)]).size(), std::size_t(pluckLengths[k]));
    }
}

TEST(IntroSynth, EnvelopePhases)
{
    // n = 100, attack 0.1, decay 0.2, release 0.3: A = 10, D = 20, R = 30, S = 40.
    const std::vector<double> e = adsrEnvelope(100, 0.1, 0.2, 0.3, 0.5, 2.0);
    ASSERT_EQ(e.size(), 100u);
    struct Case {
        int j;
        double factor;
    };
    for (const Case &c : {Case{0, 0.0}, Case{5, 1.0}, Case{10, 2.0}, Case{20, 1.5}, Case{29, 2 * (1 - 19.0 / 20 * 0.5)},
                          Case{30, 1.0}, Case{69, 1.0}, Case{70, 1.0}, Case{85, (1 - 15.0 / 30) * 1.0},
                          Case{99, (1 - 29.0 / 30) * 1.0}}) {
        EXPECT_NEAR(e[std::size_t(c.j)], c.factor, 1e-12) << "j = " << c.j;
    }

    // Fractions adding up past 1 leave no sustain, and the release starts where the decay ends.
    const std::vector<double> over = adsrEnvelope(1000, 0.45, 0.15, 0.5, 0.85, 1.0);
    EXPECT_NEAR(over[600], 0.85, 1e-12);
    EXPECT_NEAR(over[999], (1 - 399.0 / 500) * 0.85, 1e-12);

    // Voices too short for four phases still give n finite factors.
    for (int n : {1, 2, 3}) {
        const std::vector<double> tiny = adsrEnvelope(n, 0.5, 0.5, 0.5, 0.8, 1.0);
        ASSERT_EQ(tiny.size(), std::size_t(n));
        for (double f : tiny)
            EXPECT_TRUE(std::isfinite(f) && f >= 0 && f <= 1) << "n = " << n << ": " << f;
    }
    EXPECT_TRUE(adsrEnvelope(0, 0.1, 0.1, 0.1, 0.5, 1.0).empty());
}

TEST(IntroSynth, MixingDropsWhatFallsPastTheEnd)
{
    // 0.5 s is sample 24000: two of the five samples still fit.
    Samples buffer(24002, 1.0);
    mixVoiceAt(buffer, Samples{0.5, 0.5, 0.5, 0.5, 0.5}, 0.5);
    EXPECT_EQ(buffer[23999], 1.0);
    EXPECT_EQ(buffer[24000], 1.5);
    EXPECT_EQ(buffer[24001], 1.5);
}

TEST(IntroSynth, ShapingSteps)
{
    // A nearly silent buffer is not blown up to full scale.
    Samples quiet{0.001, -0.0005};
    normalisePeak(quiet);
    EXPECT_EQ(quiet, (Samples{0.001, -0.0005}));
    Samples loud{0.0011, -0.00055};
    normalisePeak(loud);
    EXPECT_NEAR(loud[0], 0.88, 1e-12);
    EXPECT_NEAR(loud[1], -0.44, 1e-12);

    Samples saturated{1.0, -2.0, 0.0};
    softSaturate(saturated);
    EXPECT_NEAR(saturated[0], 1 / 1.35, 1e-15);
    EXPECT_NEAR(saturated[1], -2 / 1.7, 1e-15);

    // The fade starts at 5.2 s: that sample is untouched, the last one nearly silent.
    Samples full(SoundSamples, 1.0);
    fadeOutTail(full);
    EXPECT_EQ(full[FadeStartSample - 1], 1.0);
    EXPECT_EQ(full[FadeStartSample], 1.0);
    EXPECT_NEAR(full[SoundSamples - 1], 1.0 / 110400, 1e-12);
    EXPECT_NEAR(full[FadeStartSample + 55200], 0.5, 1e-12);
    // A buffer that ends before the fade would start is left as it is.
    Samples shortBuffer(1000, 0.5);
    fadeOutTail(shortBuffer);
    EXPECT_EQ(shortBuffer, Samples(1000, 0.5));
}

TEST(IntroSynth, SampleEncoding)
{
    struct Case {
        double x;
        int encoded;
    };
    const Case cases[] = {
        {1.0, 32767}, {-1.0, -32767}, {0.5, 16383}, {-0.5, -16383}, // truncated towards zero
        {2.0, 32767}, {-2.0, -32768},                                 // clamped first
        {1e-5, 0},    {0.0, 0},
    };
    Samples samples;
    for (const Case &c : cases)
        samples.push_back(c.x);
    const std::vector<std::uint8_t> wav = encodeWav(samples);
    ASSERT_EQ(wav.size(), 44 + 2 * samples.size());
    EXPECT_EQ(u32At(wav, 4), 36 + 2 * samples.size());
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(sampleAt(wav, i), cases[i].encoded) << "x = " << cases[i].x;
}

TEST(IntroSynth, RenderedLevels)
{
    const Samples buffer = renderIntroBuffer();
    ASSERT_EQ(buffer.size(), std::size_t(SoundSamples));
    double peak = 0;
    for (double x : buffer)
        peak = std::max(peak, std::abs(x));
    EXPECT_NEAR(peak, 0.88, 1e-12);

    // So no encoded sample goes past trunc(0.88 × 32767) and nothing is clipped.
    const std::vector<std::uint8_t> &wav = introWav();
    int loudest = 0;
    for (std::size_t i = 0; i < std::size_t(SoundSamples); ++i)
        loudest = std::max(loudest, std::abs(sampleAt(wav, i)));
    EXPECT_GE(loudest, 28833);
    EXPECT_LE(loudest, 28834);
    // The last voice ends at 6.5 s: from there on the file is silence, not a stray tail.
    const auto silent = std::find_if(buffer.begin() + sampleIndex(6.5), buffer.end(), [](double x) { return x != 0; });
    EXPECT_EQ(silent, buffer.end()) << "sound at sample " << (silent - buffer.begin());
    EXPECT_NE(buffer[sampleIndex(6.5) - 1], 0.0);
}
