#pragma once

#include <QMutex>
#include <QPoint>
#include <QRgb>

#include <QMetaObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class QQuickWindow;

namespace kelm::test {

// What a window really presents at one point, frame by frame: the colour of the pixel read on
// the render thread once the frame is drawn, stamped when the frame is swapped. Each frame also
// carries the mark that was current when its scene was synchronised with the UI thread, so a
// test can tell the frames made after one of its actions from those made before.
class FrameSampler {
public:
    struct Sample {
        QRgb colour = 0;
        // steady_clock time of the swap, in ns (nowNs() gives the same clock).
        std::int64_t swappedNs = 0;
        int mark = 0;
    };

    // `where` in the window's coordinates. The window must use the OpenGL scene graph.
    FrameSampler(QQuickWindow &window, QPoint where);
    ~FrameSampler();
    FrameSampler(const FrameSampler &) = delete;
    FrameSampler &operator=(const FrameSampler &) = delete;

    // Frames synchronised from now on carry a new mark, which this returns.
    int mark();
    // The frames presented since the last take, oldest first.
    std::vector<Sample> take();

    static std::int64_t nowNs();

private:
    // Shared with the render thread's handlers, which may still run while the sampler goes.
    struct State {
        QPoint where;
        std::atomic<int> mark{0};
        // Render thread only, between synchronising and swapping one frame.
        int frameMark = 0;
        QRgb frameColour = 0;
        bool frameRead = false;
        QMutex mutex;
        std::vector<Sample> samples;
    };
    std::shared_ptr<State> m_state;
    std::vector<QMetaObject::Connection> m_connections;
};

// Whether two colours are alike, within `tolerance` on each channel (decoded video is not exact).
bool similarColour(QRgb a, QRgb b, int tolerance = 70);

} // namespace kelm::test
