import QtQuick
import Kelm.Core
import Kelm.Ui
import Kelm.Guide

// Asks before a replay: "Annuler" closes, "LANCER" starts it (from the chosen programme up to
// the one on air). It holds the keys while it shows.
FocusScope {
    id: dialog
    required property GuideController controller

    onVisibleChanged: if (visible) launch.forceActiveFocus()

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.6)
        MouseArea {
            anchors.fill: parent
            onClicked: dialog.controller.cancelReplay()
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 460)
        height: content.implicitHeight + 48
        radius: 12
        color: Theme.card
        border.color: Theme.outline
        border.width: 1

        Column {
            id: content
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 18
            Row {
                spacing: 10
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: Icons.family
                    font.pixelSize: 26
                    color: Theme.selection
                    text: Icons.named("replay")
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    color: Theme.text
                    font.pixelSize: 20
                    font.bold: true
                    text: Texts.tr("replay")
                }
            }
            Text {
                objectName: "guideReplayText"
                width: parent.width
                wrapMode: Text.Wrap
                color: Theme.textSoft
                font.pixelSize: 15
                text: Texts.tr("replay_launch_question") + "\n" + dialog.controller.replayTitle + " ?"
            }
            Row {
                anchors.right: parent.right
                spacing: 12
                PillButton {
                    objectName: "guideReplayCancel"
                    outlined: true
                    tint: Theme.textSecondary
                    label: Texts.tr("cancel")
                    onActivated: dialog.controller.cancelReplay()
                }
                PillButton {
                    id: launch
                    objectName: "guideReplayLaunch"
                    tint: Theme.selection
                    label: Texts.tr("replay_launch")
                    onActivated: dialog.controller.confirmReplay()
                }
            }
        }
    }
}
