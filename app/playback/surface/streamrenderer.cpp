#include "playback/surface/streamrenderer.h"

#include "playback/engine/engineplayer.h"
#include "playback/logging.h"
#include "playback/surface/streamview.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>

#include <mpv/render_gl.h>

namespace kelm {

namespace {

void *getProcAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(name)) : nullptr;
}

// Called by the engine on its own threads: no engine call may be made from here.
void onEngineUpdate(void *context)
{
    static_cast<FrameSignal *>(context)->requestUpdate();
}

} // namespace

void FrameSignal::requestUpdate()
{
    if (updateQueued.exchange(true))
        return;
    QMutexLocker lock(&mutex);
    if (!view) {
        updateQueued = false;
        return;
    }
    StreamView *target = view;
    QMetaObject::invokeMethod(
        target,
        [this, target] {
            updateQueued = false;
            target->update();
        },
        Qt::QueuedConnection);
}

void FrameSignal::videoOutputReady()
{
    QMutexLocker lock(&mutex);
    if (StreamView *target = view)
        QMetaObject::invokeMethod(target, [target] { target->onVideoOutputReady(); }, Qt::QueuedConnection);
}

void FrameSignal::frameRendered()
{
    QMutexLocker lock(&mutex);
    if (StreamView *target = view)
        QMetaObject::invokeMethod(target, [target] { target->onFrameRendered(); }, Qt::QueuedConnection);
}

StreamRenderer::StreamRenderer(std::shared_ptr<FrameSignal> signal) : m_signal(std::move(signal)) {}

StreamRenderer::~StreamRenderer()
{
    freeContext();
}

void StreamRenderer::synchronize(QQuickFramebufferObject *item)
{
    // The UI thread waits while this runs, so the view's state can be read directly.
    auto *view = static_cast<StreamView *>(item);
    if (view->m_disposed) {
        m_release = true;
        return;
    }
    if (!m_handle && view->m_player)
        m_handle = view->m_player->handle();
    if (view->m_holdPicture) {
        m_hold = *view->m_holdPicture;
        view->m_holdPicture.reset();
    }
    if (view->m_blankPicture) {
        m_blank = *view->m_blankPicture;
        view->m_blankPicture.reset();
    }
    if (view->m_awaitingFirstFrame) {
        m_firstFramePending = true;
        view->m_awaitingFirstFrame = false;
    }
}

void StreamRenderer::createContext()
{
    mpv_opengl_init_params gl{&getProcAddress, nullptr};
    int advancedControl = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advancedControl},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const int status = mpv_render_context_create(&m_context, m_handle->get(), params);
    if (status < 0) {
        qCWarning(lcPlayback).noquote() << "🎬 Sortie vidéo impossible:" << mpv_error_string(status);
        m_context = nullptr;
        m_handle.reset();
        return;
    }
    mpv_render_context_set_update_callback(m_context, &onEngineUpdate, m_signal.get());
    m_signal->videoOutputReady();
}

void StreamRenderer::freeContext()
{
    if (m_context) {
        mpv_render_context_set_update_callback(m_context, nullptr, nullptr);
        mpv_render_context_free(m_context);
        m_context = nullptr;
    }
    // The engine core may be terminated from here on.
    m_handle.reset();
}

void StreamRenderer::render()
{
    if (m_release) {
        freeContext();
        m_release = false;
    }
    if (!m_context && m_handle)
        createContext();
    QOpenGLFramebufferObject *fbo = framebufferObject();
    if (!m_context) {
        // An opaque black box until the engine draws.
        QOpenGLFunctions *f = QOpenGLContext::currentContext()->functions();
        f->glClearColor(0, 0, 0, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    const bool newFrame = mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME;
    // While a stream reconnects, its last picture stays until a new one comes.
    if (m_hold && !newFrame && !m_blank)
        return;
    m_hold = false;
    mpv_opengl_fbo target{int(fbo->handle()), fbo->width(), fbo->height(), 0};
    int flipY = 0;
    // Several surfaces share this thread: none may wait here for its frame's display time.
    int blockForTargetTime = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &target},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &blockForTargetTime},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    // The engine draws even while the surface shows black: it waits for its frames to be drawn.
    mpv_render_context_render(m_context, params);
    QQuickOpenGLUtils::resetOpenGLState();
    if (m_blank) {
        fbo->bind();
        QOpenGLFunctions *f = QOpenGLContext::currentContext()->functions();
        f->glClearColor(0, 0, 0, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
        fbo->bindDefault();
        QQuickOpenGLUtils::resetOpenGLState();
        m_blankedLast = true;
        return;
    }
    if (newFrame)
        ++m_signal->framesRendered;
    // The engine's current picture replaces the black one: it is the new file's, new or not.
    if (m_firstFramePending && (newFrame || m_blankedLast)) {
        m_firstFramePending = false;
        m_signal->frameRendered();
    }
    m_blankedLast = false;
}

QOpenGLFramebufferObject *StreamRenderer::createFramebufferObject(const QSize &size)
{
    return new QOpenGLFramebufferObject(size);
}

} // namespace kelm
