import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Player

// A round icon button of the player's controls, with an optional tooltip and a held state
// (for the rewind and forward steps that repeat while held). In the control row the remote's
// place is `row`: the button shows it and is clicked when the row presses it.
AbstractButton {
    id: root
    // A code point of the icon font.
    property int glyph: 0
    property string label: ""
    property string tooltip: ""
    property color tint: Theme.text
    property real size: 44
    property bool repeatsWhenHeld: false
    signal held()
    signal releasedAfterHold()
    property bool wasHeld: false
    property PlayerControlRow row: null
    readonly property bool marked: row !== null && row.focused === objectName

    implicitWidth: label.length > 0 ? Math.max(size, labelText.implicitWidth + 20) : size
    implicitHeight: size
    // The player is driven by its key actions: a button never takes the keyboard from it.
    focusPolicy: Qt.NoFocus
    opacity: enabled ? 1 : 0.35

    background: Rectangle {
        radius: height / 2
        color: Qt.rgba(1, 1, 1, root.hovered || root.pressed || root.marked ? 0.22 : 0.10)
        // The button the remote is on shows it.
        border.width: root.marked ? 3 : 0
        border.color: Theme.focus
    }
    contentItem: Item {
        Text {
            visible: root.label.length === 0
            anchors.centerIn: parent
            font.family: Theme.iconFontFamily
            font.pixelSize: Math.round(root.size * 0.55)
            color: root.tint
            text: String.fromCodePoint(root.glyph)
        }
        Text {
            id: labelText
            visible: root.label.length > 0
            anchors.centerIn: parent
            font.pixelSize: 15
            font.bold: true
            color: root.tint
            text: root.label
        }
    }

    onPressAndHold: {
        if (repeatsWhenHeld) {
            wasHeld = true
            held()
        }
    }
    onReleased: {
        if (wasHeld) {
            wasHeld = false
            releasedAfterHold()
        }
    }
    onCanceled: {
        if (wasHeld) {
            wasHeld = false
            releasedAfterHold()
        }
    }

    Connections {
        target: root.row
        enabled: root.row !== null
        function onPressed(button) {
            if (button === root.objectName && root.enabled)
                root.clicked()
        }
    }

    ToolTip.visible: (hovered || marked) && tooltip.length > 0
    ToolTip.text: tooltip
    ToolTip.delay: 500
}
