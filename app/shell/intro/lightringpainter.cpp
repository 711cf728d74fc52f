/*
 * Paints three coloured rings as lines through points computed for the current angle, above a soft
 * glow of the same rings. The glow is drawn at a quarter of the size, blurred there and stretched
 * back, which means far fewer pixels to blur. The setters only store a value and request a
 * repaint; paint builds the paths and the glow anew each time.
 */
#include "shell/intro/lightringpainter.h"

#include "shell/intro/introblur.h"
#include "shell/intro/introscene.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kelm {

namespace {
constexpr qreal GlowScale = 0.25;
constexpr qreal GlowSigma = 6;

QPainterPath pathThrough(const QPolygonF &points)
{
    QPainterPath path;
    // first() needs at least one point; an empty path simply strokes nothing.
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

void LightRingPainter::setAngle(qreal angle)
{
    if (angle == m_angle)
        return;
    m_angle = angle;
    Q_EMIT angleChanged();
    // At zero opacity paint returns at once, so turning needs no repaint. When the opacity rises,
    // setRingOpacity requests one and the latest angle is used.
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

    // Rounded up and at least 1, because an image without width or height is null and cannot be
    // painted on: a width of 1001 gives ceil(250.25) = 251.
    QImage glow(std::max(1, int(std::ceil(area.width() * GlowScale))),
                std::max(1, int(std::ceil(area.height() * GlowScale))),
                QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is blurred.
        QPainter g(&glow);
        g.setRenderHint(QPainter::Antialiasing);
        // Lets the full-size paths be used as they are. The pens shrink too: a stroke width of 2
        // gives a pen of 10, which covers 2.5 pixels here.
        g.scale(GlowScale, GlowScale);
        for (int j = 0; j < 3; ++j) {
            const intro::LightRing &ring = m_scene->data().rings[std::size_t(j)];
            QColor c = ring.colour;
            // At full opacity 0.12 * 255 = 30.6, rounded to an alpha of 31.
            c.setAlpha(int(std::lround(0.12 * m_ringOpacity * 255)));
            g.strokePath(paths[j], QPen(c, 5 * ring.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
    }
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The sigma shrinks with the image: 6 * 0.25 = 1.5 small pixels, which look like about 6 once
    // stretched over the item.
    painter->drawImage(QRectF(QPointF(0, 0), area), intro::blurred(glow, GlowSigma * GlowScale));
    for (int j = 0; j < 3; ++j) {
        const intro::LightRing &ring = m_scene->data().rings[std::size_t(j)];
        QColor c = ring.colour;
        // At half opacity 0.65 * 0.5 * 255 = 82.875, rounded to 83.
        c.setAlpha(int(std::lround(0.65 * m_ringOpacity * 255)));
        painter->strokePath(paths[j], QPen(c, ring.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
}

} // namespace kelm
