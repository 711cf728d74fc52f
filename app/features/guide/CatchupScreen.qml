import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui
import Kelm.Guide

// The catch-up archive of the channel the player shows: its past programmes, newest first.
// A row plays its programme in a player on top; back returns to the player.
FocusScope {
    id: screen
    objectName: "catchupScreen"
    // Given by the navigator: a list of one item, the channel.
    property var channel
    readonly property alias controller: controller

    focus: true
    RemoteKeys.onAction: (event) => event.accepted = controller.handleAction(event.action)

    CatchupController {
        id: controller
        channel: screen.channel
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceDim
    }

    Rectangle {
        id: appBar
        width: parent.width
        height: 56
        color: Theme.imageWell
        CircleIconButton {
            objectName: "catchupBack"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            iconName: "arrow_back"
            color: Theme.text
            onTapped: controller.close()
        }
        Text {
            objectName: "catchupTitle"
            anchors.left: parent.left
            anchors.leftMargin: 64
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            color: Theme.text
            font.pixelSize: 20
            font.bold: true
            text: controller.title
        }
    }

    BusyIndicator {
        objectName: "catchupSpinner"
        anchors.centerIn: parent
        running: controller.loading
        visible: running
    }
    Text {
        objectName: "catchupEmpty"
        anchors.centerIn: parent
        visible: !controller.loading && controller.rows.length === 0
        color: Theme.textSecondary
        font.pixelSize: 16
        text: Texts.tr("no_result")
    }

    ListView {
        id: list
        objectName: "catchupList"
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        visible: !controller.loading && count > 0
        focus: true
        clip: true
        spacing: 6
        model: controller.rows
        keyNavigationEnabled: false
        RemoteKeys.onActivated: controller.play(currentIndex)
        ScrollBar.vertical: ScrollBar {}
        delegate: Rectangle {
            id: row
            objectName: "catchupRow" + index
            width: ListView.view.width
            height: 76
            radius: 8
            readonly property bool current: ListView.isCurrentItem && list.activeFocus
            color: current ? Theme.cardRaised : Theme.card
            border.color: current ? Theme.accent : Theme.transparent
            border.width: current ? 2 : 0
            Text {
                id: replayIcon
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                font.family: Icons.family
                font.pixelSize: 24
                color: Theme.accent
                text: Icons.named("replay")
            }
            Column {
                anchors.left: replayIcon.right
                anchors.leftMargin: 16
                anchors.right: playIcon.left
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    width: parent.width
                    elide: Text.ElideRight
                    color: Theme.text
                    font.pixelSize: 15
                    font.bold: true
                    text: modelData.title
                }
                Text {
                    visible: modelData.when.length > 0
                    color: Theme.textSecondary
                    font.pixelSize: 12
                    text: modelData.when
                }
                Text {
                    visible: modelData.description.length > 0
                    width: parent.width
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: Theme.textLabel
                    font.pixelSize: 12
                    text: modelData.description
                }
            }
            Text {
                id: playIcon
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                font.family: Icons.family
                font.pixelSize: 32
                color: Theme.text
                text: Icons.named("play_circle_filled")
            }
            TapHandler {
                onTapped: {
                    list.currentIndex = index
                    controller.play(index)
                }
            }
        }
    }

    ReplayBar {
        objectName: "catchupBar"
        visible: controller.barVisible
        text: controller.barText
    }
}
