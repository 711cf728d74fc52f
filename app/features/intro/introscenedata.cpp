/*
 * Computes the intro's geometry without painting: one half fixes the scene from a seeded
 * generator, the other turns a scene item and a progress value into screen marks. buildIntroScene
 * draws the random values and takes the particle targets from logoTarget, which walks the letter
 * strokes by length through letterPoint. starMark, particleMark and ringPoints project those items
 * with a perspective division and keep no state between calls. The order of the random draws is
 * part of the scene: moving one changes what follows.
 */
#include "features/intro/introscenedata.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelm::intro {

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;

using Stroke = std::vector<QPointF>;

// The strokes of K, E, L and M inside a letter box of ±0.35 × ±0.6, y down, in the order a
// pen would draw them.
const std::array<std::vector<Stroke>, 4> &letterStrokes()
{
    // K's leg starts at (-0.08, -0.2), which lies on the arm, so the two strokes meet without a
    // gap.
    static const std::array<std::vector<Stroke>, 4> strokes = {{
        // K: stem, arm, leg (the leg leaves the arm).
        {{{-0.35, -0.6}, {-0.35, 0.6}},
         {{0.35, -0.6}, {-0.35, 0.05}},
         {{-0.08, -0.2}, {0.35, 0.6}}},
        // E: top, stem and bottom in one go, then the middle bar.
        {{{0.35, -0.6}, {-0.35, -0.6}, {-0.35, 0.6}, {0.35, 0.6}},
         {{-0.35, 0.0}, {0.25, 0.0}}},
        // L
        {{{-0.35, -0.6}, {-0.35, 0.6}, {0.35, 0.6}}},
        // M: up, down to the middle, up, down.
        {{{-0.35, 0.6}, {-0.35, -0.6}, {0.0, 0.15}, {0.35, -0.6}, {0.35, 0.6}}},
    }};
    return strokes;
}

double strokeLength(const Stroke &stroke)
{
    double length = 0;
    for (std::size_t i = 1; i < stroke.size(); ++i)
        length += QLineF(stroke[i - 1], stroke[i]).length();
    return length;
}

constexpr std::array<double, 4> LetterCentres = {-1.8, -0.6, 0.6, 1.8};

bool finite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

