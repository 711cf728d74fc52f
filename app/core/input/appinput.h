#pragma once

#include "core/input/keymapping.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kelm {

// The app's own input, installed once on the main window:
//
//   ApplicationWindow { AppInput.enabled: true }
//
// - The key table: a remote-style handler (RemoteKeys) on the window's root item, so every
//   bound key acts wherever the focus is, in pages and in dialogs alike. It reads the shortcut
//   table of the current mapping (keyshortcuts.h): a changed binding takes effect at once.
// - The mouse actions (wrapWithMouseActions): the secondary, middle, back and forward buttons
//   raise the action bound to them and the press goes on to the app; a wheel step goes to the
//   items under the pointer first, and raises its bound action only when none of them took it.
class AppInput : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AppInput is an attached property of a window")
    QML_ATTACHED(AppInput)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)

public:
    explicit AppInput(QObject *attachee);
    static AppInput *qmlAttachedProperties(QObject *object);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

Q_SIGNALS:
    void enabledChanged();

private:
    QPointer<QQuickWindow> m_window;
    bool m_enabled = false;
};

// Lets every pointer event through to the window's items; a press of a bindable mouse button
// raises its bound action before, a wheel step after, when no item took it. Idempotent.
void wrapWithMouseActions(QQuickWindow *window);
void unwrapMouseActions(QQuickWindow *window);

// The action a mouse code stands for app-wide: the first action in action order bound to it,
// when that action is a screen action (back, playPause, info, menu, pageUp, pageDown). A mouse
// bound arrow or select means nothing outside the screens' own handlers.
std::optional<AppAction> mouseBoundAction(const KeyMapping &mapping, int code);

// Raises mouseBoundAction(code) of the current mapping at the window's focused item (at its
// root when nothing has the focus); true when a handler answered it.
bool invokeMouseBoundAction(QQuickWindow *window, int code);

} // namespace kelm
