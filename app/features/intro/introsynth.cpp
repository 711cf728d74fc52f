/*
 * Synthesises the intro's sound from arithmetic alone and packs it as a WAV file. A fixed table
 * lists the voices; renderVoice turns an entry into samples, and mixIntroVoices adds them at their
 * start times, then saturates, normalises and fades the sum, in that order. Voices share no
 * mutable state, so they can be rendered in parallel as long as they are handed to the mix in
 * table order. Most renderers compute a sample from t, the seconds since the voice began, and u,
 * the fraction of the voice that has passed, so changing a length also stretches its envelope.
 */
#include "features/intro/introsynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelm::intro {

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2.0 * std::numbers::pi;

// clamp that stays defined when lo > hi (it gives hi), unlike std::clamp; only a voice of
// one sample gets there.
int clampInt(int x, int lo, int hi)
{
    return std::min(std::max(x, lo), hi);
}

double clampReal(double x, double lo, double hi)
{
    return std::min(std::max(x, lo), hi);
}

// Counts from the voice's own first sample, so a voice sounds the same wherever the table places
// it.
double timeOf(int j)
{
    return j / double(SampleRate);
}

// Where a rising depth (vibrato, overtone) reaches 1: over the first 1/k of the voice.
double ramp(double k, double u)
{
    return std::min(k * u, 1.0);
}

// Attack, decay and release are fractions of the voice's length; sustain is a level relative to
// the gain.
struct ToneShape {
    double attack, decay, release, sustain;
};

// A tone: n samples of body(θ, t, u) × envelope, with θ = 2πf × vibrato(t, u) × t. The
// vibrato scales the whole phase (it is not integrated), which is part of the sound.
template <typename Vibrato, typename Body>
Samples renderTone(double f, double length, double gain, ToneShape shape, Vibrato vibrato,
                   Body body)
{
    // The tones take their length in seconds and convert it here, the same way renderVoice does
    // for the other voices.
    const int n = sampleIndex(length);
    const std::vector<double> envelope =
        adsrEnvelope(n, shape.attack, shape.decay, shape.release, shape.sustain, gain);
    const double omega = TwoPi * f;
    // The lower bound keeps a negative n from turning into a huge unsigned size; such a voice
    // comes out empty.
    Samples out(std::size_t(std::max(n, 0)));
    for (int j = 0; j < n; ++j) {
        const double t = timeOf(j);
        const double u = j / double(n);
        const double v = vibrato(t, u);
        // Since v multiplies the whole phase, the pitch swing grows with t. For renderToneB v
        // changes by up to 0.006 × 2π × 6 ≈ 0.226 per second, so two seconds in the pitch swings
        // by about 45 % either way. Integrating the phase would remove that growth.
        const double theta = omega * v * t;
        // The body's third argument is the vibrato factor v, not u. renderToneF needs it for its
        // fixed partials. The gain is already inside the envelope.
        out[std::size_t(j)] = body(theta, t, v) * envelope[std::size_t(j)];
    }
    return out;
}

// A voice of n samples, sample j = fn(t, u).
template <typename Fn>
Samples renderSamples(int n, Fn fn)
{
    Samples out(std::size_t(std::max(n, 0)));
    for (int j = 0; j < n; ++j)
        out[std::size_t(j)] = fn(timeOf(j), j / double(n));
    return out;
}

// A rise to 1 over the first `peak` of the voice, then a fall to 0 at its end.
double triangle(double u, double peak)
{
    // Needs a peak strictly between 0 and 1, as both sides divide by it. The last sample has u =
    // (n - 1) / n, so it ends just above 0.
    return u < peak ? u / peak : 1.0 - (u - peak) / (1.0 - peak);
}

} // namespace

int sampleIndex(double seconds)
{
    // Lengths and start times both go through this truncation. Rounding instead could move a voice
    // or change its length by one sample, and with it the rendered bytes.
    return int(std::trunc(seconds * SampleRate));
}

