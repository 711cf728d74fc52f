// The intro's scene and what its layers draw at a given moment.
#include "features/intro/centreglowpainter.h"
#include "features/intro/introscene.h"
#include "features/intro/introscenedata.h"
#include "features/intro/lightringpainter.h"
#include "features/intro/logoparticlepainter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace kelm;
using namespace kelm::intro;

namespace {

// Its centre is (640, 360), which is why the expected positions below end in + 640 and + 360.
const QSizeF Screen(1280, 720);

// Paints an item's layer into a transparent image and counts the pixels it touched.
template <typename Painter>
int inkedPixels(Painter &item, QSize size)
{
    item.setSize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this fill the alpha count would mean
    // nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    painter.end();
    int inked = 0;
    // A faint pixel counts as much as a solid one: the result measures covered area, not
    // brightness.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 0;
    return inked;
}

} // namespace

// Replays the builder's draws with a second generator seeded with 42 and compares the results
// exactly. One draw added, dropped or moved in the builder shifts the values after it and fails
// here.
TEST(IntroScene, OwnGeneratorGivesTheSameSceneEverywhere)
{
    // SplitMix64, whose first output from seed 0 is published.
    IntroRandom reference(0);
    EXPECT_EQ(reference.nextBits(), 0xE220A8397B1DCDAFULL);

    // Stars first (four draws each), then each particle: five draws and a colour.
    const IntroSceneData scene = buildIntroScene();
    ASSERT_EQ(scene.stars.size(), 300u);
    ASSERT_EQ(scene.particles.size(), 600u);
    IntroRandom random(42);
    // Declarators are initialised from left to right, so the draws land in the order x, y, z,
    // size. For example, an x draw of 0.75 places the star at (0.75 - 0.5) * 2000 = 500.
    const double sx = random.nextDouble(), sy = random.nextDouble(), sz = random.nextDouble(), ss = random.nextDouble();
    EXPECT_EQ(scene.stars[0].x, (sx - 0.5) * 2000);
    EXPECT_EQ(scene.stars[0].y, (sy - 0.5) * 2000);
    EXPECT_EQ(scene.stars[0].z, sz * 1500 + 100);
    EXPECT_EQ(scene.stars[0].size, ss * 2 + 0.5);
    // Passes over the other 299 stars, 1196 draws, so that the generator stands at the first
    // particle.
    for (int i = 1; i < 300; ++i)
        for (int d = 0; d < 4; ++d)
            random.nextDouble();
    // The particle's first two draws are dropped to reach the third, which sets startZ.
    random.nextDouble();
    random.nextDouble();
    EXPECT_EQ(scene.particles[0].startZ, random.nextDouble() * 800 + 200);
    EXPECT_EQ(scene.particles[0].delay, random.nextDouble() * 0.4);
    EXPECT_EQ(scene.particles[0].size, random.nextDouble() * 2.5 + 0.8);
    EXPECT_EQ(scene.particles[0].colourIndex, random.nextQuarter());

    std::set<int> colours;
    for (const LogoParticle &p : scene.particles) {
        const double d = std::hypot(p.startX, p.startY);
        // The distance is recomputed from x and y, so rounding may push it just past a bound;
        // hence the 1e-9.
        EXPECT_TRUE(d >= 100 - 1e-9 && d < 700 + 1e-9) << d;
        EXPECT_TRUE(p.delay >= 0 && p.delay < 0.4);
        EXPECT_TRUE(p.startZ >= 200 && p.startZ < 1000);
        EXPECT_EQ(p.colour, particleColours()[std::size_t(p.colourIndex)]);
        colours.insert(p.colourIndex);
    }
    EXPECT_EQ(colours, (std::set<int>{0, 1, 2, 3}));
}

// The 600 particles are shared out 150 to a letter, in index order, so i / 150 picks the letter.
// Smaller y is higher up.
TEST(IntroScene, ParticlesSettleAlongTheLettersStrokes)
{
    struct Case {
        int i;
        QPointF target;
    };
    // 0: the start of K's first stroke; 149: just before the end of K's last stroke (its
    // leg ends bottom right); 150: the start of E (top right).
    for (const Case &c : {Case{0, {-2.15, -0.6}}, Case{150, {-0.25, -0.6}}, Case{300, {0.25, -0.6}},
                          Case{450, {1.45, 0.6}}}) {
        EXPECT_NEAR(logoTarget(c.i).x(), c.target.x(), 1e-12) << c.i;
        EXPECT_NEAR(logoTarget(c.i).y(), c.target.y(), 1e-12) << c.i;
    }
    // Particle 149 stops just short of the stroke's end, so the tolerance is far wider than for
    // the exact starting points above.
    EXPECT_NEAR(logoTarget(149).x(), -1.8 + 0.35, 0.02);
    EXPECT_NEAR(logoTarget(149).y(), 0.6, 0.03);

    const double centres[4] = {-1.8, -0.6, 0.6, 1.8};
    for (int i = 0; i < 600; ++i) {
        const QPointF t = logoTarget(i);
        const double cx = centres[i / 150];
        // A letter is 0.7 wide and the centres are 1.2 apart, which leaves a gap of 0.5 between
        // neighbours.
        EXPECT_LE(std::abs(t.x() - cx), 0.35 + 1e-12) << i;
        EXPECT_LE(std::abs(t.y()), 0.6 + 1e-12) << i;
    }
}

