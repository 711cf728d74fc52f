/*
 * Fills an area with a radial gradient around its centre. At 1920 x 1080 the radius is 1728, and
 * the corners, 1101 away, lie just inside the 0.65 stop.
 */
#include "core/theme/introbackdrop.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace kelm {

void paintIntroBackdrop(QPainter &painter, const QRectF &area)
{
    QRadialGradient gradient(area.center(), 1.6 * std::min(area.width(), area.height()));
    gradient.setColorAt(0, QColor(0x07, 0x14, 0x28));
    gradient.setColorAt(0.3, QColor(0x03, 0x0A, 0x14));
    gradient.setColorAt(0.65, QColor(0x01, 0x03, 0x08));
    gradient.setColorAt(1, Qt::black);
    painter.fillRect(area, gradient);
}

} // namespace kelm
