/*
 * Paints the intro backdrop into an image at construction, then copies it to the window through a
 * backing store. Expose events, update requests and the wait in showAndWait lead to paintNow,
 * which sets m_painted once a frame is flushed. The wait reads that flag to know when it may
 * return.
 */
#include "core/startup/startupsplash.h"

#include "core/theme/introbackdrop.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>

namespace kelm {

StartupSplash::StartupSplash() : m_store(this)
{
    setFlags(Qt::Window | Qt::FramelessWindowHint);
    setTitle(QStringLiteral("KELM PRO"));
    const QSize size = screen() ? screen()->size() : QSize(1280, 720);
    // Created at the size it is shown at: its first expose then gets the whole picture.
    setGeometry(screen() ? screen()->geometry() : QRect(QPoint(0, 0), size));
    const qreal ratio = devicePixelRatio();
    // The image holds device pixels: 1280x720 at ratio 1.5 becomes 1920x1080, and the ratio set on
    // it lets the painter keep logical coordinates.
    m_page = QImage(size * ratio, QImage::Format_RGB32);
    m_page.setDevicePixelRatio(ratio);
    QPainter painter(&m_page);
    paintPage(painter, QRect(QPoint(0, 0), size));
}

void StartupSplash::paintPage(QPainter &painter, const QRect &area)
{
    paintIntroBackdrop(painter, area);
}

void StartupSplash::showAndWait(int maxMs)
{
    showFullScreen();
    QElapsedTimer clock;
    clock.start();
    // A frame painted before the window reaches the screen's size does not end the wait; running
    // past maxMs does, painted or not.
    while ((!m_painted || size() != screen()->size()) && clock.elapsed() < maxMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        paintNow();
    }
    // The picture must reach the display now, not when the event loop next runs.
    QGuiApplication::sync();
}

void StartupSplash::exposeEvent(QExposeEvent *)
{
    paintNow();
}

bool StartupSplash::event(QEvent *event)
{
    if (event->type() == QEvent::UpdateRequest) {
        paintNow();
        return true;
    }
    return QWindow::event(event);
}

void StartupSplash::paintNow()
{
    if (!isExposed())
        return;
    const QRect area(QPoint(0, 0), size());
    m_store.resize(size());
    m_store.beginPaint(area);
    {
        // The inner scope destroys the painter before endPaint, which needs painting finished.
        QPainter painter(m_store.paintDevice());
        if (m_page.deviceIndependentSize().toSize() == size())
            painter.drawImage(QPoint(0, 0), m_page);
        else
            paintPage(painter, area);
    }
    m_store.endPaint();
    m_store.flush(area);
    m_painted = true;
}

} // namespace kelm
