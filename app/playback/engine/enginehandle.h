#pragma once

#include <memory>

struct mpv_handle;
class QThreadPool;

namespace kelm {

// One engine core, shared by the player that drives it and the renderer that draws its
// video. Whoever lets go last (the player on the UI thread, or the renderer on the render
// thread once it has freed its render context) hands the core to an engine thread, which
// terminates it there: termination may wait on the network.
class EngineHandle {
public:
    explicit EngineHandle(mpv_handle *handle);
    ~EngineHandle();
    EngineHandle(const EngineHandle &) = delete;
    EngineHandle &operator=(const EngineHandle &) = delete;

    mpv_handle *get() const { return m_handle; }

    // Cores created and not yet terminated, in the whole process.
    static int liveCount();

private:
    mpv_handle *m_handle;
};

using EngineHandlePtr = std::shared_ptr<EngineHandle>;

// Threads that create and terminate engine cores, away from the UI and render threads.
QThreadPool &engineThreadPool();

// libmpv routes FFmpeg's own log lines through the first core that is initialised; when
// that core ends while others play, those lines (full stream URLs among them) go to the
// standard error output. One core that lives as long as the process keeps that route: it
// is created before any other, and its log is never read. False when libmpv cannot start.
bool ensureEngineLogAnchor();

// Counts a core made by mpv_create (see liveCount).
void countEngineCoreCreated();
// Terminates a core on an engine thread.
void terminateEngineCoreLater(mpv_handle *handle);
// Terminates a core on the calling thread (already an engine thread).
void terminateEngineCoreNow(mpv_handle *handle);

} // namespace kelm
