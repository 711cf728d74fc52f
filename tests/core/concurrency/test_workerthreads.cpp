#include "core/concurrency/parallelchunks.h"
#include "core/concurrency/workerthreads.h"

#include "support/waitfor.h"

#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <atomic>

using namespace kelm;
using namespace std::chrono_literals;

// The suite runs once more with KELM_WORKER_THREADS=1: the pool it then runs on must really
// have one thread, or that run proves nothing.
TEST(WorkerThreads, TheGlobalPoolHasTheConfiguredNumberOfThreads)
{
    EXPECT_EQ(QThreadPool::globalInstance()->maxThreadCount(), workerThreadCount());
    EXPECT_EQ(longWorkPool()->maxThreadCount(), workerThreadCount());
    bool set = false;
    const int wanted = qEnvironmentVariableIntValue("KELM_WORKER_THREADS", &set);
    if (set)
        EXPECT_EQ(workerThreadCount(), wanted);
}

// Whole-catalogue work cut in chunks, started from a worker, finishes also when that worker is
// the only thread of its pool: the calling thread does the chunks no other thread takes.
TEST(WorkerThreads, ChunkedWorkOnAOneThreadPoolFinishes)
{
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QThreadPool *global = QThreadPool::globalInstance();
    const int globalBefore = global->maxThreadCount();
    global->setMaxThreadCount(1);

    std::atomic<qsizetype> done{0};
    const std::vector<ChunkRange> ranges{{0, 10}, {10, 20}, {20, 30}, {30, 40}};
    QFuture<void> work = QtConcurrent::run(&pool, [&] {
        runChunks(ranges, [&](ChunkRange range, size_t) { done += range.end - range.begin; });
    });
    // A global pool thread busy meanwhile takes nothing away from it.
    QFuture<void> busy = QtConcurrent::run(global, [&] {
        QElapsedTimer waited;
        waited.start();
        while (done < 40 && !waited.hasExpired(10000))
            QThread::msleep(1);
    });
    EXPECT_TRUE(test::waitFor([&] { return work.isFinished(); }, 10s));
    EXPECT_EQ(done, 40);
    EXPECT_TRUE(test::waitFor([&] { return busy.isFinished(); }, 10s));
    global->setMaxThreadCount(globalBefore);
}
