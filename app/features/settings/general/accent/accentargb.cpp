#include "features/settings/general/accent/accentargb.h"

#include <algorithm>
#include <cmath>

namespace kelm {

namespace {

quint32 channel(double fraction)
{
    // A fraction outside 0..1 (an extended-range colour) is clamped rather than wrapped:
    // 1.01 must not come back as a near-black channel.
    const double clamped = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
    return quint32(std::lround(clamped * 255.0)) & 0xFFu;
}

} // namespace

quint32 accentArgb(double alpha, double red, double green, double blue)
{
    return channel(alpha) << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue);
}

quint32 accentArgb(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return accentArgb(rgb.alphaF(), rgb.redF(), rgb.greenF(), rgb.blueF());
}

QColor accentFromArgb(quint32 argb)
{
    return QColor::fromRgba(QRgb(argb));
}

} // namespace kelm
