#pragma once

#include "core/result.h"

#include <QString>
#include <QStringList>

namespace kelm {

// What ffmpeg is told to read for one catalogue URL.
struct FfmpegSource {
    // The argument that follows "-i": a network URL, or "file:" and a local path (so that
    // nothing in a file name reads as another protocol).
    QString input;
    // http or https: only these take the reconnect and time-out options.
    bool http = false;
    // The request headers of the URL's "|" suffix as ffmpeg input options, in order.
    QStringList requestOptions;
    // The URL as log lines and error texts may show it: no secrets, no header values.
    QString shownUrl;
};

// Checks a URL before it reaches ffmpeg: an address that would read as an option (a leading
// "-"), a relative path, or a protocol that is neither a network one nor a local file (such
// as "concat:", "pipe:" or "subfile:") is refused with a clear error.
Result<FfmpegSource> ffmpegSourceFor(const QString &url);

} // namespace kelm
