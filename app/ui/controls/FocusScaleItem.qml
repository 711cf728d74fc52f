import QtQuick
import Kelm.Core
import Kelm.Ui

// Frames and enlarges its child while focused or hovered. It takes part in focus traversal
// but keeps no key for itself except activation, which runs the tap action.
Item {
    id: root
    default property alias content: holder.data
    property bool autofocus: false
    // The enlargement while active (the "scale" of the entry; Item.scale is the current one).
    property real activeScale: 1.05
    property real frameRadius: 8
    signal tapped()

    readonly property bool hovered: area.containsMouse
    readonly property bool active: activeFocus || hovered

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    activeFocusOnTab: true
    focus: autofocus
    transformOrigin: Item.Center
    scale: active ? activeScale : 1.0
    z: active ? 1 : 0
    Behavior on scale {
        NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
    }

    SoftShadow {
        anchors.fill: parent
        radius: root.frameRadius
        color: Qt.rgba(1, 1, 1, 0.25)
        blur: 10
        visible: root.active
    }

    // Under the child, so that controls inside it keep their own clicks.
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.tapped()
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    Rectangle {
        objectName: "frame"
        anchors.fill: parent
        radius: root.frameRadius
        color: Theme.transparent
        border.width: 2
        border.color: Theme.focus
        visible: root.active
    }

    // Select (the bound key) on release; the arrows go on to the enclosing items.
    RemoteKeys.onActivated: root.tapped()
    RemoteKeys.movesFocus: false
}
