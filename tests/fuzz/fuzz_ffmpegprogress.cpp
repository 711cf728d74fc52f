// Arbitrary bytes as a download's ffmpeg output, cut into pieces of a size the first byte
// chooses. The lines do not depend on where the pipe cut the output, and every progress they
// give is a fraction from 0 to 1.
#include "fuzzsupport.h"

#include "recording/downloads/downloadprogress.h"
#include "recording/ffmpeg/linebuffer.h"

#include <cmath>

KELM_FUZZ_INITIALISE_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto input = kelm::fuzz::choiceAndBytes(data, size);
    if (!input)
        return 0;
    const qsizetype piece = 1 + input->choice % 32;
    const QByteArray &bytes = input->bytes;

    kelm::LineBuffer whole;
    QList<QByteArray> expected = whole.append(bytes);
    expected += whole.flush();

    kelm::LineBuffer pieces;
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        lines += pieces.append(bytes.mid(at, piece));
    lines += pieces.flush();
    if (lines != expected)
        std::abort();

    kelm::DownloadProgress progress;
    for (const QByteArray &line : lines) {
        if (line.isEmpty() || line.contains('\n') || line.contains('\r'))
            std::abort();
        const kelm::DownloadProgress::Event event = progress.readLine(QString::fromUtf8(line));
        if (event.progress && !(*event.progress >= 0.0 && *event.progress <= 1.0))
            std::abort();
        if (!std::isfinite(progress.currentSeconds()) || !std::isfinite(progress.totalSeconds()))
            std::abort();
    }
    return 0;
}