std::uint64_t IntroRandom::nextBits()
{
    // The state advances by an odd constant with unsigned wrap-around, and the mixing below works
    // on a copy, so the sequence depends on the seed and the number of calls alone.
    m_state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double IntroRandom::nextDouble()
{
    // Dropping 11 bits leaves 53, which a double holds exactly, so the largest result is 1 - 2^-53
    // and rounding cannot reach 1.
    return double(nextBits() >> 11) * 0x1.0p-53;
}

int IntroRandom::nextQuarter()
{
    return int(nextBits() >> 62);
}

const std::array<QColor, 4> &particleColours()
{
    // colourIndex stores a position in this list, so reordering it recolours the particles.
    static const std::array<QColor, 4> colours = {QColor(0xD4, 0xAF, 0x37), QColor(0xF7, 0xE2, 0x7A),
                                                  QColor(0x00, 0xE5, 0xFF), QColor(0xFF, 0xFF, 0xFF)};
    return colours;
}

// Walks the strokes by length, so equal steps of t lie equally far apart along the pen's path. L
// is 1.2 + 0.7 = 1.9 long: t = 0.5 leaves 0.95, which ends on the stem at (-0.35, 0.35).
QPointF letterPoint(int letter, double t)
{
    const std::vector<Stroke> &strokes = letterStrokes()[std::size_t(std::clamp(letter, 0, 3))];
    double total = 0;
    for (const Stroke &s : strokes)
        total += strokeLength(s);
    // The pen jumps between strokes without drawing, so only the strokes carry length.
    double left = std::clamp(t, 0.0, 1.0) * total;
    for (const Stroke &s : strokes) {
        for (std::size_t i = 1; i < s.size(); ++i) {
            const QLineF segment(s[i - 1], s[i]);
            if (left <= segment.length())
                return segment.pointAt(left / segment.length());
            left -= segment.length();
        }
    }
    // Reached when rounding leaves a tiny rest after the last segment; the letter's end point
    // stands for it.
    return strokes.back().back();
}

QPointF logoTarget(int i)
{
    // Particle 225 gives letter 1 and t = 75 / 150 = 0.5, which is 1.6 along E's length of 3.2:
    // the point (-0.35, 0.3), moved by -0.6 to (-0.95, 0.3).
    const int letter = std::clamp(i / ParticlesPerLetter, 0, 3);
    const double t = (i % ParticlesPerLetter) / double(ParticlesPerLetter);
    return letterPoint(letter, t) + QPointF(LetterCentres[std::size_t(letter)], 0);
}

IntroSceneData buildIntroScene()
{
    IntroSceneData scene;
    IntroRandom random(IntroSeed);
    scene.stars.reserve(StarCount);
    for (int i = 0; i < StarCount; ++i) {
        IntroStar star;
        star.x = (random.nextDouble() - 0.5) * 2000;
        star.y = (random.nextDouble() - 0.5) * 2000;
        star.z = random.nextDouble() * 1500 + 100;
        star.size = random.nextDouble() * 2 + 0.5;
        scene.stars.push_back(star);
    }
    scene.particles.reserve(ParticleCount);
    for (int i = 0; i < ParticleCount; ++i) {
        LogoParticle p;
        p.target = logoTarget(i);
        const double a = random.nextDouble() * TwoPi;
        const double d = random.nextDouble() * 600 + 100;
        p.startX = std::cos(a) * d;
        p.startY = std::sin(a) * d;
        p.startZ = random.nextDouble() * 800 + 200;
        // A delay below 0.4 leaves more than half of the timeline for the flight and keeps the
        // divisor 1 - delay in particleMark well above zero.
        p.delay = random.nextDouble() * 0.4;
        p.size = random.nextDouble() * 2.5 + 0.8;
        p.colourIndex = random.nextQuarter();
        p.colour = particleColours()[std::size_t(p.colourIndex)];
        scene.particles.push_back(p);
    }
    scene.rings = {{
        {160, 0.4, 0.0, QColor(0xD4, 0xAF, 0x37), 1.8},
        {200, 0.0, 0.5, QColor(0x00, 0xE5, 0xFF), 1.2},
        {240, 0.7, 0.3, QColor(0xF7, 0xE2, 0x7A), 0.9},
    }};
    return scene;
}

double starSpeed(double progress)
{
    // Both pieces give 1 at 0.6, so the speed does not jump there: 0.3 gives 0.5, 0.8 gives 2.5
    // and 1 gives 4.
    return progress < 0.6 ? progress / 0.6 : 1 + (progress - 0.6) / 0.4 * 3;
}

std::optional<StarMark> starMark(const IntroStar &star, double progress, QSizeF size)
{
    const double f = starSpeed(progress);
    // The floor of 10 keeps the divisor positive once a star would have passed the viewer. With z
    // = 900 and f = 1 the depth is 100, so the star sits at 4 times its x and y from the centre.
    const double depth = std::clamp(star.z - 800 * f, 10.0, 2000.0);
    const QPointF centre(size.width() / 2, size.height() / 2);
    auto project = [&](double z) { return QPointF(star.x * 400 / z, star.y * 400 / z) + centre; };

    StarMark mark;
    mark.point = project(depth);
    // Must come before the cast to int below: a NaN depth passes through std::clamp, and
    // converting NaN to int is undefined.
    if (!finite(mark.point))
        return std::nullopt;
    mark.alpha = int(200 * std::clamp(1 - depth / 2000, 0.2, 1.0));
    const double projected = star.size * 400 / depth;
    mark.strokeWidth = std::clamp(projected, 0.5, 4.0);
    mark.radius = projected / 2;
    if (depth < 400 && f > 0.3) {
        mark.streak = true;
        mark.tail = project(depth + 25 * f);
        if (!finite(mark.tail))
            return std::nullopt;
    }
    return mark;
}

double elasticOut(double m)
{
    // The formula gives about 1.0005 at m = 1, so both ends are returned exactly. In between it
    // overshoots, for example to about 1.35 at m = 0.15.
    if (m == 0 || m == 1)
        return m;
    return std::pow(2.0, -10 * m) * std::sin((10 * m - 0.75) * TwoPi / 3) + 1;
}

std::optional<ParticleMark> particleMark(const LogoParticle &p, double progress, QSizeF size)
{
    const double m = std::clamp((progress - p.delay) / (1 - p.delay), 0.0, 1.0);
    if (m == 0)
        return std::nullopt;
    const double r = elasticOut(m);
    // The depth settles at 510 when r is 1. The overshoot brings a particle nearer, but r stays
    // below 1.38 and startZ below 1000, so the divisor stays above 130.
    const double depth = p.startZ * (1 - r) + 510;
    const double x = p.startX + (LogoUnitPixels * p.target.x() - p.startX) * r;
    const double y = p.startY + (LogoUnitPixels * p.target.y() - p.startY) * r;
    ParticleMark mark;
    mark.point = QPointF(x * 500 / depth + size.width() / 2, y * 500 / depth + size.height() / 2);
    if (!finite(mark.point))
        return std::nullopt;
    mark.scale = p.size * 500 / depth;
    mark.arrival = m;
    return mark;
}

QPolygonF ringPoints(const LightRing &ring, int j, double angle, QSizeF size)
{
    // The turn also feeds the tilt and the starting point of the curve, so a ring sways while it
    // rotates.
    const double o = j * TwoPi / 3 + angle;
    const double phi = ring.tiltY + 0.15 * o;
    const double r = ring.radius;
    QPolygonF points;
    points.reserve(81);
    // k = 80 repeats the point of k = 0 up to rounding, which closes the curve when it is drawn as
    // an open line.
    for (int k = 0; k <= 80; ++k) {
        const double u = TwoPi * k / 80 + 0.4 * o;
        // Turned about the x axis by the tilt, then about the y axis by φ, then projected.
        const double y1 = r * std::sin(u) * std::cos(ring.tiltX);
        const double z1 = r * std::sin(u) * std::sin(ring.tiltX);
        const double x2 = r * std::cos(u) * std::cos(phi) + z1 * std::sin(phi);
        const double z2 = -r * std::cos(u) * std::sin(phi) + z1 * std::cos(phi);
        const QPointF p(x2 * 600 / (z2 + 600) + size.width() / 2,
                        y1 * 600 / (z2 + 600) + size.height() / 2);
        if (finite(p))
            points << p;
    }
    return points;
}

} // namespace kelm::intro
