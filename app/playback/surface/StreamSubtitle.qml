import QtQuick
import Kelm.Core

// The subtitle line of a StreamView, drawn over its picture (the engine draws none).
Item {
    id: root
    anchors.fill: parent
    readonly property string line: parent ? parent.subtitleText : ""
    visible: line.length > 0

    Rectangle {
        anchors.centerIn: label
        width: label.contentWidth + 12
        height: label.contentHeight + 4
        color: Qt.rgba(0, 0, 0, 2 / 3)
    }
    Text {
        id: label
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: parent.width - 32
        text: root.line
        color: Theme.text
        font.pixelSize: 32
        font.weight: Font.Normal
        lineHeight: 1.4
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
    }
}
