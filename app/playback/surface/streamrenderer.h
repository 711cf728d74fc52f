#pragma once

#include "playback/engine/enginehandle.h"

#include <QMutex>
#include <QQuickFramebufferObject>

#include <atomic>
#include <memory>

struct mpv_render_context;

namespace kelm {

class StreamView;

// What the render thread and the engine's threads may tell a StreamView. The view clears
// `view` when it goes, under the lock, so a late call never reaches a deleted item.
struct FrameSignal {
    QMutex mutex;
    StreamView *view = nullptr;
    std::atomic<bool> updateQueued{false};
    std::atomic<quint64> framesRendered{0};

    // From any thread: ask the view for a new frame (calls coalesce).
    void requestUpdate();
    // From the render thread.
    void videoOutputReady();
    void frameRendered();
};

// Draws one engine player's video into the surface's framebuffer, on the render thread.
// It owns the render context: created there once the engine is ready, and freed there
// (after clearing the update callback) before its hold on the engine is let go.
class StreamRenderer : public QQuickFramebufferObject::Renderer {
public:
    explicit StreamRenderer(std::shared_ptr<FrameSignal> signal);
    ~StreamRenderer() override;

    void synchronize(QQuickFramebufferObject *item) override;
    void render() override;
    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override;

private:
    void createContext();
    void freeContext();

    std::shared_ptr<FrameSignal> m_signal;
    EngineHandlePtr m_handle;
    mpv_render_context *m_context = nullptr;
    bool m_release = false;
    bool m_hold = false;
    bool m_blank = false;
    // The last render showed black instead of the engine's picture.
    bool m_blankedLast = false;
    bool m_firstFramePending = false;
};

} // namespace kelm
