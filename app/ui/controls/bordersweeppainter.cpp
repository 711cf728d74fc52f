/*
 * Paints a quarter of a square's outline as one or two open paths. Each setter that changes a
 * value signals it and schedules a repaint, and paint() centres the square in the item before
 * handing over to draw(). There, pieces() turns the progress into fractions of the perimeter, and
 * outlinePart() turns those, scaled to lengths, into lines that bend at the corners.
 */
#include "ui/controls/bordersweeppainter.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace kelm {

BorderSweepPainter::BorderSweepPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void BorderSweepPainter::setProgress(qreal progress)
{
    if (qFuzzyCompare(progress, m_progress))
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
    update(); // every frame of the loader's animation
}

void BorderSweepPainter::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void BorderSweepPainter::setSide(qreal side)
{
    if (qFuzzyCompare(side, m_side))
        return;
    m_side = side;
    Q_EMIT sideChanged();
    update();
}

void BorderSweepPainter::paint(QPainter *painter)
{
    const qreal side = m_side > 0 ? m_side : width();
    painter->translate((width() - side) / 2, (height() - side) / 2);
    draw(painter, side, m_progress, m_color);
}

QList<QPair<qreal, qreal>> BorderSweepPainter::pieces(qreal progress)
{
    // Outside 0..1 (a sloppy caller) would draw nothing or run off the outline: wrap it.
    qreal start = std::fmod(progress, 1.0);
    // fmod keeps the sign of its input, so -0.1 stays -0.1 here and becomes 0.9.
    if (start < 0)
        start += 1.0;
    const qreal end = start + 0.25;
    // A start of 0.9 ends at 1.15, which splits into 0.9 to 1.0 and 0.0 to 0.15.
    if (end > 1.0)
        return {{start, 1.0}, {0.0, end - 1.0}};
    return {{start, end}};
}

QPainterPath BorderSweepPainter::outlinePart(qreal side, qreal fromLength, qreal toLength)
{
    // Corners in drawing order: (0,0) -> (w,0) -> (w,w) -> (0,w) -> back to (0,0).
    const QPointF corners[5] = {{0, 0}, {side, 0}, {side, side}, {0, side}, {0, 0}};
    auto pointAt = [&](qreal length) {
        // A length of exactly four sides would give edge 4; clamped to 3 with t = 1 it lands on
        // the closing corner. The division needs a positive side, so the lambda is called after
        // the check below.
        const int edge = std::clamp(int(length / side), 0, 3);
        const qreal t = (length - edge * side) / side;
        return corners[edge] + (corners[edge + 1] - corners[edge]) * t;
    };
    QPainterPath path;
    if (side <= 0 || toLength <= fromLength)
        return path;
    path.moveTo(pointAt(fromLength));
    for (int corner = 1; corner <= 4; ++corner) {
        const qreal cornerLength = corner * side;
        // Strict on both ends, because a corner that coincides with an end point is already drawn
        // by moveTo or the last lineTo. With side 100, the part from 50 to 150 bends at (100,0).
        if (cornerLength > fromLength && cornerLength < toLength)
            path.lineTo(corners[corner]);
    }
    path.lineTo(pointAt(toLength));
    return path;
}

void BorderSweepPainter::draw(QPainter *painter, qreal side, qreal progress, const QColor &color)
{
    if (side <= 0)
        return;
    QPen pen(color);
    pen.setWidthF(side / 15.0);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const qreal perimeter = 4 * side;
    for (const auto &[from, to] : pieces(progress))
        painter->drawPath(outlinePart(side, from * perimeter, to * perimeter));
    painter->restore();
}

} // namespace kelm
