import QtQuick
import QtQuick.Layouts
import Kelm.Core
import Kelm.Ui

// A folder shown read-only, with its buttons beside it (given as children).
RowLayout {
    id: row
    property string label
    property string path
    default property alias buttons: extra.data
    width: parent ? parent.width : implicitWidth
    spacing: 10

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 58
        radius: 8
        color: Theme.field
        border.color: Theme.outline
        Text {
            id: folderIcon
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            font.family: Icons.family
            font.pixelSize: 22
            color: Theme.textSecondary
            text: Icons.named("folder")
        }
        Column {
            anchors.left: folderIcon.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                text: row.label
                color: Theme.textSecondary
                font.pixelSize: 12
                elide: Text.ElideRight
            }
            Text {
                objectName: "pathText"
                width: parent.width
                text: row.path
                color: Theme.text
                font.pixelSize: 15
                elide: Text.ElideMiddle
            }
        }
    }
    Row {
        id: extra
        spacing: 8
    }
}
