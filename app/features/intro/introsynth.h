#pragma once

// The intro's sound, made by the program at every start: 69 voices mixed into 7.5 s of
// 48 kHz mono, shaped and encoded as a 16-bit PCM WAV file.
//
// Plain standard C++ with no Qt, so that the same source can be built by any compiler and
// checked to give the same samples everywhere. This folder's synthesis sources are built
// without floating-point contraction: a fused multiply-add rounds differently, and one
// rounding is enough to move a voice's start by one sample (see sampleIndex).

#include <cstdint>
#include <vector>

namespace kelm::intro {

using Samples = std::vector<double>;

inline constexpr int SampleRate = 48000;
inline constexpr int SoundSamples = 360000; // 7.5 s
inline constexpr int FadeStartSample = 249600; // 5.2 s

// trunc(seconds × 48000) in double precision: the sample count of a voice of that length,
// or the first buffer index of a voice starting then (2.26 s gives 108479).
int sampleIndex(double seconds);

// n gain factors: linear attack, decay to the sustain level, hold, linear release. The
// fractions are of n; each phase is at least one sample.
std::vector<double> adsrEnvelope(int n, double attack, double decay, double release,
                                 double sustain, double gain);

double softClip(double x);

// The sustained tones, each (f in Hz, length in seconds, gain); see the .cpp for their
// envelopes, vibrato and overtones.
Samples renderToneA(double f, double length, double gain);
Samples renderToneB(double f, double length, double gain);
Samples renderToneC(double f, double length, double gain);
Samples renderToneD(double f, double length, double gain);
Samples renderToneE(double f, double length, double gain);
Samples renderToneF(double f, double length, double gain);
Samples renderToneG(double f, double length, double gain);
Samples renderToneH(double f, double length, double gain);
Samples renderToneI(double f, double length, double gain);

// The other voices, each of n samples.
Samples renderDrone(double f, double gain, int n);
Samples renderSparkle(int n);
Samples renderDrop(double f, double gain, int n);
Samples renderImpact(double f, double gain, int n);
Samples renderClickLow(int n);
Samples renderClickHigh(int n);
Samples renderRiser(int n);
Samples renderMetal(double f, double gain, int n);
Samples renderPluck(double f, int n);
Samples renderBell(double f, double gain, int n);
Samples renderGlint(double f, double gain, int n);
Samples renderKick(double f, double amplitude, int n);
Samples renderSweep(int n);

// Adds the voice into the buffer from sampleIndex(startSeconds) on; what would fall past
// the buffer's end is dropped.
void mixVoiceAt(Samples &buffer, const Samples &voice, double startSeconds);

// x / (1 + 0.35 |x|) on every sample.
void softSaturate(Samples &buffer);
// Scales the buffer so that its largest magnitude is 0.88; a buffer whose peak is at most
// 0.001 is left alone.
void normalisePeak(Samples &buffer);
// Fades linearly from FadeStartSample to nothing at the end.
void fadeOutTail(Samples &buffer);

// 16-bit PCM mono WAV at 48 kHz: a 44-byte header, then each sample as
// trunc(clamp(x × 32767, −32768, 32767)), low byte first.
std::vector<std::uint8_t> encodeWav(const Samples &samples);

enum class VoiceKind {
    ToneA, ToneB, ToneC, ToneD, ToneE, ToneF, ToneG, ToneH, ToneI,
    Drone, Sparkle, Drop, Impact, ClickLow, ClickHigh, Riser, Metal, Pluck, Bell, Glint,
    Kick, Sweep,
};

// One row of the score: when a voice starts, what it is, and its parameters (0 where the
// voice has none).
struct IntroVoice {
    double start = 0;
    VoiceKind kind = VoiceKind::Drone;
    double f = 0;
    double length = 0;
    double gain = 0;
};

// The 69 voices in the order they are mixed.
const std::vector<IntroVoice> &introVoiceTable();

Samples renderVoice(const IntroVoice &voice);

// The rendered voices (one per table row, in table order) mixed in that order, then
// saturated, normalised and faded: 360000 samples. The voices may be rendered anywhere,
// in any order; mixing in table order keeps every sum, and so every sample, the same.
Samples mixIntroVoices(const std::vector<Samples> &voices);

// renderVoice of every row, then mixIntroVoices.
Samples renderIntroBuffer();

// The bytes of the intro's WAV file (720044 bytes). Pure and deterministic.
std::vector<std::uint8_t> renderIntroSound();

} // namespace kelm::intro
