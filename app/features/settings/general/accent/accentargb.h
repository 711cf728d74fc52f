#pragma once

#include <QColor>

namespace kelm {

// The stored form of an accent colour: alpha << 24 | red << 16 | green << 8 | blue, each
// channel its fraction x 255 rounded to the nearest whole number.
quint32 accentArgb(double alpha, double red, double green, double blue);
quint32 accentArgb(const QColor &color);

// The colour back from its stored form.
QColor accentFromArgb(quint32 argb);

} // namespace kelm
