import QtQuick
import QtQuick.Controls
import Kelm.Core

// The main window. Hidden until the start-up says it is ready, then full screen.
ApplicationWindow {
    id: root
    objectName: "appRoot"
    title: "kelm_pro"
    width: 1280
    height: 720
    minimumWidth: 960
    minimumHeight: 540
    color: "black"
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: false

    font.family: Theme.fontFamily
    palette.window: Theme.background
    palette.windowText: Theme.onSurface
    palette.base: Theme.surface
    palette.text: Theme.onSurface
    palette.button: Theme.accent
    palette.buttonText: "white"
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.onAccent

    StackView {
        id: stack
        objectName: "rootStack"
        anchors.fill: parent
        focus: true
        initialItem: PlaceholderPage {}
    }

    // Until the intro exists, the placeholder stands in for it and then gives way to the
    // account choice, as the intro will.
    Component {
        id: chooseAccountScreen
        ChooseAccountScreen {}
    }
    Timer {
        interval: 1500
        running: true
        onTriggered: stack.replace(null, chooseAccountScreen)
    }
}
