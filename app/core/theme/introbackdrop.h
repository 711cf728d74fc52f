#pragma once

#include <QRectF>

class QPainter;

namespace kelm {

// The intro's night-blue backdrop: a radial gradient from the centre that reaches black at
// 1.6 times the shorter side. The intro screen paints it under its scene, and the start-up's
// software page paints it before the intro's first frame: one painting, so the hand-over
// from one to the other does not show.
void paintIntroBackdrop(QPainter &painter, const QRectF &area);

} // namespace kelm
