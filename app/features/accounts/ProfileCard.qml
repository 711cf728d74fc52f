import QtQuick
import Kelm.Core
import Kelm.Ui

// One account of the choice grid: a letter badge, the name and the kind, with a check mark
// when selected or else a delete button. Tap, long press and delete are forwarded. The
// keyboard's card wears a white ring, selected or not.
Item {
    id: card
    property string name
    property string initial
    property bool isServer: false
    property string kindLabel
    property bool selected: false
    property bool deletable: true
    property bool current: false // the keyboard's cell
    // The screen's count of deletions: the delete button notes it when the pointer leaves.
    property int deletionCount: 0

    signal tapped()
    signal longPressed()
    // `leftAtDeletion`: the deletion count when the pointer last left the button, -1 if never.
    signal deleteRequested(int leftAtDeletion)

    readonly property color serverColour: Theme.serverAccount
    readonly property color localColour: Theme.localAccount
    readonly property bool active: current || area.containsMouse

    scale: active ? 1.05 : 1.0
    z: active ? 1 : 0
    Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

    Rectangle {
        id: frame
        objectName: "cardFrame"
        anchors.fill: parent
        radius: 16
        color: card.selected ? Qt.rgba(0.13, 0.59, 0.95, 0.22) : Theme.surface
        border.width: card.selected ? 3 : 1
        border.color: card.selected ? card.serverColour : Qt.rgba(1, 1, 1, 0.08)
    }
    // The focus ring, outside the frame so a selected card shows both.
    Rectangle {
        objectName: "focusRing"
        visible: card.current
        anchors.fill: parent
        anchors.margins: -4
        radius: 19
        color: Theme.transparent
        border.width: 2
        border.color: Theme.focus
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        pressAndHoldInterval: 600
        cursorShape: Qt.PointingHandCursor
        onClicked: card.tapped()
        onPressAndHold: card.longPressed()
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 24
        spacing: 10

        Rectangle {
            objectName: "badge"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(card.height * 0.36, 72)
            height: width
            radius: width / 2
            color: card.isServer ? card.serverColour : card.localColour
            Text {
                objectName: "badgeLetter"
                anchors.centerIn: parent
                text: card.initial
                color: Theme.text
                font.pixelSize: parent.width * 0.45
                font.bold: true
            }
        }
        Text {
            objectName: "cardName"
            width: parent.width
            text: card.name
            color: Theme.text
            font.pixelSize: 17
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            objectName: "cardKind"
            width: parent.width
            text: card.kindLabel
            color: Theme.textSecondary
            font.pixelSize: 11
            font.letterSpacing: 1
            horizontalAlignment: Text.AlignHCenter
        }
    }

    AccountIcon {
        objectName: "checkMark"
        visible: card.selected
        anchors { top: parent.top; right: parent.right; margins: 10 }
        code: 0xE86C // check_circle
        size: 26
        color: card.serverColour
    }

    // A small dark round button, like the close badges of the catalogue cards.
    Rectangle {
        objectName: "deleteButton"
        visible: !card.selected && card.deletable
        anchors { top: parent.top; right: parent.right; margins: 8 }
        width: 30
        height: 30
        radius: 15
        color: deleteArea.containsMouse ? Theme.negativePressed : Qt.rgba(0, 0, 0, 0.55)
        AccountIcon {
            anchors.centerIn: parent
            code: 0xE872 // delete
            size: 18
            color: deleteArea.containsMouse ? Theme.text : Theme.negativeMuted
        }
        MouseArea {
            id: deleteArea
            property int leftAtDeletion: -1
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onExited: leftAtDeletion = card.deletionCount
            onClicked: card.deleteRequested(leftAtDeletion)
        }
    }
}
