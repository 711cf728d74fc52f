import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Playback

// The next-episode countdown over the picture: "Prochain épisode dans 5 s", cancel and launch.
Rectangle {
    id: root
    objectName: "playerCountdown"
    required property PlayerController controller
    color: Qt.rgba(0, 0, 0, 0.75)

    // Clicks stay here, not on the picture below.
    MouseArea { anchors.fill: parent }

    Column {
        anchors.centerIn: parent
        spacing: 24
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Prochain épisode dans " + root.controller.countdownSeconds + " s"
            color: "white"
            font.pixelSize: 30
            font.bold: true
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 16
            Button {
                objectName: "countdownCancel"
                flat: true
                text: Texts.tr("cancel")
                onClicked: root.controller.cancelCountdown()
            }
            Button {
                objectName: "countdownLaunch"
                highlighted: true
                icon.source: ""
                text: "\u25B6  " + Texts.tr("launch")
                onClicked: root.controller.launchNextNow()
            }
        }
    }
}
