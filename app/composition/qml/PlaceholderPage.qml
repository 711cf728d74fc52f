import QtQuick
import QtQuick.Controls
import Kelm.Core

// Stands in for the intro until it exists: the name for a moment, then the account choice.
Page {
    objectName: "placeholderPage"
    background: Rectangle { color: Theme.background }

    Column {
        anchors.centerIn: parent
        spacing: 18

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "KELM PRO"
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 64
            font.weight: Font.Black
            font.letterSpacing: 6
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 220
            height: 4
            radius: 2
            color: Theme.accent
        }
    }

    Timer {
        interval: 1500
        running: true
        onTriggered: Navigation.replace("Kelm.Core", "ChooseAccountScreen")
    }
}
