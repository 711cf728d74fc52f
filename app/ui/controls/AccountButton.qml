import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui

// A filled button that a remote drives like a mouse: it takes focus and shows a white frame
// while focused; the screen's key handler presses it on select.
Button {
    id: control
    property color fillColor: Theme.info
    property color textColor: Theme.text
    property int iconCode: 0

    focusPolicy: Qt.StrongFocus
    padding: 14
    font.pixelSize: 15
    font.bold: true
    font.letterSpacing: 1

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        AccountIcon {
            visible: control.iconCode !== 0
            code: control.iconCode
            size: 20
            color: control.textColor
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: control.text
            font: control.font
            color: control.textColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            anchors.verticalCenter: parent.verticalCenter
        }
        }
    }
    background: Rectangle {
        implicitHeight: 48
        radius: 8
        color: !control.enabled ? Theme.disabled : control.down ? Qt.darker(control.fillColor, 1.25) : control.fillColor
        border.width: control.activeFocus ? 2 : 0
        border.color: Theme.focus
    }
}
