#include "playback/engine/enginehandle.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <mpv/client.h>

#include <atomic>

namespace kelm {

namespace {

std::atomic<int> liveCores{0};

void waitForEngineThreads()
{
    // Cores still terminating when the application ends get a short while to finish, so
    // that no engine thread is inside libmpv while the process tears down.
    engineThreadPool().waitForDone(3000);
}

} // namespace

QThreadPool &engineThreadPool()
{
    // Never deleted: QThreadPool's destructor would wait without a bound.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(8);
        p->setObjectName(QStringLiteral("engine"));
        qAddPostRoutine(&waitForEngineThreads);
        return p;
    }();
    return *pool;
}

void countEngineCoreCreated()
{
    ++liveCores;
}

void terminateEngineCoreNow(mpv_handle *handle)
{
    if (!handle)
        return;
    mpv_terminate_destroy(handle);
    --liveCores;
}

void terminateEngineCoreLater(mpv_handle *handle)
{
    if (!handle)
        return;
    engineThreadPool().start([handle] { terminateEngineCoreNow(handle); });
}

EngineHandle::EngineHandle(mpv_handle *handle) : m_handle(handle) {}

EngineHandle::~EngineHandle()
{
    terminateEngineCoreLater(m_handle);
}

int EngineHandle::liveCount()
{
    return liveCores.load();
}

} // namespace kelm
