#pragma once

#include <QImage>

namespace kelm::intro {

// A Gaussian blur of the given sigma (pixels) approximated by three box blurs, for the
// glows of the intro; pixels outside the image count as transparent. Any format in,
// ARGB32_Premultiplied out.
QImage blurred(const QImage &image, double sigma);

// The sigma of a shadow's blur radius as design tools give it.
double sigmaForBlurRadius(double radius);

} // namespace kelm::intro
