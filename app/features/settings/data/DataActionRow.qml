import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui

// A row of the data tab's card: an icon, the text and a chevron; select or a click runs it.
Button {
    id: row
    property string iconName
    width: parent ? parent.width : implicitWidth
    implicitHeight: 56
    focusPolicy: Qt.StrongFocus

    contentItem: Item {
        Text {
            id: icon
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            font.family: Icons.family
            font.pixelSize: 22
            color: Theme.accent
            text: Icons.named(row.iconName)
        }
        Text {
            anchors.left: icon.right
            anchors.leftMargin: 14
            anchors.right: chevron.left
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.text
            font.pixelSize: 16
            elide: Text.ElideRight
            text: row.text
        }
        Text {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            font.family: Icons.family
            font.pixelSize: 22
            color: Theme.textSecondary
            text: Icons.named("chevron_right")
        }
    }
    background: Rectangle {
        radius: 8
        color: row.down ? Theme.surfaceHigh : Theme.transparent
        border.width: row.activeFocus ? 2 : 0
        border.color: Theme.focus
    }
}
