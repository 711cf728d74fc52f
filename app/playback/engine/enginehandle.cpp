#include "playback/engine/enginehandle.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <mpv/client.h>

#include <atomic>
#include <clocale>
#include <mutex>

namespace kelm {

namespace {

std::atomic<int> liveCores{0};

mpv_handle *logAnchor = nullptr;

void waitForEngineThreads()
{
    // Cores still terminating when the application ends get a short while to finish, so
    // that no engine thread is inside libmpv while the process tears down.
    engineThreadPool().waitForDone(3000);
    if (logAnchor && EngineHandle::liveCount() == 0)
        mpv_terminate_destroy(std::exchange(logAnchor, nullptr));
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

bool ensureEngineLogAnchor()
{
    static std::once_flag once;
    std::call_once(once, [] {
        engineThreadPool(); // its exit routine also ends the anchor
        // libmpv refuses to start unless numbers are formatted the C way.
        std::setlocale(LC_NUMERIC, "C");
        mpv_handle *anchor = mpv_create();
        if (!anchor)
            return;
        for (const char *option : {"vo=null", "ao=null", "idle=yes", "config=no", "terminal=no", "ytdl=no",
                                   "load-scripts=no", "input-default-bindings=no"}) {
            const std::string pair(option);
            const auto eq = pair.find('=');
            mpv_set_option_string(anchor, pair.substr(0, eq).c_str(), pair.substr(eq + 1).c_str());
        }
        if (mpv_initialize(anchor) < 0) {
            mpv_terminate_destroy(anchor);
            return;
        }
        logAnchor = anchor;
    });
    return logAnchor != nullptr;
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
