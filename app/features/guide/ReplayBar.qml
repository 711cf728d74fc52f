import QtQuick
import Kelm.Core

// The short bar of the guide screens that says why a programme does not play.
Rectangle {
    id: bar
    property string text

    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 32
    width: label.implicitWidth + 48
    height: 44
    radius: 8
    color: Theme.snackbar
    border.color: Theme.caution
    border.width: 1
    Text {
        id: label
        anchors.centerIn: parent
        color: Theme.text
        font.pixelSize: 15
        text: bar.text
    }
}
