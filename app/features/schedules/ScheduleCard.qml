import QtQuick
import Kelm.Core
import Kelm.Ui

// One scheduled recording: its status in colour, the channel, the day and times, and its
// delete button (which takes the keys while the card is current).
FocusScope {
    id: card
    required property int index
    required property string scheduleId
    required property string channelName
    required property string status
    required property string statusText
    required property string dateLine
    signal deleteRequested(string id)

    readonly property color colour: status === "recording" ? Theme.negative
                                  : status === "missed" ? Theme.caution
                                  : status === "pending" ? Theme.textSecondary : Theme.success
    readonly property string icon: status === "recording" ? "fiber_manual_record"
                                 : status === "missed" ? "error_outline"
                                 : status === "pending" ? "schedule" : "check_circle"
    objectName: "scheduleCard_" + index
    height: 86

    Rectangle {
        objectName: "cardFrame"
        anchors.fill: parent
        anchors.bottomMargin: 10
        radius: 12
        color: Theme.cardRaised
        border.width: card.status === "recording" ? 2 : card.activeFocus ? 1 : 0
        border.color: card.status === "recording" ? Theme.negative : Theme.onSurface

        Rectangle {
            id: leading
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 50
            height: 50
            radius: 25
            color: Qt.rgba(card.colour.r, card.colour.g, card.colour.b, 0.1)
            Text {
                anchors.centerIn: parent
                font.family: Icons.family
                font.pixelSize: 26
                color: card.colour
                text: Icons.named(card.icon)
            }
        }
        Column {
            anchors.left: leading.right
            anchors.leftMargin: 14
            anchors.right: deleteButton.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                objectName: "channelName"
                width: parent.width
                text: card.channelName
                color: Theme.onSurface
                font.pointSize: 16
                font.bold: true
                elide: Text.ElideRight
            }
            Row {
                spacing: 6
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: Icons.family
                    font.pixelSize: 14
                    color: Theme.textSecondary
                    text: Icons.named("schedule")
                }
                Text {
                    objectName: "dateLine"
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.dateLine
                    color: Theme.textSecondary
                    font.pixelSize: 13
                }
            }
            Text {
                objectName: "statusText"
                text: card.statusText.toUpperCase()
                color: card.colour
                font.pointSize: 12
                font.bold: true
            }
        }
        CircleIconButton {
            id: deleteButton
            objectName: "deleteButton"
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            focus: true
            iconName: "delete"
            color: Theme.textSecondary
            tooltip: "Supprimer"
            onTapped: card.deleteRequested(card.scheduleId)
        }
    }
}
