import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui

// A round icon button tinted with its colour, with a tooltip on hover.
Item {
    id: root
    // Toolkit code point, or a glyph name in iconName.
    property int icon: 0
    property string iconName: ""
    property color color: Theme.text
    property string tooltip: ""
    property real size: 36
    // The remote is on this button while the keyboard focus stays with its screen.
    property bool marked: false
    readonly property bool hovered: area.containsMouse
    signal tapped()

    implicitWidth: size
    implicitHeight: size
    activeFocusOnTab: true

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(root.color.r, root.color.g, root.color.b, root.hovered || root.marked ? 0.25 : 0.15)
        border.width: root.activeFocus || root.marked ? 2 : 1
        border.color: root.activeFocus || root.marked ? Theme.focus : Qt.rgba(root.color.r, root.color.g, root.color.b, 0.5)
    }
    Text {
        objectName: "icon"
        anchors.centerIn: parent
        font.family: Icons.family
        font.pixelSize: Math.round(root.size * 0.5)
        color: root.color
        text: root.iconName.length > 0 ? Icons.named(root.iconName) : Icons.glyph(root.icon)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }

    ToolTip.visible: root.hovered && root.tooltip.length > 0
    ToolTip.text: root.tooltip
    ToolTip.delay: 500

    // Select (the bound key) on release; the arrows go on to the enclosing items.
    RemoteKeys.onActivated: root.tapped()
    RemoteKeys.movesFocus: false
}
