/*
 * Decodes image bytes, shrinks the picture to a given width when it is wider, and prepares the
 * bytes to store on disk. Shrinking is tried inside the decoder first and on the decoded image
 * second.
 */
#include "ui/images/imagedecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>

namespace kelm {

namespace {

// Scales the height by the same factor as the width: 2000x3000 at width 300 gives 3000 * 300 /
// 2000 = 450. The floor of 1 keeps a very flat image from rounding to height 0. The given width
// must not be zero, as it is the divisor.
QSize fitWidth(const QSize &size, int width)
{
    const int height = std::max(1, int(std::lround(double(size.height()) * width / size.width())));
    return {width, height};
}

QByteArray encodeForDisk(const QImage &image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // Photos as JPEG; anything with transparency (logos) as PNG so it keeps it.
    if (image.hasAlphaChannel())
        image.save(&buffer, "PNG");
    else
        image.save(&buffer, "JPG", 90);
    return out;
}

} // namespace

Result<DecodedImage> decodeImageAtWidth(const QByteArray &bytes, int cacheWidth)
{
    if (bytes.isEmpty())
        return makeError(QStringLiteral("image vide"));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file, so a turned photo comes out upright.
    reader.setAutoTransform(true);
    const QSize original = reader.size();
    bool scaled = false;
    if (cacheWidth > 0 && original.isValid() && original.width() > cacheWidth) {
        // Decoders such as JPEG decode straight at the smaller size.
        reader.setScaledSize(fitWidth(original, cacheWidth));
        scaled = true;
    }
    QImage image = reader.read();
    if (image.isNull())
        return makeError(QStringLiteral("image illisible: %1").arg(reader.errorString()));
    if (cacheWidth > 0 && image.width() > cacheWidth) {
        // The size was unknown before decoding.
        image = image.scaled(fitWidth(image.size(), cacheWidth), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
        scaled = true;
    }
    DecodedImage out;
    // Has to come before the move below, which empties the image that encodeForDisk reads.
    out.diskBytes = scaled ? encodeForDisk(image) : bytes;
    out.image = std::move(image);
    out.scaled = scaled;
    return out;
}

} // namespace kelm
