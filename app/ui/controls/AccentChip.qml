import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui

// One accent preset as a 52 x 52 circle with its emoji; the current one has a white ring,
// a glow of its colour and a check mark.
Item {
    id: chip
    property string key
    property string label
    property color presetColor
    property string emoji
    property string tooltip
    property bool current: false
    signal chosen()

    readonly property bool hovered: area.containsMouse

    width: 52
    height: 52
    activeFocusOnTab: true

    SoftShadow {
        objectName: "glow"
        anchors.fill: circle
        radius: circle.radius
        color: Qt.rgba(chip.presetColor.r, chip.presetColor.g, chip.presetColor.b, 0.6)
        blur: 14
        spread: 2
        opacity: chip.current ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }

    Rectangle {
        id: circle
        objectName: "circle"
        anchors.fill: parent
        radius: width / 2
        color: chip.presetColor
        border.width: 3
        border.color: chip.current ? Theme.focus : (chip.activeFocus ? Qt.rgba(1, 1, 1, 0.5) : Theme.transparent)
        Behavior on border.color { ColorAnimation { duration: 200 } }

        Column {
            anchors.centerIn: parent
            spacing: 0
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                font.pixelSize: 20
                text: chip.emoji
            }
            Text {
                objectName: "check"
                anchors.horizontalCenter: parent.horizontalCenter
                font.family: Icons.family
                font.pixelSize: 12
                color: Theme.text
                text: Icons.named("check")
                height: opacity * implicitHeight
                opacity: chip.current ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 200 } }
            }
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.chosen()
    }

    ToolTip.visible: chip.hovered
    ToolTip.text: chip.tooltip
    ToolTip.delay: 300

    // Select (the bound key) on release; the arrows go on to the enclosing items.
    RemoteKeys.onActivated: chip.chosen()
    RemoteKeys.movesFocus: false
}
