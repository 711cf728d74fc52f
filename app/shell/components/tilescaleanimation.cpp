#include "shell/components/tilescaleanimation.h"

#include <QPointF>

#include <cmath>

namespace kelm {

TileScaleAnimation::TileScaleAnimation(QObject *parent) : QObject(parent)
{
    // Linear in time like a controller; the curve shapes the scale, in both directions.
    m_animation.setEasingCurve(QEasingCurve::Linear);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        Q_EMIT scaleChanged();
    });
    connect(&m_animation, &QAbstractAnimation::stateChanged, this, [this] { Q_EMIT runningChanged(); });
}

QEasingCurve TileScaleAnimation::easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

qreal TileScaleAnimation::scale() const
{
    static const QEasingCurve curve = easeOut();
    return 1.0 + (maxScale - 1.0) * curve.valueForProgress(m_progress);
}

void TileScaleAnimation::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    runTo(active ? 1.0 : 0.0);
}

void TileScaleAnimation::runTo(qreal target)
{
    m_animation.stop();
    const qreal distance = std::abs(target - m_progress);
    if (distance <= 0)
        return;
    // Turning round half-way takes only the time back to the end, as a controller does.
    m_animation.setDuration(std::max(1, int(std::lround(durationMs * distance))));
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(target);
    m_animation.start();
}

} // namespace kelm
