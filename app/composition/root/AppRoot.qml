import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.App

// The main window: the screens' stack, the message bar under it and, when a box could not be
// opened at start-up, a notice above it. Navigation goes through AppNavigator. The keys and
// mouse buttons of the key mapping act app-wide (AppInput), in pages and dialogs alike.
ApplicationWindow {
    id: root
    objectName: "appRoot"
    title: "kelm_pro"
    width: 1280
    height: 720
    minimumWidth: 960
    minimumHeight: 540
    color: Theme.background
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: false
    AppInput.enabled: true

    palette.window: Theme.background
    palette.windowText: Theme.onSurface
    palette.base: Theme.surface
    palette.text: Theme.onSurface
    palette.button: Theme.accent
    palette.buttonText: Theme.text
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.onAccent

    StartupNotice {
        id: startupNotice
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
    }

    StackView {
        id: stack
        objectName: "rootStack"
        anchors.top: startupNotice.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        // The message bar pushes the screen up rather than covering its bottom buttons.
        anchors.bottom: messageBar.visible ? messageBar.top : parent.bottom
        focus: true
        // As text: the view takes an address given as a string, not as a url value.
        initialItem: AppNavigator.firstScreenUrl().toString()
        // Screens without a key handler of their own still move the focus like a remote.
        RemoteKeys.enabled: true

        // A route may ask for its screen to fade in over the old one (the intro's hand-over);
        // other replacements keep the style's own transition.
        property int fadeInMs: 0
        property Transition styleReplaceEnter
        property Transition styleReplaceExit
        Component.onCompleted: {
            styleReplaceEnter = replaceEnter
            styleReplaceExit = replaceExit
            AppNavigator.screenShown(currentItem)
        }
        function replaceRoute(url, properties, fadeMs) {
            fadeInMs = fadeMs
            replaceEnter = fadeMs > 0 ? fadeInEnter : styleReplaceEnter
            replaceExit = fadeMs > 0 ? fadeInExit : styleReplaceExit
            return replace(url, properties)
        }

        Transition {
            id: fadeInEnter
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: stack.fadeInMs }
        }
        // The old screen stays as it is under the new one until the fade is over.
        Transition {
            id: fadeInExit
            PauseAnimation { duration: stack.fadeInMs }
        }
    }

    // Each screen shown takes the keys at once; one shown again gets its focus back.
    ScreenFocus { view: stack }

    Connections {
        target: AppNavigator
        // The navigator learns which item shows each new route (a screen's result is awaited
        // until that item goes).
        function onPushRequested(url, properties) { AppNavigator.screenShown(stack.push(url, properties)) }
        function onReplaceRequested(url, properties, fadeInMs) {
            AppNavigator.screenShown(stack.replaceRoute(url, properties, fadeInMs))
        }
        function onReplaceAllRequested(url, properties) { AppNavigator.screenShown(stack.replace(null, url, properties)) }
        function onPopRequested() { stack.pop() }
    }

    ProfileLoadingDialog {}

    MessageBar {
        id: messageBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