TEST(IntroScene, StarFieldAtItsStartAndItsEnd)
{
    EXPECT_DOUBLE_EQ(starSpeed(0.3), 0.5);
    EXPECT_DOUBLE_EQ(starSpeed(0.6), 1);
    EXPECT_DOUBLE_EQ(starSpeed(1), 4);

    const IntroSceneData scene = buildIntroScene();
    int endOnScreen = 0, expectedOnScreen = 0;
    for (const IntroStar &s : scene.stars) {
        // At 0 every star is a dot at its own depth.
        const auto first = starMark(s, 0, Screen);
        ASSERT_TRUE(first);
        EXPECT_FALSE(first->streak);
        // The projection scales by 400 / z: a star with x = 200 and z = 800 appears at 200 * 400 /
        // 800 + 640 = 740.
        EXPECT_DOUBLE_EQ(first->radius, s.size * 400 / s.z / 2);
        EXPECT_DOUBLE_EQ(first->point.x(), s.x * 400 / s.z + 640);
        // The alpha falls with depth and is cut to a whole number: z = 1000 gives 200 * 0.5 = 100.
        EXPECT_EQ(first->alpha, int(200 * std::clamp(1 - s.z / 2000, 0.2, 1.0)));

        // At the end every star is a streak at depth 10, ending 40 times as far out.
        const auto last = starMark(s, 1, Screen);
        ASSERT_TRUE(last);
        EXPECT_TRUE(last->streak);
        EXPECT_NEAR(last->point.x(), 40 * s.x + 640, 1e-9);
        EXPECT_NEAR(last->point.y(), 40 * s.y + 360, 1e-9);
        // The tail is projected from depth 110, 100 behind the head, so it lies nearer the centre
        // than the point at depth 10.
        EXPECT_NEAR(last->tail.x(), s.x * 400 / 110 + 640, 1e-9);
        EXPECT_EQ(last->alpha, int(200 * (1 - 10.0 / 2000)));
        endOnScreen += QRectF(QPointF(0, 0), Screen).contains(last->point);
        // At 40 times magnification a head stays on screen if |x| < 16, since 40 * 16 = 640 is
        // half the width, and |y| < 9, since 40 * 9 = 360.
        expectedOnScreen += std::abs(s.x) < 1280.0 / 80 && std::abs(s.y) < 720.0 / 80;
    }
    EXPECT_EQ(endOnScreen, expectedOnScreen);
}

TEST(IntroScene, ParticlesWaitTheirTurnOvershootAndArrive)
{
    LogoParticle late;
    late.target = {1.8, 0.6};
    late.startX = 300;
    late.startY = -200;
    late.startZ = 600;
    late.delay = 0.4;
    late.size = 2;
    EXPECT_FALSE(particleMark(late, 0, Screen));
    EXPECT_FALSE(particleMark(late, 0.4, Screen)) << "not before 40 % of the timeline";
    ASSERT_TRUE(particleMark(late, 0.41, Screen));

    const auto arrived = particleMark(late, 1, Screen);
    ASSERT_TRUE(arrived);
    // No start value appears in the expected result: at progress 1 the particle stands wholly on
    // its target. Here 80 * 1.8 = 144, shrunk by 500 / 510 to about 141.2, gives x of about 781.2.
    EXPECT_DOUBLE_EQ(arrived->point.x(), 80 * 1.8 * 500 / 510 + 640);
    EXPECT_DOUBLE_EQ(arrived->point.y(), 80 * 0.6 * 500 / 510 + 360);
    EXPECT_DOUBLE_EQ(arrived->arrival, 1);

    EXPECT_EQ(elasticOut(0), 0);
    EXPECT_EQ(elasticOut(1), 1);
    double highest = 0;
    for (int k = 1; k < 100; ++k)
        highest = std::max(highest, elasticOut(k / 100.0));
    EXPECT_GT(highest, 1.2) << "the particles overshoot before they settle";
}

TEST(IntroScene, LayersStayEmptyUntilTheirTime)
{
    // Declared before the painters that hold its address, so it is destroyed after them.
    IntroScene scene;
    const QSize size(880, 880);

    LightRingPainter rings;
    rings.setScene(&scene);
    // The angle is set before the first count, so the empty result comes from the opacity alone.
    rings.setAngle(1.0);
    EXPECT_EQ(inkedPixels(rings, size), 0) << "no rings before the logo shows";
    rings.setRingOpacity(1);
    const int sharp = inkedPixels(rings, size);
    EXPECT_GT(sharp, 2000);
    // The glow, painted at a quarter of the resolution, spreads wider than the lines.
    LightRingPainter ringGlow;
    ringGlow.setScene(&scene);
    ringGlow.setGlow(true);
    ringGlow.setTextureSize(QSize(220, 220));
    // The same angle as the sharp rings, so that the two counts differ by the glow and not by the
    // rings' position.
    ringGlow.setAngle(1.0);
    EXPECT_EQ(inkedPixels(ringGlow, size), 0);
    ringGlow.setRingOpacity(1);
    EXPECT_GT(inkedPixels(ringGlow, size), 2 * sharp);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(ringPoints(scene.data().rings[std::size_t(j)], j, 1.0, size).size(), 81);

    LogoParticlePainter particles;
    particles.setScene(&scene);
    EXPECT_EQ(inkedPixels(particles, size), 0) << "the particle layer is empty at its start";
    particles.setProgress(1);
    // More than one touched pixel per particle on average, as the scene has 600 of them.
    EXPECT_GT(inkedPixels(particles, size), 600);

    CentreGlowPainter glow;
    EXPECT_EQ(inkedPixels(glow, QSize(680, 680)), 0);
    glow.setIntensity(0.5);
    glow.setRadius(310);
    // A disc of radius 310 covers about 302,000 pixels and fits inside the 680 square, so the glow
    // must fill most of it.
    EXPECT_GT(inkedPixels(glow, QSize(680, 680)), 250000);
}
