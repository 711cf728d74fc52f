#pragma once

#include "core/concurrency/workerthreads.h"

#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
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
    const qsizetype cores = workerThreadCount();
    const qsizetype chunks = std::clamp<qsizetype>(count / std::max<qsizetype>(1, minChunk), 1, cores);
    ranges.reserve(chunks);
    for (qsizetype i = 0; i < chunks; ++i)
        ranges.push_back({count * i / chunks, count * (i + 1) / chunks});
    return ranges;
}

// Runs `work(range, rangeIndex)` for each range and returns once all are done. The calling
// thread takes ranges itself, and only threads the global pool has free at once help: nothing
// is queued, so the call finishes also when every pool thread is busy (a one-thread pool, or a
// pool thread that is itself the caller) and never waits on work that no thread runs.
// `work` must only touch what its own range owns.
template<typename Work>
void runChunks(const std::vector<ChunkRange> &ranges, Work &&work)
{
    if (ranges.size() == 1) {
        work(ranges.front(), size_t(0));
        return;
    }
    if (ranges.empty())
        return;
    // Shared with the helpers: one that starts once all ranges are taken only reads `next`.
    struct Shared {
        std::atomic<size_t> next{0};
        std::atomic<size_t> done{0};
        QMutex mutex;
        QWaitCondition allDone;
    };
    auto shared = std::make_shared<Shared>();
    const size_t count = ranges.size();
    std::function<void(ChunkRange, size_t)> run = [&work](ChunkRange range, size_t i) { work(range, i); };
    const auto takeRanges = [shared, count, &ranges, &run] {
        for (size_t i = shared->next++; i < count; i = shared->next++) {
            run(ranges[i], i);
            if (++shared->done == count) {
                QMutexLocker lock(&shared->mutex);
                shared->allDone.wakeAll();
            }
        }
    };
    QThreadPool *pool = QThreadPool::globalInstance();
    for (size_t helper = 1; helper < count; ++helper)
        if (!pool->tryStart(std::function<void()>(takeRanges)))
            break;
    takeRanges();
    // Every range is taken by now; what is left runs on a thread that is running it.
    QMutexLocker lock(&shared->mutex);
    while (shared->done.load() < count)
        shared->allDone.wait(&shared->mutex);
}

} // namespace kelm
