import QtQuick
import Kelm.Core

// A soft shadow or glow around a rounded rectangle, drawn as rings that fade outwards so
// that it looks the same with every scene graph backend (no shader effects) and leaves the
// inside clear for a transparent child.
Item {
    id: root
    property color color: Qt.rgba(0, 0, 0, 0.5)
    property real radius: 0
    property real blur: 10
    property real spread: 0
    property real offsetX: 0
    property real offsetY: 0
    property int layers: 6
    readonly property real step: Math.max(1, blur / layers)

    Repeater {
        model: root.layers
        Rectangle {
            required property int index
            readonly property real grow: root.spread + root.step * (index + 1)
            readonly property real fade: 1 - index / root.layers
            x: -grow + root.offsetX
            y: -grow + root.offsetY
            width: root.width + 2 * grow
            height: root.height + 2 * grow
            radius: root.radius + grow
            color: Theme.transparent
            border.width: root.step + 0.5
            border.color: Qt.rgba(root.color.r, root.color.g, root.color.b, root.color.a * fade * fade)
            antialiasing: true
        }
    }
}
