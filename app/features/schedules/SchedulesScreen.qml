import QtQuick
import Kelm.Core
import Kelm.Ui
import Kelm.Recording
import Kelm.Schedules

// The scheduled recordings, latest start first, with their state; a card's delete button and
// the top bar's clean button (completed records, after a confirmation). Up and down go from
// card to card; back closes the dialog, then the screen.
FocusScope {
    id: screen
    objectName: "schedulesScreen"
    readonly property alias schedules: schedules
    readonly property alias controller: controller

    focus: true
    RemoteKeys.onAction: (event) => event.accepted = controller.handleAction(event.action)

    ScheduleModel {
        id: schedules
    }
    SchedulesController {
        id: controller
        model: schedules
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Rectangle {
        id: topBar
        width: parent.width
        height: 60
        color: Theme.appBar
        // Behind the clean dialog nothing takes the keys.
        enabled: !scrim.visible
        CircleIconButton {
            objectName: "back"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            iconName: "arrow_back"
            color: Theme.onSurface
            onTapped: controller.close()
        }
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 64
            anchors.verticalCenter: parent.verticalCenter
            text: "Enregistrements Programmés"
            color: Theme.onSurface
            font.pixelSize: 20
            font.bold: true
        }
        CircleIconButton {
            id: cleanButton
            objectName: "cleanButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            iconName: "delete_sweep"
            color: Theme.onSurface
            tooltip: "Nettoyer les terminés"
            onTapped: controller.confirmCleanSchedules()
        }
    }

    Column {
        objectName: "emptyState"
        visible: schedules.count === 0
        anchors.centerIn: parent
        spacing: 12
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            font.family: Icons.family
            font.pixelSize: 80
            color: Theme.textFaint
            text: Icons.named("schedule")
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Aucune programmation"
            color: Theme.textSecondary
            font.pointSize: 18
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Utilisez le Guide TV pour programmer."
            color: Theme.textSecondary
            font.pixelSize: 14
        }
    }

    ListView {
        id: list
        objectName: "scheduleList"
        visible: schedules.count > 0
        enabled: !scrim.visible
        focus: true
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 16
        width: Math.min(parent.width - 32, 900)
        clip: true
        model: schedules
        keyNavigationEnabled: false
        // Up and down go from card to card; the current card keeps the keys.
        RemoteKeys.movesFocus: true
        boundsBehavior: Flickable.StopAtBounds
        delegate: ScheduleCard {
            width: ListView.view.width
            focus: ListView.isCurrentItem
            onDeleteRequested: (id) => controller.deleteSchedule(id)
        }
    }

    // The clean confirmation, over the screen; it holds the keys while it is open.
    Rectangle {
        id: scrim
        objectName: "cleanDialog"
        anchors.fill: parent
        visible: controller.cleanQuestion.length > 0
        color: Qt.rgba(0, 0, 0, 0.6)
        // Asked, the dialog takes the keys; answered, they go back to the clean button once
        // the top bar takes them again.
        Connections {
            target: controller
            function onCleanQuestionChanged() {
                if (scrim.visible)
                    cancelButton.forceActiveFocus()
                else
                    Qt.callLater(() => cleanButton.forceActiveFocus())
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: controller.answerClean(false)
        }
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            height: dialogBody.implicitHeight + 48
            radius: 16
            color: Theme.dialog
            MouseArea { anchors.fill: parent }
            Column {
                id: dialogBody
                x: 24
                y: 24
                width: parent.width - 48
                spacing: 18
                Text {
                    text: "Nettoyer"
                    color: Theme.onSurface
                    font.pixelSize: 20
                    font.bold: true
                }
                Text {
                    objectName: "cleanQuestion"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: controller.cleanQuestion
                    color: Theme.textSoft
                    font.pixelSize: 15
                }
                Row {
                    anchors.right: parent.right
                    spacing: 12
                    PillButton {
                        id: cancelButton
                        objectName: "cancelClean"
                        outlined: true
                        tint: Theme.textSecondary
                        label: "Annuler"
                        onActivated: controller.answerClean(false)
                    }
                    PillButton {
                        objectName: "confirmClean"
                        outlined: true
                        tint: Theme.negativeBright
                        label: "Supprimer"
                        onActivated: controller.answerClean(true)
                    }
                }
            }
        }
    }
}
