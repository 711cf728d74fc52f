/*
 * Blurs images with three successive box blurs and paints shapes through such a blur.
 * paintBlurredLayer draws the shapes into a transparent layer, passes it to blurred() and
 * stretches the result over the item. blurred() gets its box sizes from boxRadii and runs boxLine
 * along the rows, then the columns, for each box.
 */
#include "features/intro/introblur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace kelm::intro {

namespace {

// Radii of three box blurs whose sequence approximates a Gaussian of this sigma.
std::array<int, 3> boxRadii(double sigma)
{
    // The ideal box width for three passes. Sigma 2 gives about 4.12, so the odd widths around it
    // are 3 and 5; m is 1.5, rounded to 2, which means two boxes of 3 and one of 5: radii 1, 1 and
    // 2.
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    // Only an odd width can be centred on a pixel.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12 * sigma * sigma - 3.0 * lower * lower - 4.0 * 3 * lower - 3 * 3)
        / (-4.0 * lower - 4);
    const int smallCount = int(std::round(m));
    std::array<int, 3> radii{};
    for (int i = 0; i < 3; ++i)
        radii[std::size_t(i)] = std::max(0, ((i < smallCount ? lower : upper) - 1) / 2);
    return radii;
}

// One box pass along lines of `count` pixels, `stride` apart, with zero outside.
void boxLine(const quint32 *in, quint32 *out, int count, int stride, int radius)
{
    const int width = 2 * radius + 1;
    // Running sums of the four channels: each step adds one pixel and drops one, so the cost does
    // not grow with the radius.
    int sum[4] = {0, 0, 0, 0};
    auto add = [&](quint32 px, int sign) {
        sum[0] += sign * int(px & 0xFF);
        sum[1] += sign * int((px >> 8) & 0xFF);
        sum[2] += sign * int((px >> 16) & 0xFF);
        sum[3] += sign * int(px >> 24);
    };
    // Loads all but the last pixel of the first window, which the main loop adds at i = 0. With
    // radius 2 that is pixels 0 and 1, then 2.
    for (int i = 0; i < std::min(radius, count); ++i)
        add(in[i * stride], 1);
    for (int i = 0; i < count; ++i) {
        const int enter = i + radius;
        if (enter < count)
            add(in[enter * stride], 1);
        const int leave = i - radius - 1;
        if (leave >= 0)
            add(in[leave * stride], -1);
        // Divides by the full width even at the edges, which is what makes outside pixels count as
        // zero. Adding half the width rounds to nearest: a sum of 8 over 3 gives 3.
        out[i * stride] = quint32((sum[0] + width / 2) / width)
            | quint32((sum[1] + width / 2) / width) << 8
            | quint32((sum[2] + width / 2) / width) << 16
            | quint32((sum[3] + width / 2) / width) << 24;
    }
}

} // namespace

double sigmaForBlurRadius(double radius)
{
    return radius > 0 ? radius * 0.57735 + 0.5 : 0;
}

QImage blurred(const QImage &image, double sigma)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (sigma <= 0.3 || out.isNull())
        return out;
    const int w = out.width();
    const int h = out.height();
    const int stride = int(out.bytesPerLine() / 4);
    std::vector<quint32> scratch(std::size_t(stride) * std::size_t(h));
    // bits() detaches the data, so the caller's image stays unchanged even when the conversion
    // shared it.
    auto *pixels = reinterpret_cast<quint32 *>(out.bits());
    for (int radius : boxRadii(sigma)) {
        if (radius == 0)
            continue;
        // Rows go into scratch and columns come back, so boxLine never reads what it has just
        // written and each box ends with its result in pixels.
        for (int y = 0; y < h; ++y)
            boxLine(pixels + y * stride, scratch.data() + y * stride, w, 1, radius);
        for (int x = 0; x < w; ++x)
            boxLine(scratch.data() + x, pixels + x, h, stride, radius);
    }
    return out;
}

void paintBlurredLayer(QPainter *painter, QSizeF itemSize, QSize resolution, double sigma,
                       const std::function<void(QPainter &)> &drawShapes)
{
    if (itemSize.isEmpty())
        return;
    if (resolution.isEmpty())
        resolution = itemSize.toSize();
    // Sigma is in item pixels and shrinks with the layer: an item 400 wide on a layer of 100 turns
    // sigma 8 into 2.
    const double scale = resolution.width() / itemSize.width();
    QImage layer(resolution, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the layer is read.
        QPainter shapes(&layer);
        shapes.setRenderHint(QPainter::Antialiasing);
        shapes.scale(scale, resolution.height() / itemSize.height());
        drawShapes(shapes);
    }
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(QPointF(0, 0), itemSize), blurred(layer, sigma * scale));
    painter->restore();
}

} // namespace kelm::intro
