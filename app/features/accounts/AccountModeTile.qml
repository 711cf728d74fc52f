import QtQuick
import Kelm.Core
import Kelm.Ui

// One kind of account in the add-account dialog: filled and framed in its colour while it
// is the current kind, grey otherwise.
Item {
    id: tile
    property string label
    property int iconCode: 0
    property color modeColor: Theme.info
    property bool current: false
    signal chosen()

    implicitHeight: 86
    activeFocusOnTab: true

    Rectangle {
        objectName: "tileFrame"
        anchors.fill: parent
        radius: 12
        color: tile.current ? Qt.rgba(tile.modeColor.r, tile.modeColor.g, tile.modeColor.b, 0.22) : Theme.surfaceHigh
        border.width: tile.activeFocus ? 3 : tile.current ? 2 : 1
        border.color: tile.activeFocus ? Theme.focus : tile.current ? tile.modeColor : Theme.outlineStrong
    }
    Column {
        anchors.centerIn: parent
        width: parent.width - 12
        spacing: 6
        AccountIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            code: tile.iconCode
            size: 28
            color: tile.current ? tile.modeColor : Theme.textMuted
        }
        Text {
            width: parent.width
            text: tile.label
            color: tile.current ? Theme.text : Theme.textMuted
            font.pixelSize: 12
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.chosen()
    }
    RemoteKeys.onActivated: tile.chosen()
}
