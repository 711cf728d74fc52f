#include "core/input/screenfocus.h"

#include "core/input/remotekeys.h"

#include <QQuickWindow>

#include <algorithm>

namespace kelm {

namespace {

bool isInside(const QQuickItem *item, const QQuickItem *ancestor)
{
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (p == ancestor)
            return true;
    return false;
}

// Where `item` lies in `screen`: the screen itself may be moving (sliding in or out).
QRectF rectIn(const QQuickItem *screen, const QQuickItem *item)
{
    return item->mapRectToItem(screen, QRectF(0, 0, item->width(), item->height()));
}

} // namespace

ScreenFocus::ScreenFocus(QObject *parent) : QObject(parent) {}

ScreenFocus::~ScreenFocus() = default;

void ScreenFocus::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    m_current = nullptr;
    if (m_view) {
        connect(m_view, SIGNAL(currentItemChanged()), this, SLOT(showCurrent()));
        connect(m_view, &QQuickItem::windowChanged, this, &ScreenFocus::watchWindow);
    }
    watchWindow();
    showCurrent();
    Q_EMIT viewChanged();
}

void ScreenFocus::watchWindow()
{
    QQuickWindow *window = m_view ? m_view->window() : nullptr;
    if (window == m_window)
        return;
    disconnect(m_focusWatch);
    m_window = window;
    if (m_window)
        m_focusWatch = connect(m_window, &QQuickWindow::activeFocusItemChanged, this, &ScreenFocus::remember);
    showCurrent();
}

ScreenFocus::Spot *ScreenFocus::spotOf(const QQuickItem *screen)
{
    std::erase_if(m_spots, [](const Spot &s) { return s.screen.isNull(); });
    const auto it = std::find_if(m_spots.begin(), m_spots.end(), [&](const Spot &s) { return s.screen == screen; });
    return it == m_spots.end() ? nullptr : &*it;
}

void ScreenFocus::remember()
{
    QQuickItem *item = m_window ? m_window->activeFocusItem() : nullptr;
    disconnect(m_visibilityWatch);
    if (item)
        m_visibilityWatch = connect(item, &QQuickItem::visibleChanged, this, &ScreenFocus::focusHidden);
    if (!item || !m_current)
        return;
    if (heldByCoveredScreen(item) || heldAroundScreens(item)) {
        // A screen under the one shown took the keys (its content changed beneath it), or they
        // fell back onto the stack or the window around it (a dialog that closed gives them to
        // the window's content, where no arrow leads anywhere): they go back on top once that
        // call is over, and a covered screen keeps the spot it had.
        QMetaObject::invokeMethod(this, &ScreenFocus::keepKeysOnCurrent, Qt::QueuedConnection);
        return;
    }
    if (!isInside(item, m_current) || item == m_current)
        return;
    if (Spot *spot = spotOf(m_current)) {
        spot->item = item;
        spot->rect = rectIn(m_current, item);
    } else {
        m_spots.push_back({m_current, item, rectIn(m_current, item)});
    }
}

bool ScreenFocus::heldByCoveredScreen(const QQuickItem *item) const
{
    return item && m_view && m_current && item != m_view && isInside(item, m_view) && !isInside(item, m_current);
}

bool ScreenFocus::heldAroundScreens(const QQuickItem *item) const
{
    return item && m_view && m_current && (item == m_view || isInside(m_view, item));
}

void ScreenFocus::keepKeysOnCurrent()
{
    if (!m_window || !m_current)
        return;
    if (QQuickItem *item = m_window->activeFocusItem(); heldByCoveredScreen(item) || heldAroundScreens(item))
        giveFocus(m_current);
}

void ScreenFocus::focusHidden()
{
    // The screen's own answer first (a part that hid often hands the keys on itself): this is
    // the last resort, once that turn of the event loop is over.
    QMetaObject::invokeMethod(this, &ScreenFocus::keepKeysOnShownItem, Qt::QueuedConnection);
}

void ScreenFocus::keepKeysOnShownItem()
{
    QQuickItem *item = m_window ? m_window->activeFocusItem() : nullptr;
    if (!item || item->isVisible() || !m_current || !isInside(item, m_current) || item == m_current)
        return;
    RemoteKeys::focusNearest(m_current, rectIn(m_current, item));
}

void ScreenFocus::showCurrent()
{
    QQuickItem *next = m_view ? m_view->property("currentItem").value<QQuickItem *>() : nullptr;
    if (next == m_current)
        return;
    // The covered screen's spot where it is now: its lists may have scrolled since it was taken.
    if (Spot *covered = m_current ? spotOf(m_current) : nullptr; covered && covered->item)
        covered->rect = rectIn(m_current, covered->item);
    m_current = next;
    if (m_current && m_window)
        giveFocus(m_current);
}

void ScreenFocus::giveFocus(QQuickItem *screen)
{
    QQuickItem *focused = m_window->activeFocusItem();
    const Spot *spot = spotOf(screen);
    if (!spot) {
        // A new screen: unless it took the keyboard itself, its own focus chain says where.
        if (!isInside(focused, screen))
            screen->forceActiveFocus(Qt::OtherFocusReason);
        // Its chain may end on a part that does not show (an empty list): the nearest control.
        keepKeysOnShownItem();
        return;
    }
    QQuickItem *item = spot->item;
    if (item && item->isVisible() && item->isEnabled() && isInside(item, screen)) {
        item->forceActiveFocus(Qt::OtherFocusReason);
        return;
    }
    if (!RemoteKeys::focusNearest(screen, spot->rect))
        screen->forceActiveFocus(Qt::OtherFocusReason);
}

} // namespace kelm