// Splits n samples into attack, decay, sustain and release, the sustain taking what the others
// leave. With n = 100 and renderToneD's shape the parts are 8, 10, 57 and 25 samples.
std::vector<double> adsrEnvelope(int n, double attack, double decay, double release,
                                 double sustain, double gain)
{
    if (n <= 0)
        return {};
    // Attack and release last at least one sample, so neither divides by zero below. The decay can
    // be 0, when the attack fills the voice, and its branch is then not reached.
    const int a = clampInt(int(std::trunc(attack * n)), 1, n);
    const int d = clampInt(int(std::trunc(decay * n)), 1, n - a);
    const int r = clampInt(int(std::trunc(release * n)), 1, n);
    // renderToneA's shares add up to 1.1, so its sustain is clamped to 0 and the release is cut by
    // the voice's end. With n = 100 the release starts at sample 60, and the last sample stands at
    // (1 - 39 / 50) × 0.85 = 0.187 of the gain.
    const int s = clampInt(n - a - d - r, 0, n);
    std::vector<double> out(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        double factor;
        if (j < a)
            factor = j / double(a);
        else if (j < a + d)
            factor = 1.0 - (j - a) / double(d) * (1.0 - sustain);
        else if (j < a + d + s)
            factor = sustain;
        else
            factor = clampReal(1.0 - (j - a - d - s) / double(r), 0.0, 1.0) * sustain;
        out[std::size_t(j)] = factor * gain;
    }
    return out;
}

double softClip(double x)
{
    // Keeps the sign and bends loud values more than quiet ones: 0.1 gives about 0.097 and 1 gives
    // about 0.78. It adds overtones as well as lowering the level.
    return x / (1.0 + 0.28 * std::abs(x));
}

Samples renderToneA(double f, double length, double gain)
{
    return renderTone(
        f, length, gain, {0.45, 0.15, 0.5, 0.85},
        [](double t, double) { return 1.0 + 0.007 * std::sin(TwoPi * 0.65 * t); },
        [](double th, double, double) {
            // The ratios miss whole numbers and simple fractions slightly, so the partials drift
            // against each other and the waveform keeps changing. The divisor 1.74 is the sum of
            // the weights, which keeps the body within ±1.
            return (std::sin(th) + 0.38 * std::sin(1.498 * th) + 0.22 * std::sin(2.002 * th)
                    + 0.14 * std::sin(2.997 * th))
                / 1.74;
        });
}

Samples renderToneB(double f, double length, double gain)
{
    return renderTone(
        f, length, gain, {0.3, 0.08, 0.45, 0.88},
        [](double t, double u) { return 1.0 + 0.006 * std::sin(TwoPi * 6.0 * t) * ramp(2.0, u); },
        [](double th, double t, double) {
            // The inner 1.8 Hz wobble moves the fundamental alone, so it drifts against its two
            // overtones. As it multiplies the phase, the drift widens as the note goes on.
            return (std::sin(th * (1.0 + 0.003 * std::sin(TwoPi * 1.8 * t)))
                    + 0.38 * std::sin(2.0 * th) + 0.16 * std::sin(3.0 * th))
                / 1.54;
        });
}

Samples renderToneC(double f, double length, double gain)
{
    return renderTone(
        f, length, gain, {0.05, 0.2, 0.4, 0.75},
        [](double t, double u) { return 1.0 + 0.005 * std::sin(TwoPi * 5.2 * t) * ramp(1.5, u); },
        [](double th, double, double) {
            // Dividing by the sum of the weights comes before the clip, so softClip sees at most
            // ±1 and the body stays within about ±0.78. Clipping the raw sum would colour the tone
            // more strongly.
            return softClip((std::sin(th) + 0.55 * std::sin(2.0 * th) + 0.3 * std::sin(3.0 * th)
                             + 0.18 * std::sin(4.0 * th) + 0.08 * std::sin(5.0 * th))
                            / 2.11);
        });
}

Samples renderToneD(double f, double length, double gain)
{
    return renderTone(
        f, length, gain, {0.08, 0.1, 0.25, 0.88},
        [](double t, double u) { return 1.0 + 0.004 * std::sin(TwoPi * 6.0 * t) * ramp(2.0, u); },
        [](double th, double, double) {
            // The three terms at the note's own frequency, shifted by 0, 0.3 and 0.7 radians, add
            // up to a single sine of about 1.70. They strengthen the fundamental and do not beat
            // against each other.
            return softClip((std::sin(th) + 0.42 * std::sin(2.0 * th) + 0.55 * std::sin(th + 0.3)
                             + 0.28 * std::sin(3.0 * th) + 0.2 * std::sin(th + 0.7)
                             + 0.12 * std::sin(2.0 * th + 0.5))
                            / 3.0);
        });
}

