import QtQuick
import Kelm.Core
import Kelm.Ui

// One row of the audio and subtitle sheet: its icon and its text.
Rectangle {
    id: row
    property string glyph
    property string text
    property bool dimmed: false
    property bool selected: false
    signal clicked()

    height: 40
    radius: 6
    color: selected ? Qt.rgba(1, 1, 1, 0.12) : area.containsMouse ? Qt.rgba(1, 1, 1, 0.06) : Theme.transparent
    Row {
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        Text {
            anchors.verticalCenter: parent.verticalCenter
            font.family: Icons.family
            font.pixelSize: 18
            color: row.dimmed ? Theme.textSecondary : Theme.onSurface
            text: Icons.named(row.glyph)
        }
        Text {
            objectName: "trackText"
            anchors.verticalCenter: parent.verticalCenter
            text: row.text
            color: row.dimmed ? Theme.textSecondary : Theme.onSurface
            font.pixelSize: 14
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.clicked()
    }
}
