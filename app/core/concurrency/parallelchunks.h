#pragma once

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <vector>

namespace kelm {

// A range [begin, end) of a larger job.
struct ChunkRange {
    qsizetype begin = 0;
    qsizetype end = 0;
};

// Cuts [0, count) into consecutive ranges of at least `minChunk` elements, at most one per core:
// the work of a whole catalogue (decoding, copying, encoding 100k records) spreads over the
// machine, while small jobs stay in one range.
inline std::vector<ChunkRange> chunkRanges(qsizetype count, qsizetype minChunk)
{
    std::vector<ChunkRange> ranges;
    if (count <= 0)
        return ranges;
    const qsizetype cores = std::max(1, QThread::idealThreadCount());
    const qsizetype chunks = std::clamp<qsizetype>(count / std::max<qsizetype>(1, minChunk), 1, cores);
    ranges.reserve(chunks);
    for (qsizetype i = 0; i < chunks; ++i)
        ranges.push_back({count * i / chunks, count * (i + 1) / chunks});
    return ranges;
}

// Runs `work(range, rangeIndex)` for each range, the calling thread taking part, and returns
// once all are done. `work` must only touch what its own range owns.
template<typename Work>
void runChunks(const std::vector<ChunkRange> &ranges, Work &&work)
{
    if (ranges.size() == 1) {
        work(ranges.front(), size_t(0));
        return;
    }
    std::vector<size_t> indexes(ranges.size());
    for (size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = i;
    QtConcurrent::blockingMap(indexes, [&](size_t i) { work(ranges[i], i); });
}

} // namespace kelm