Samples renderToneE(double f, double length, double gain)
{
    return renderTone(
        f, length, gain, {0.38, 0.15, 0.42, 0.8},
        [](double t, double) { return 1.0 + 0.006 * std::sin(TwoPi * 0.75 * t); },
        [](double th, double, double) {
            // The weights add up to 1.77, so the clip again works on a value within ±1.
            return softClip((std::sin(th) + 0.45 * std::sin(2.0 * th) + 0.22 * std::sin(3.0 * th)
                             + 0.1 * std::sin(4.0 * th))
                            / 1.77);
        });
}

Samples renderToneF(double f, double length, double gain)
{
    return renderTone(
        f, length, gain, {0.25, 0.12, 0.3, 0.8},
        [](double t, double u) { return 1.0 + 0.005 * std::sin(TwoPi * 5.8 * t) * ramp(2.5, u); },
        [](double th, double t, double v) {
            // Two faint fixed partials that follow the vibrato but not the note.
            return (std::sin(th) + 0.4 * std::sin(2.0 * th)
                    + 0.2 * 0.15 * std::sin(TwoPi * 800.0 * v * t) + 0.15 * std::sin(3.0 * th)
                    + 0.08 * 0.08 * std::sin(TwoPi * 1200.0 * v * t))
                / 1.83;
        });
}

Samples renderToneG(double f, double length, double gain)
{
    return renderTone(
        f, length, gain, {0.22, 0.12, 0.28, 0.78},
        [](double t, double) { return 1.0 + 0.004 * std::sin(TwoPi * 5.5 * t); },
        [](double th, double, double) {
            return softClip((std::sin(th) + 0.6 * std::sin(2.0 * th) + 0.28 * std::sin(3.0 * th)
                             + 0.12 * std::sin(4.0 * th) + 0.05 * std::sin(5.0 * th))
                            / 2.05);
        });
}

Samples renderToneH(double f, double length, double gain)
{
    return renderTone(
        f, length, gain, {0.35, 0.15, 0.4, 0.78},
        [](double t, double u) { return 1.0 + 0.002 * std::sin(TwoPi * 4.5 * t) * ramp(2.0, u); },
        [](double th, double, double) {
            return (std::sin(th) + 0.42 * std::sin(2.0 * th) + 0.18 * std::sin(3.0 * th)) / 1.6;
        });
}

Samples renderToneI(double f, double length, double gain)
{
    return renderTone(
        f, length, gain, {0.18, 0.1, 0.32, 0.82},
        [](double t, double u) { return 1.0 + 0.003 * std::sin(TwoPi * 6.5 * t) * ramp(3.0, u); },
        [](double th, double t, double) {
            // The 8.2 Hz tremolo sits inside the clip, so it varies the tone colour slightly along
            // with the loudness.
            return softClip((std::sin(th) + 0.5 * std::sin(2.0 * th) + 0.22 * std::sin(3.0 * th)
                             + 0.1 * std::sin(4.0 * th) + 0.04 * std::sin(5.0 * th))
                            * (1.0 + 0.008 * std::sin(TwoPi * 8.2 * t)) / 1.86);
        });
}

Samples renderDrone(double f, double gain, int n)
{
    return renderSamples(n, [=](double t, double u) {
        // Loudest at 15 % of the voice, then falling for the rest. The 2.3 Hz wobble scales the
        // phase as in renderTone, so it too widens with time.
        return triangle(u, 0.15) * gain
            * std::sin(TwoPi * f * (1.0 + 0.02 * std::sin(TwoPi * 2.3 * t)) * t);
    });
}

Samples renderSparkle(int n)
{
    return renderSamples(n, [](double t, double u) {
        // Level and pitch are fixed here: the peak is 0.3 × 0.12 = 0.036, and the table's zeros
        // for this kind are not read.
        return std::sin(TwoPi * 800.0 * (1.0 + 0.02 * std::sin(TwoPi * 0.6 * t)) * t) * 0.3 * 0.12
            * triangle(u, 0.3);
    });
}

Samples renderDrop(double f, double gain, int n)
{
    return renderSamples(n, [=](double t, double u) {
        // The phase factor falls from 3.5 towards 1: for f = 30 it corresponds to 105 at the start
        // and about 42 a tenth of the way in. It depends on u, so a longer voice drops more
        // slowly.
        const double phi = TwoPi * f * (1.0 + 2.5 * std::exp(-18.0 * u)) * t;
        return (std::sin(phi) + 0.3 * std::sin(2.0 * phi) + 0.08 * std::sin(3.0 * phi)) / 1.38
            * std::exp(-3.8 * u) * gain;
    });
}

