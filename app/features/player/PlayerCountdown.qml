import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Playback
import Kelm.Player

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
            color: Theme.text
            font.pixelSize: 30
            font.bold: true
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 16
            AbstractButton {
                objectName: "countdownCancel"
                implicitWidth: cancelText.implicitWidth + 32
                implicitHeight: 44
                onClicked: root.controller.cancelCountdown()
                background: Rectangle {
                    radius: 22
                    color: parent.hovered ? Qt.rgba(1, 1, 1, 0.12) : Theme.transparent
                    border.width: parent.activeFocus ? 2 : 0
                    border.color: Theme.focus
                }
                contentItem: Text {
                    id: cancelText
                    text: Texts.tr("cancel")
                    color: Theme.text
                    font.pixelSize: 17
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            AbstractButton {
                objectName: "countdownLaunch"
                implicitWidth: launchRow.implicitWidth + 40
                implicitHeight: 44
                onClicked: root.controller.launchNextNow()
                background: Rectangle {
                    radius: 22
                    color: parent.hovered ? Qt.lighter(Theme.accent, 1.15) : Theme.accent
                    border.width: parent.activeFocus ? 2 : 0
                    border.color: Theme.focus
                }
                contentItem: Item {
                    Row {
                        id: launchRow
                        anchors.centerIn: parent
                        spacing: 8
                        Text {
                            font.family: Theme.iconFontFamily
                            font.pixelSize: 22
                            color: Theme.onAccent
                            text: String.fromCodePoint(0xE037)
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: Texts.tr("launch")
                            color: Theme.onAccent
                            font.pixelSize: 17
                            font.bold: true
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
        }
    }
}
