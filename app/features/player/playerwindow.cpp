/*
 * Drives one QWindow on behalf of the player and translates its visibility, activation and close
 * events into the player's own signals. The window is held weakly: once it is gone, or if it was
 * null from the start, setters do nothing and getters return defaults. Full screen is read from
 * the window at each call, while the last visibility is remembered only to tell which transition
 * has just happened.
 */
#include "features/player/playerwindow.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace kelm {

QtPlayerWindow::QtPlayerWindow(QWindow *window, QObject *parent) : PlayerWindow(parent), m_window(window)
{
    if (!window)
        return;
    // Starting from the real visibility lets the first change be compared with what the window
    // was, not with the field's default.
    m_lastVisibility = window->visibility();
    window->installEventFilter(this);
    connect(window, &QWindow::visibilityChanged, this, [this](QWindow::Visibility visibility) {
        const int before = std::exchange(m_lastVisibility, int(visibility));
        if (visibility == QWindow::Minimized) {
            // Minimising a full screen window is not reported as leaving full screen. Coming back
            // from minimised to full screen gives restored first, then fullScreenEntered.
            Q_EMIT minimized();
            return;
        }
        if (before == QWindow::Minimized && visibility != QWindow::Hidden)
            Q_EMIT restored();
        if (visibility == QWindow::FullScreen && before != QWindow::FullScreen)
            Q_EMIT fullScreenEntered();
        else if (before == QWindow::FullScreen && visibility != QWindow::FullScreen && visibility != QWindow::Minimized)
            Q_EMIT fullScreenLeft();
    });
    // The signal comes on losing activation too, hence the check.
    connect(window, &QWindow::activeChanged, this, [this] {
        if (m_window && m_window->isActive())
            Q_EMIT focused();
    });
}

bool QtPlayerWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only announced, not consumed: the event goes on to the window, which still decides about the
    // close.
    if (watched == m_window && event->type() == QEvent::Close)
        Q_EMIT closing();
    return PlayerWindow::eventFilter(watched, event);
}

bool QtPlayerWindow::isFullScreen() const
{
    return m_window && m_window->visibility() == QWindow::FullScreen;
}

void QtPlayerWindow::setFullScreen(bool on)
{
    if (!m_window)
        return;
    if (on)
        m_window->showFullScreen();
    else if (m_window->visibility() == QWindow::FullScreen)
        m_window->showNormal();
}

QSize QtPlayerWindow::size() const
{
    return m_window ? m_window->size() : QSize();
}

void QtPlayerWindow::setSize(QSize size)
{
    if (m_window)
        m_window->resize(size);
}

QPoint QtPlayerWindow::position() const
{
    return m_window ? m_window->position() : QPoint();
}

void QtPlayerWindow::setPosition(QPoint position)
{
    if (m_window)
        m_window->setPosition(position);
}

void QtPlayerWindow::setMinimumSize(QSize size)
{
    if (m_window)
        m_window->setMinimumSize(size);
}

void QtPlayerWindow::setAlwaysOnTop(bool on)
{
    if (!m_window || m_window->flags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    // Read before the flag changes, so that a window that was hidden already is not shown by
    // mistake.
    const bool visible = m_window->isVisible();
    m_window->setFlag(Qt::WindowStaysOnTopHint, on);
    // Changing the flags of a shown window hides it on X11.
    if (visible && !m_window->isVisible())
        m_window->show();
}

void QtPlayerWindow::applyPlayerStyle()
{
    if (!m_window)
        return;
    if (!m_window->flags().testFlag(Qt::FramelessWindowHint))
        m_window->setFlag(Qt::FramelessWindowHint, true);
}

QRect QtPlayerWindow::workArea() const
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The fixed rectangle stands in when no screen is known at all, so placement still has an area
    // to work with.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 720);
}

void QtPlayerWindow::centre()
{
    if (!m_window)
        return;
    const QRect area = workArea();
    const QSize s = m_window->size();
    // The area's origin counts, as it need not be zero: in a 1920x1040 area at (0, 0), a 1280x720
    // window goes to (320, 160).
    m_window->setPosition(area.x() + (area.width() - s.width()) / 2, area.y() + (area.height() - s.height()) / 2);
}

void QtPlayerWindow::alignBottomRight()
{
    if (!m_window)
        return;
    const QRect area = workArea();
    const QSize s = m_window->size();
    // QRect::right() is x + width - 1, hence the + 1: in an area 1920 wide from 0, a window 400
    // wide starts at 1919 + 1 - 400 = 1520.
    m_window->setPosition(area.right() + 1 - s.width(), area.bottom() + 1 - s.height());
}

void QtPlayerWindow::startDrag()
{
    if (m_window)
        m_window->startSystemMove();
}

} // namespace kelm
