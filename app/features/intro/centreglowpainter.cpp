/*
 * Paints a round glow centred in its item with a radial gradient. Each setter ignores an equal
 * value, and otherwise stores it, emits its signal and asks for a repaint, in which paint() reads
 * the current values.
 */
#include "features/intro/centreglowpainter.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace kelm {

CentreGlowPainter::CentreGlowPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void CentreGlowPainter::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    update();
}

void CentreGlowPainter::setIntensity(qreal intensity)
{
    if (intensity == m_intensity)
        return;
    m_intensity = intensity;
    Q_EMIT intensityChanged();
    update();
}

void CentreGlowPainter::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void CentreGlowPainter::paint(QPainter *painter)
{
    if (m_intensity <= 0 || m_radius <= 0)
        return;
    const QPointF centre(width() / 2, height() / 2);
    QColor inner = m_color;
    // Intensity 2 gives an alpha of 0.9; 3 would give 1.35 and is held at 1.
    inner.setAlphaF(float(std::clamp(0.45 * m_intensity, 0.0, 1.0)));
    QColor outer = m_color;
    // Only the alpha differs from the inner colour, so the glow fades without changing hue.
    outer.setAlpha(0);
    QRadialGradient gradient(centre, m_radius);
    gradient.setColorAt(0, inner);
    gradient.setColorAt(1, outer);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawEllipse(centre, m_radius, m_radius);
}

} // namespace kelm