Samples renderImpact(double f, double gain, int n)
{
    return renderSamples(n, [=](double t, double u) {
        // t × exp(-7u) peaks at u = 1/7 and then shrinks, so the phase runs forward and then back.
        // For f = 65 over 0.2 s it reaches about 0.68 of a turn, which makes this a thump and not
        // a pitched note.
        const double phi = TwoPi * f * std::exp(-7.0 * u) * t;
        // The overtones die faster than the fundamental, and there is no divisor: their weights
        // can add up to 1.4 times the gain near the start.
        return std::exp(-5.0 * u) * gain
            * (std::sin(phi) + 0.28 * std::exp(-4.0 * u) * std::sin(2.0 * phi)
               + 0.12 * std::exp(-8.0 * u) * std::sin(3.0 * phi));
    });
}

Samples renderClickLow(int n)
{
    // The arguments are radians per second, without a factor 2π.
    return renderSamples(n, [](double t, double u) {
        // At the table's 0.08 s the decay has a time constant of 1 ms. The three frequencies come
        // to about 398, 764 and 1162 Hz.
        return 0.55 * std::exp(-80.0 * u)
            * (0.5 * std::sin(2500.0 * t) + 0.3 * std::sin(4800.0 * t)
               + 0.2 * std::sin(7300.0 * t));
    });
}

Samples renderClickHigh(int n)
{
    return renderSamples(n, [](double t, double u) {
        // Softer than the low click but longer, with a time constant of 4 ms at the table's 0.12
        // s. The frequencies are about 1260, 752 and 1801 Hz.
        return 0.35 * std::exp(-30.0 * u)
            * (0.33 * std::sin(7919.0 * t) + 0.33 * std::sin(4723.0 * t)
               + 0.34 * std::sin(11317.0 * t));
    });
}

Samples renderRiser(int n)
{
    return renderSamples(n, [](double t, double u) {
        // A 40 Hz sawtooth phase drives the last partial, which swells nine times.
        const double saw = std::fmod(t, 0.025) * TwoPi * 40.0 / 0.025;
        // The square root makes the level rise quickly and then level off: half of the peak is
        // reached after a quarter of the voice. It stops at full level, with no fall of its own.
        return (0.15 * std::sin(220.0 * t) + 0.15 * std::sin(440.0 * t)
                + 0.35 * std::sin(8831.0 * t) + 0.35 * std::sin(6247.0 * t)
                + 0.35 * std::sin(saw) * std::sin(18.0 * Pi * u))
            / 2.0 * 0.42 * std::sqrt(u);
    });
}

Samples renderMetal(double f, double gain, int n)
{
    return renderSamples(n, [=](double t, double u) {
        const double h = f * t; // radians, no 2π: inharmonic on purpose
        // With f = 4000 the partials lie near 1082, 1464 and 1974 Hz. The voice still has about 8
        // % of its level when it ends.
        return (std::sin(1.7 * h) + std::sin(2.3 * h) + std::sin(3.1 * h)) / 3.0
            * std::exp(-2.5 * u) * gain;
    });
}

Samples renderPluck(double f, int n)
{
    return renderSamples(n, [=](double t, double u) {
        const double phi = TwoPi * f * t;
        // The higher a partial, the faster it fades, so the pluck starts bright and ends close to
        // a plain sine. The overall decay also grows with the note: 5.3 for 261.6 Hz and 6.6 for
        // 523.3 Hz. The level is fixed at 0.48, so the table's gain is not read.
        return (std::sin(phi) + 0.58 * std::exp(-6.0 * u) * std::sin(2.0 * phi)
                + 0.28 * std::exp(-9.0 * u) * std::sin(3.0 * phi)
                + 0.12 * std::exp(-14.0 * u) * std::sin(4.0 * phi)
                + 0.05 * std::exp(-20.0 * u) * std::sin(7.0 * phi))
            / 2.03 * 0.48 * std::exp(-(f / 200.0 + 4.0) * u);
    });
}

Samples renderBell(double f, double gain, int n)
{
    return renderSamples(n, [=](double t, double u) {
        const double phi = TwoPi * f * t;
        // The second partial has no decay of its own, so it rings as long as the fundamental,
        // while the third and fourth mark the strike.
        return (std::sin(phi) + 0.52 * std::sin(2.0 * phi)
                + 0.26 * std::exp(-2.5 * u) * std::sin(3.0 * phi)
                + 0.1 * std::exp(-5.0 * u) * std::sin(4.0 * phi))
            / 1.88 * std::exp(-5.5 * u) * gain;
    });
}

