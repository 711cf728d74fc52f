import QtQuick
import Kelm.Core
import Kelm.Ui

// A small dark round close button.
Item {
    id: root
    property int icon: 0xE16A
    property color backgroundColor: Qt.rgba(0, 0, 0, 0.7)
    property color foregroundColor: Theme.text
    property real size: 22
    signal tapped()

    implicitWidth: size
    implicitHeight: size
    activeFocusOnTab: true

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.backgroundColor
        border.width: root.activeFocus ? 2 : 0
        border.color: Theme.focus
    }
    Text {
        objectName: "icon"
        anchors.centerIn: parent
        font.family: Icons.family
        font.pixelSize: Math.round(root.size * 0.65)
        color: root.foregroundColor
        text: Icons.glyph(root.icon)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }

    // Select (the bound key) on release; the arrows go on to the enclosing items.
    RemoteKeys.onActivated: root.tapped()
    RemoteKeys.movesFocus: false
}
