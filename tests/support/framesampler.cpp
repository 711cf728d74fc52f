/*
 * Samples one pixel of a window per frame through three handlers on the scene graph's signals,
 * connected directly so that they run on the thread that emits them. Synchronising latches the
 * current mark, the end of the main pass reads the pixel, and the swap stamps both and queues a
 * sample. The test thread raises the mark and drains the queue, so the mark is atomic and the
 * queue is under a mutex.
 */
#include "support/framesampler.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

#include <array>
#include <chrono>
#include <cstdlib>

namespace kelm::test {

FrameSampler::FrameSampler(QQuickWindow &window, QPoint where) : m_state(std::make_shared<State>())
{
    m_state->where = where;
    std::shared_ptr<State> state = m_state;
    QQuickWindow *shown = &window;
    m_connections.push_back(QObject::connect(shown, &QQuickWindow::beforeSynchronizing, shown, [state] {
        state->frameMark = state->mark.load();
    }, Qt::DirectConnection));
    // After the main pass is recorded; the scene graph records its draw calls and runs them
    // later, so they are flushed first, or the pixel would be the previous frame's.
    m_connections.push_back(QObject::connect(shown, &QQuickWindow::afterRenderPassRecording, shown, [state, shown] {
        shown->beginExternalCommands();
        QOpenGLContext *context = QOpenGLContext::currentContext();
        // Without a current OpenGL context there is no pixel to read; frameRead stays false, so
        // the swap adds no sample. The external section still has to be closed before leaving.
        if (!context) {
            shown->endExternalCommands();
            return;
        }
        // The window's own framebuffer is bound here, bottom row first.
        const qreal ratio = shown->devicePixelRatio();
        const int x = int(state->where.x() * ratio);
        // OpenGL counts rows from the bottom: with a height of 600, a ratio of 2 and y = 10, the
        // row is 1200 - 1 - 20 = 1179.
        const int y = int(shown->height() * ratio) - 1 - int(state->where.y() * ratio);
        std::array<unsigned char, 4> rgba{};
        context->functions()->glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        shown->endExternalCommands();
        state->frameColour = qRgb(rgba[0], rgba[1], rgba[2]);
        state->frameRead = true;
    }, Qt::DirectConnection));
    m_connections.push_back(QObject::connect(shown, &QQuickWindow::frameSwapped, shown, [state] {
        if (!std::exchange(state->frameRead, false))
            return;
        QMutexLocker lock(&state->mutex);
        state->samples.push_back({state->frameColour, nowNs(), state->frameMark});
    }, Qt::DirectConnection));
}

FrameSampler::~FrameSampler()
{
    // Disconnecting does not wait for a handler already running; the handler's own shared_ptr
    // keeps the state alive.
    for (const QMetaObject::Connection &connection : m_connections)
        QObject::disconnect(connection);
}

int FrameSampler::mark()
{
    return ++m_state->mark;
}

std::vector<FrameSampler::Sample> FrameSampler::take()
{
    QMutexLocker lock(&m_state->mutex);
    return std::exchange(m_state->samples, {});
}

std::int64_t FrameSampler::nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool similarColour(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) < tolerance && std::abs(qGreen(a) - qGreen(b)) < tolerance
           && std::abs(qBlue(a) - qBlue(b)) < tolerance;
}

} // namespace kelm::test