Samples renderGlint(double f, double gain, int n)
{
    return renderSamples(n, [=](double t, double u) {
        const double phi = TwoPi * f * t;
        // The absolute value makes the upper partial swell 1.6 times a second, starting from
        // silence, against a steady lower one.
        return (0.6 * std::sin(phi)
                + 0.4 * std::sin(1.93 * phi) * std::abs(std::sin(TwoPi * 0.8 * t)))
            * std::exp(-4.0 * u) * gain;
    });
}

Samples renderKick(double f, double amplitude, int n)
{
    return renderSamples(n, [=](double t, double u) {
        // As in renderImpact the phase turns back, here at u = 1/5. For f = 82 over 0.45 s it gets
        // about 2.7 turns forward first.
        return std::sin(TwoPi * f * std::exp(-5.0 * u) * t) * amplitude * std::exp(-6.0 * u);
    });
}

Samples renderSweep(int n)
{
    // The only voice whose phase is integrated: a glide from 200 Hz down to 60 Hz.
    Samples out(std::size_t(std::max(n, 0)));
    double phase = 0;
    for (int j = 0; j < n; ++j) {
        const double u = j / double(n);
        // Adding up the steps makes the pitch exactly 200 - 140u² at any moment: 165 Hz halfway,
        // falling faster towards the end. Multiplying by t, as the other voices do, would give a
        // different glide.
        phase += (200.0 - 140.0 * u * u) * TwoPi / SampleRate;
        out[std::size_t(j)] = std::sin(phase) * 0.58 * (1.0 - u);
    }
    return out;
}

// Adds to what the buffer holds, so voices may overlap. Samples that would land before its start
// or past its end are dropped, and the buffer does not grow.
void mixVoiceAt(Samples &buffer, const Samples &voice, double startSeconds)
{
    const long long start = sampleIndex(startSeconds);
    const long long size = (long long)buffer.size();
    for (long long j = 0; j < (long long)voice.size() && start + j < size; ++j) {
        if (start + j >= 0)
            buffer[std::size_t(start + j)] += voice[std::size_t(j)];
    }
}

// Works on the finished sum, because the curve is not linear: bending voices one by one would give
// another result. A sum of 3 comes out at about 1.46, still above 1, so normalisePeak has to
// follow.
void softSaturate(Samples &buffer)
{
    for (double &x : buffer)
        x = x / (1.0 + 0.35 * std::abs(x));
}

void normalisePeak(Samples &buffer)
{
    double peak = 0;
    for (double x : buffer)
        peak = std::max(peak, std::abs(x));
    // A silent buffer would divide by zero and a nearly silent one would be blown up to full
    // level, so both stay as they are.
    if (peak <= 0.001)
        return;
    // A peak of 2.2 gives a scale of 0.4. Quiet mixes are raised in the same way, to 0.88 of full
    // scale.
    const double scale = 0.88 / peak;
    for (double &x : buffer)
        x *= scale;
}

// Scales the samples from FadeStartSample on in a straight line. The last one keeps 1 / span of
// its level, and a buffer that ends before the fade starts is left alone.
void fadeOutTail(Samples &buffer)
{
    const std::size_t length = buffer.size();
    const std::size_t d = std::min<std::size_t>(FadeStartSample, length);
    if (d >= length)
        return;
    const double span = double(length - d);
    for (std::size_t j = d; j < length; ++j)
        buffer[j] *= std::max(0.0, 1.0 - double(j - d) / span);
}

// Writes a 44-byte header followed by 16-bit samples. Shifting the bytes out by hand gives the
// little-endian order that WAV needs on any processor.
std::vector<std::uint8_t> encodeWav(const Samples &samples)
{
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    auto text = [&](const char *four) {
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(four[i]));
    };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    text("RIFF");
    // RIFF counts what follows this field: the 44 header bytes less the 8 written up to here, plus
    // the samples.
    u32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(SampleRate);
    // Bytes per second; the next two fields are bytes per sample frame and bits per sample. The
    // three must change together with the sample format or the channel count.
    u32(SampleRate * 2);
    u16(2);
    u16(16);
    text("data");
    u32(dataBytes);
    for (double x : samples) {
        // The clamp comes before the cast, since converting a value outside the 16-bit range is
        // undefined. A level of 0.88 becomes 28834.
        const auto v = std::int16_t(std::trunc(clampReal(x * 32767.0, -32768.0, 32767.0)));
        u16(std::uint16_t(v));
    }
    return out;
}

