#include "core/concurrency/workerthreads.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace kelm {

int workerThreadCount()
{
    bool set = false;
    const int wanted = qEnvironmentVariableIntValue("KELM_WORKER_THREADS", &set);
    if (set && wanted > 0)
        return wanted;
    return std::max(1, QThread::idealThreadCount());
}

namespace {
struct LongWorkPool : QThreadPool {
    LongWorkPool() { setMaxThreadCount(workerThreadCount()); }
};
Q_GLOBAL_STATIC(LongWorkPool, theLongWorkPool)
} // namespace

QThreadPool *longWorkPool()
{
    return theLongWorkPool();
}

} // namespace kelm

namespace {

// Every program that runs work on pools (the app, the tests, the benchmarks) links this file.
void limitGlobalPool()
{
    QThreadPool::globalInstance()->setMaxThreadCount(kelm::workerThreadCount());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(limitGlobalPool)
