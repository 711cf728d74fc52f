#pragma once

#include <QBackingStore>
#include <QImage>
#include <QWindow>

namespace kelm {

// The first page as the window system can show it at once: painted in software, so it is on
// screen while the main window still sets up its graphics and draws its first frame (which
// takes up to a second on a software GPU). It is the intro's backdrop, painted by the same
// code as the intro's own, so the hand-over is not seen; the start-up closes it once the main
// window has shown a frame.
class StartupSplash final : public QWindow {
public:
    // Draws the page for the whole screen before the window is shown, so showing it is a copy
    // of a finished picture.
    StartupSplash();

    // Shows it full screen and returns once it is on screen (at most `maxMs` later): the rest
    // of the start-up keeps the event loop busy until the main window is up.
    void showAndWait(int maxMs = 1000);
    bool isPainted() const { return m_painted; }

    // What the intro's first frame shows behind its stars.
    static void paintPage(QPainter &painter, const QRect &area);

protected:
    void exposeEvent(QExposeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void paintNow();

    QImage m_page;
    QBackingStore m_store;
    bool m_painted = false;
};

} // namespace kelm