// The entries give start, kind, frequency, length and gain, times in seconds. Their order is also
// the order of summing; floating-point addition depends on it, so reordering entries can change
// the bytes.
const std::vector<IntroVoice> &introVoiceTable()
{
    // Built on the first call and constant afterwards. The language guards this initialisation, so
    // worker threads may make the first call at the same time.
    static const std::vector<IntroVoice> table = [] {
        using K = VoiceKind;
        // A frequency or gain of 0 marks a value that the kind's renderer sets itself; it does not
        // mean silence.
        std::vector<IntroVoice> v = {
            {0.0, K::Drone, 30, 0.55, 0.28},
            {0.08, K::Drone, 40, 0.5, 0.22},
            {0.1, K::Sparkle, 0, 0.35, 0},
            {0.3, K::Drop, 30, 0.6, 1.0},
            {0.32, K::Drop, 40, 0.55, 0.85},
            {0.35, K::Drop, 55, 0.5, 0.72},
            {0.3, K::Kick, 82, 0.45, 0.7},
            {0.3, K::ClickLow, 0, 0.08, 0},
            {0.3, K::ClickHigh, 0, 0.12, 0},
            {0.3, K::Sweep, 0, 0.5, 0},
            {0.55, K::ToneI, 165, 1.4, 0.52},
            {0.6, K::ToneI, 220, 1.35, 0.46},
            {0.65, K::ToneI, 277, 1.3, 0.4},
            {0.7, K::ToneI, 330, 1.25, 0.36},
            {0.75, K::ToneI, 440, 1.2, 0.32},
            {0.55, K::ToneH, 55, 1.6, 0.65},
            {0.6, K::ToneH, 82, 1.5, 0.55},
            {0.6, K::Impact, 65, 0.2, 0.55},
            {0.85, K::Impact, 73, 0.2, 0.58},
            {1.1, K::Impact, 87, 0.2, 0.62},
            {1.35, K::Impact, 98, 0.2, 0.68},
            {1.6, K::Impact, 110, 0.22, 0.72},
            {0.7, K::ToneG, 130, 1.2, 0.52},
            {0.8, K::ToneG, 165, 1.1, 0.46},
            {0.9, K::ToneG, 196, 1.0, 0.4},
            {1.2, K::ToneF, 220, 0.85, 0.58},
            {1.25, K::ToneF, 277, 0.8, 0.52},
            {1.3, K::ToneF, 330, 0.75, 0.46},
            {1.35, K::ToneF, 440, 0.7, 0.4},
            {1.2, K::ToneE, 110, 0.8, 0.62},
            {1.25, K::ToneE, 165, 0.75, 0.54},
            {1.4, K::Riser, 0, 0.5, 0},
            {1.8, K::Drop, 28, 0.8, 0.9},
            {1.8, K::Kick, 55, 0.65, 0.8},
            {1.8, K::ToneD, 110, 1.0, 0.75},
            {1.85, K::ToneD, 138, 0.95, 0.68},
            {1.9, K::ToneD, 165, 0.9, 0.62},
            {1.95, K::ToneD, 220, 0.85, 0.56},
            {2.0, K::ToneD, 277, 0.8, 0.5},
            {1.8, K::Metal, 4000, 1.2, 0.6},
            {1.82, K::Metal, 6000, 1.0, 0.45},
            {2.2, K::ToneC, 233.1, 1.8, 0.72},
            {2.22, K::ToneC, 293.7, 1.75, 0.65},
            {2.24, K::ToneC, 349.2, 1.7, 0.6},
            {2.26, K::ToneC, 466.2, 1.65, 0.55},
            {2.2, K::Drone, 58, 1.5, 0.55},
            {2.22, K::Drone, 87, 1.4, 0.48},
            {2.6, K::ToneB, 233.1, 2.0, 0.62},
            {2.62, K::ToneB, 293.7, 1.95, 0.56},
            {2.64, K::ToneB, 349.2, 1.9, 0.5},
            {2.66, K::ToneB, 466.2, 1.85, 0.44},
            {2.5, K::ToneA, 116.5, 2.2, 0.5},
            {2.55, K::ToneA, 174.6, 2.1, 0.44},
            {2.6, K::ToneA, 233.1, 2.0, 0.38},
        };
        // A rising arpeggio of plucks, then bells; start, length and gain computed from k
        // exactly in this form (4.02 s truncates to sample 192959).
        const double plucks[6] = {261.6, 293.7, 329.6, 392.0, 440.0, 523.3};
        for (int k = 0; k < 6; ++k)
            v.push_back({3.8 + 0.22 * k, K::Pluck, plucks[k], 0.55 + 0.08 * k, 0});
        const double bells[6] = {329.6, 440.0, 554.4, 659.3, 880.0, 1108.7};
        // The bells start while the plucks are still playing and get softer as they rise, from 0.4
        // down to 0.2.
        for (int k = 0; k < 6; ++k)
            v.push_back({3.9 + 0.12 * k, K::Bell, bells[k], 0.7, 0.4 - 0.04 * k});
        v.push_back({5.0, K::Glint, 1760, 1.5, 0.28});
        v.push_back({5.2, K::Glint, 2200, 1.3, 0.22});
        v.push_back({5.4, K::Glint, 2640, 1.1, 0.18});
        return v;
    }();
    return table;
}

