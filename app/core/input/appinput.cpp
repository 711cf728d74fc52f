#include "core/input/appinput.h"

#include "core/input/logicalkeys.h"
#include "core/input/remotekeys.h"
#include "core/state/statecontainer.h"

#include <QMouseEvent>
#include <QQuickItem>
#include <QWheelEvent>
#include <QtQml/qqml.h>

#include <algorithm>

namespace kelm {

namespace {

const char *const kWatchName = "kelmMouseActions";

// A list or grid whose content goes beyond its view.
bool scrolls(const QQuickItem *item)
{
    if (!item->inherits("QQuickFlickable") || !item->property("interactive").toBool())
        return false;
    return item->property("contentHeight").toReal() > item->height() + 0.5
           || item->property("contentWidth").toReal() > item->width() + 0.5;
}

// A list that scrolls lies under the scene point, seen or not through the items above it.
bool scrollingListUnder(QQuickItem *item, QPointF scenePoint)
{
    if (!item->isVisible() || !item->isEnabled())
        return false;
    if (scrolls(item) && item->contains(item->mapFromScene(scenePoint)))
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.begin(), children.end(),
                       [&](QQuickItem *child) { return scrollingListUnder(child, scenePoint); });
}

class MouseActionWatch final : public QObject {
public:
    explicit MouseActionWatch(QQuickWindow *window) : QObject(window), m_window(window)
    {
        setObjectName(QString::fromLatin1(kWatchName));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            if (const int code = mouseCodeForButtons(static_cast<QMouseEvent *>(event)->button()))
                invokeMouseBoundAction(m_window, code);
            return false; // the press goes on to the items under the pointer
        }
        if (event->type() == QEvent::Wheel)
            return deliverWheel(static_cast<QWheelEvent *>(event));
        return false;
    }

private:
    // The items under the pointer have the wheel first: a list or grid there scrolls by its own
    // step (or a control takes the wheel for its volume). The wheel's bound action applies only
    // where none of them took it and no list lies there (one at its end, or a row that scrolls
    // sideways only), so a page never jumps under a list.
    bool deliverWheel(QWheelEvent *wheel)
    {
        const int code = mouseCodeForWheel(wheel->angleDelta(), wheel->pixelDelta());
        if (code == 0)
            return false;
        wheel->setAccepted(false);
        static_cast<QObject *>(m_window)->event(wheel);
        if (!wheel->isAccepted() && !scrollingListUnder(m_window->contentItem(), wheel->scenePosition()))
            invokeMouseBoundAction(m_window, code);
        wheel->setAccepted(true);
        return true;
    }


    QQuickWindow *m_window;
};

MouseActionWatch *watchOf(QQuickWindow *window)
{
    return window ? window->findChild<MouseActionWatch *>(QString::fromLatin1(kWatchName), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

} // namespace

AppInput::AppInput(QObject *attachee) : QObject(attachee), m_window(qobject_cast<QQuickWindow *>(attachee)) {}

AppInput *AppInput::qmlAttachedProperties(QObject *object)
{
    return new AppInput(object);
}

void AppInput::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (m_window) {
        // The root item's handler is the app-wide key table: the last one a key reaches.
        if (auto *keys = qobject_cast<RemoteKeys *>(qmlAttachedPropertiesObject<RemoteKeys>(m_window->contentItem(), true)))
            keys->setEnabled(enabled);
        if (enabled)
            wrapWithMouseActions(m_window);
        else
            unwrapMouseActions(m_window);
    }
    Q_EMIT enabledChanged();
}

void wrapWithMouseActions(QQuickWindow *window)
{
    if (window && !watchOf(window))
        new MouseActionWatch(window);
}

void unwrapMouseActions(QQuickWindow *window)
{
    delete watchOf(window);
}

std::optional<AppAction> mouseBoundAction(const KeyMapping &mapping, int code)
{
    const std::optional<AppAction> action = mapping.actionForMouseCode(code);
    if (!action || isDirectional(*action) || *action == AppAction::select)
        return std::nullopt;
    return action;
}

bool invokeMouseBoundAction(QQuickWindow *window, int code)
{
    if (!window)
        return false;
    const std::optional<AppAction> action = mouseBoundAction(currentKeyMapping(), code);
    if (!action)
        return false;
    QQuickItem *from = window->activeFocusItem() ? window->activeFocusItem() : window->contentItem();
    return RemoteKeys::raiseAction(from, *action);
}

} // namespace kelm
