import QtQuick
import Kelm.Core
import Kelm.Ui

// The last cell of the account grid: opens the add-account dialog.
Item {
    id: card
    property bool current: false
    signal tapped()

    readonly property bool active: current || area.containsMouse
    scale: active ? 1.05 : 1.0
    Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: card.active ? Qt.rgba(1, 1, 1, 0.04) : Theme.transparent
        border.width: card.current ? 2 : 1
        border.color: card.current ? Theme.focus : Qt.rgba(1, 1, 1, 0.24)
    }
    Column {
        anchors.centerIn: parent
        spacing: 8
        AccountIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            code: 0xE145 // add
            size: 44
            color: Qt.rgba(1, 1, 1, 0.7)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Texts.tr("add")
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pixelSize: 15
            font.bold: true
            font.letterSpacing: 1
            horizontalAlignment: Text.AlignHCenter
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.tapped()
    }
}