// Depends on nothing but the given entry, so calls may run side by side and in any order.
Samples renderVoice(const IntroVoice &voice)
{
    const double f = voice.f;
    const double g = voice.gain;
    const double len = voice.length;
    const int n = sampleIndex(len);
    // There is no default branch, so compilers that check enum switches can report a kind without
    // a renderer. A value outside the enum gives an empty voice.
    switch (voice.kind) {
    case VoiceKind::ToneA: return renderToneA(f, len, g);
    case VoiceKind::ToneB: return renderToneB(f, len, g);
    case VoiceKind::ToneC: return renderToneC(f, len, g);
    case VoiceKind::ToneD: return renderToneD(f, len, g);
    case VoiceKind::ToneE: return renderToneE(f, len, g);
    case VoiceKind::ToneF: return renderToneF(f, len, g);
    case VoiceKind::ToneG: return renderToneG(f, len, g);
    case VoiceKind::ToneH: return renderToneH(f, len, g);
    case VoiceKind::ToneI: return renderToneI(f, len, g);
    case VoiceKind::Drone: return renderDrone(f, g, n);
    case VoiceKind::Sparkle: return renderSparkle(n);
    case VoiceKind::Drop: return renderDrop(f, g, n);
    case VoiceKind::Impact: return renderImpact(f, g, n);
    case VoiceKind::ClickLow: return renderClickLow(n);
    case VoiceKind::ClickHigh: return renderClickHigh(n);
    case VoiceKind::Riser: return renderRiser(n);
    case VoiceKind::Metal: return renderMetal(f, g, n);
    case VoiceKind::Pluck: return renderPluck(f, n);
    case VoiceKind::Bell: return renderBell(f, g, n);
    case VoiceKind::Glint: return renderGlint(f, g, n);
    case VoiceKind::Kick: return renderKick(f, g, n);
    case VoiceKind::Sweep: return renderSweep(n);
    }
    return {};
}

// Voices are matched to table entries by index, so they must arrive in table order. If there are
// fewer voices than entries, the remaining entries stay silent.
Samples mixIntroVoices(const std::vector<Samples> &voices)
{
    Samples buffer(SoundSamples, 0.0);
    const std::vector<IntroVoice> &table = introVoiceTable();
    for (std::size_t i = 0; i < table.size() && i < voices.size(); ++i)
        mixVoiceAt(buffer, voices[i], table[i].start);
    // Saturating changes the peak, so it has to precede the normalising; the fade comes last, so
    // the level is set from the unfaded sound.
    softSaturate(buffer);
    normalisePeak(buffer);
    fadeOutTail(buffer);
    return buffer;
}

// Renders the voices one after another on the calling thread and passes them on in table order, as
// mixIntroVoices requires.
Samples renderIntroBuffer()
{
    std::vector<Samples> voices;
    voices.reserve(introVoiceTable().size());
    for (const IntroVoice &voice : introVoiceTable())
        voices.push_back(renderVoice(voice));
    return mixIntroVoices(voices);
}

std::vector<std::uint8_t> renderIntroSound()
{
    return encodeWav(renderIntroBuffer());
}

} // namespace kelm::intro
