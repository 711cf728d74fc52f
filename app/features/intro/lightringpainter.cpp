/*
 * Strokes three ring paths, computed from the scene's ring data for the current angle and item
 * size, either as a wide faint halo or as a thin sharp line. The setters ignore an unchanged
 * value; otherwise they store it, signal it and ask for a repaint, and paint() works from that
 * stored state. Both modes share one stroke routine and differ in width, opacity and the painter
 * it draws on.
 */
#include "features/intro/lightringpainter.h"

#include "features/intro/introblur.h"
#include "features/intro/introscene.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kelm {

namespace {
constexpr qreal GlowSigma = 6;

// The path is not closed here, so a ring is whole only if its points come back to the first one.
QPainterPath pathThrough(const QPolygonF &points)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    return path;
}
} // namespace

LightRingPainter::LightRingPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void LightRingPainter::setScene(IntroScene *scene)
{
    if (scene == m_scene)
        return;
    m_scene = scene;
    Q_EMIT sceneChanged();
    update();
}

void LightRingPainter::setGlow(bool glow)
{
    if (glow == m_glow)
        return;
    m_glow = glow;
    Q_EMIT glowChanged();
    update();
}

void LightRingPainter::setAngle(qreal angle)
{
    if (angle == m_angle)
        return;
    m_angle = angle;
    Q_EMIT angleChanged();
    // Turning while invisible costs no repaint; setRingOpacity asks for one when the rings come
    // back, and the angle stored by then is used.
    if (m_ringOpacity > 0)
        update();
}

void LightRingPainter::setRingOpacity(qreal opacity)
{
    if (opacity == m_ringOpacity)
        return;
    m_ringOpacity = opacity;
    Q_EMIT ringOpacityChanged();
    update();
}

void LightRingPainter::paint(QPainter *painter)
{
    if (!m_scene || m_ringOpacity <= 0)
        return;
    const QSizeF area(width(), height());
    QPainterPath paths[3];
    for (int j = 0; j < 3; ++j)
        paths[j] = pathThrough(intro::ringPoints(m_scene->data().rings[std::size_t(j)], j, m_angle, area));
    // The glow is a wide faint stroke, blurred; the ring itself a thin bright one.
    const double alpha = m_glow ? 0.12 : 0.65;
    const double widthFactor = m_glow ? 5 : 1;
    auto stroke = [&](QPainter &p) {
        for (int j = 0; j < 3; ++j) {
            const intro::LightRing &ring = m_scene->data().rings[std::size_t(j)];
            QColor c = ring.colour;
            // At a ring opacity of 0.5 the sharp line gets lround(82.875) = 83 and the glow
            // lround(15.3) = 15.
            c.setAlpha(int(std::lround(alpha * m_ringOpacity * 255)));
            p.strokePath(paths[j], QPen(c, widthFactor * ring.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
    };
    if (m_glow) {
        intro::paintBlurredLayer(painter, area, textureSize(), GlowSigma, stroke);
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    stroke(*painter);
}

} // namespace kelm
