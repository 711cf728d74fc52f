#pragma once

#include <QColor>
#include <QPointF>
#include <QPolygonF>
#include <QSizeF>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelm::intro {

// The intro's own pseudo-random generator (SplitMix64): a fixed algorithm, so that seed 42
// gives the same scene with every compiler and standard library, which the standard
// distributions do not promise.
class IntroRandom {
public:
    explicit IntroRandom(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t nextBits();
    // Uniform in [0, 1), from the top 53 bits.
    double nextDouble();
    // Uniform in 0..3, from the top two bits.
    int nextQuarter();

private:
    std::uint64_t m_state;
};

inline constexpr std::uint64_t IntroSeed = 42;
inline constexpr int StarCount = 300;
inline constexpr int ParticleCount = 600;
inline constexpr int ParticlesPerLetter = 150;
inline constexpr double LogoUnitPixels = 80;

struct IntroStar {
    double x = 0;
    double y = 0;
    double z = 0; // depth
    double size = 0;
};

struct LogoParticle {
    QPointF target; // in logo units, y down
    double startX = 0;
    double startY = 0;
    double startZ = 0;
    double delay = 0; // fraction of the particle timeline before it moves
    double size = 0;
    int colourIndex = 0;
    QColor colour;
};

struct LightRing {
    double radius = 0;
    double tiltX = 0; // radians
    double tiltY = 0;
    QColor colour;
    double strokeWidth = 0;
};

struct IntroSceneData {
    std::vector<IntroStar> stars;
    std::vector<LogoParticle> particles;
    std::array<LightRing, 3> rings;
};

// 300 stars, then 600 particles in index order, from one generator seeded with 42; and the
// three fixed rings.
IntroSceneData buildIntroScene();

// The colours particles draw from: gold, pale gold, cyan, white.
const std::array<QColor, 4> &particleColours();

// Where particle i settles, in logo units: letter i div 150 (K, E, L, M centred at
// x = −1.8, −0.6, 0.6, 1.8), at (i mod 150) / 150 of the way along that letter's strokes.
QPointF logoTarget(int i);
// The point at parameter t in [0, 1] along the strokes of letter 0..3, relative to the
// letter's centre (within ±0.35 across and ±0.6 down).
QPointF letterPoint(int letter, double t);

// --- What each layer draws at a given progress; W×H is the layer's size, its centre the
// screen centre. Non-finite positions give nothing.

// The star field's speed: up to 1 over the first 60 % of its timeline, then up to 4.
double starSpeed(double progress);

struct StarMark {
    QPointF point;
    bool streak = false;
    QPointF tail;  // where the streak starts (the same star slightly deeper)
    double radius = 0; // of the dot
    double strokeWidth = 0;
    int alpha = 0;
};
std::optional<StarMark> starMark(const IntroStar &star, double progress, QSizeF size);

// Elastic ease-out: overshoots, then settles on 1.
double elasticOut(double m);

struct ParticleMark {
    QPointF point;
    double scale = 0;   // e: the particle's size after projection
    double arrival = 0; // m: 0 before it moves, 1 once it arrived
};
std::optional<ParticleMark> particleMark(const LogoParticle &particle, double progress,
                                         QSizeF size);

// The 81 projected points of ring j turned by `angle`.
QPolygonF ringPoints(const LightRing &ring, int j, double angle, QSizeF size);

} // namespace kelm::intro
