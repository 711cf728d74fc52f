#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QImage>

namespace kelm {

struct DecodedImage {
    QImage image;
    // What the disk cache keeps: the fetched bytes when they are no wider than the cache
    // width, else the decoded image encoded again at that width.
    QByteArray diskBytes;
    bool scaled = false;
};

// Decodes fetched bytes at most `cacheWidth` pixels wide (keeping the aspect ratio, never
// enlarging): a 2000-pixel poster costs a 300-pixel image in memory. Runs on any thread.
Result<DecodedImage> decodeImageAtWidth(const QByteArray &bytes, int cacheWidth);

} // namespace kelm
