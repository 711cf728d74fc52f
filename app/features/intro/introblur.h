#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>

#include <functional>

namespace kelm::intro {

// A Gaussian blur of the given sigma (pixels) approximated by three box blurs, for the
// glows of the intro; pixels outside the image count as transparent. Any format in,
// ARGB32_Premultiplied out.
QImage blurred(const QImage &image, double sigma);

// The sigma of a shadow's blur radius as design tools give it.
double sigmaForBlurRadius(double radius);

// Draws shapes (in item coordinates) into a layer of `resolution` pixels, blurs it by sigma
// item pixels and paints it over the item's area. A glow needs no more than a quarter of
// the item's resolution: give the item that as its texture size and the scene graph
// stretches it for free.
void paintBlurredLayer(QPainter *painter, QSizeF itemSize, QSize resolution, double sigma,
                       const std::function<void(QPainter &)> &drawShapes);

} // namespace kelm::intro
