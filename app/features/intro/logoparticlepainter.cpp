/*
 * Draws the logo's particles as they stand at the current progress, either as blurred halos or as
 * sharp dots. A setter that changes something asks for a repaint, and paint() then works out every
 * particle's mark anew from the scene, keeping nothing between frames. The marks are collected
 * first, so that both modes draw from the same list and an empty one costs no blurred layer.
 */
#include "features/intro/logoparticlepainter.h"

#include "features/intro/introblur.h"
#include "features/intro/introscene.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kelm {

namespace {
constexpr qreal GlowSigma = 4;
} // namespace

LogoParticlePainter::LogoParticlePainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void LogoParticlePainter::setScene(IntroScene *scene)
{
    if (scene == m_scene)
        return;
    m_scene = scene;
    Q_EMIT sceneChanged();
    update();
}

void LogoParticlePainter::setGlow(bool glow)
{
    if (glow == m_glow)
        return;
    m_glow = glow;
    Q_EMIT glowChanged();
    update();
}

void LogoParticlePainter::setProgress(qreal progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
    update();
}

void LogoParticlePainter::paint(QPainter *painter)
{
    if (!m_scene)
        return;
    const QSizeF area(width(), height());
    struct Visible {
        // Points into the scene's own list, which must not change while paint() runs.
        const intro::LogoParticle *particle;
        intro::ParticleMark mark;
    };
    std::vector<Visible> visible;
    visible.reserve(m_scene->data().particles.size());
    for (const intro::LogoParticle &p : m_scene->data().particles) {
        if (const auto mark = intro::particleMark(p, m_progress, area))
            visible.push_back({&p, *mark});
    }
    if (visible.empty())
        return;

    if (m_glow) {
        // A halo of three times the particle's size around those near enough to shine.
        intro::paintBlurredLayer(painter, area, textureSize(), GlowSigma, [&](QPainter &g) {
            g.setPen(Qt::NoPen);
            for (const Visible &v : visible) {
                // A mark of scale 1 or less gets no halo; it still gets its dot in the sharp mode.
                if (v.mark.scale <= 1)
                    continue;
                QColor c = v.particle->colour;
                c.setAlphaF(float(std::clamp(0.15 * v.mark.arrival, 0.0, 1.0)));
                g.setBrush(c);
                g.drawEllipse(v.mark.point, 3 * v.mark.scale, 3 * v.mark.scale);
            }
        });
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    for (const Visible &v : visible) {
        QColor c = v.particle->colour;
        // An arrival of 0.5 gives an alpha of 110, and anything above 1 stays at 220.
        c.setAlpha(std::min(220, int(220 * v.mark.arrival)));
        painter->setBrush(c);
        // The dot's radius is held between 0.5 and 4, while the halo's is not: at scale 5 the dot
        // has radius 4 and the halo 15.
        const qreal r = std::clamp(v.mark.scale, 0.5, 4.0);
        painter->drawEllipse(v.mark.point, r, r);
    }
}

} // namespace kelm
