#include "core/input/appinput.h"

#include "core/input/logicalkeys.h"
#include "core/input/remotekeys.h"
#include "core/state/statecontainer.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <QtQml/qqml.h>

namespace kelm {

namespace {

const char *const kWatchName = "kelmMouseActions";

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
        int code = 0;
        if (event->type() == QEvent::MouseButtonPress)
            code = mouseCodeForButtons(static_cast<QMouseEvent *>(event)->button());
        else if (event->type() == QEvent::Wheel) {
            const auto *wheel = static_cast<QWheelEvent *>(event);
            code = mouseCodeForWheel(wheel->angleDelta(), wheel->pixelDelta());
        }
        if (code != 0)
            invokeMouseBoundAction(m_window, code);
        return false; // the event goes on to the items under the pointer
    }

private:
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
