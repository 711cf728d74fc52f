import QtQuick
import QtQuick.Layouts
import Kelm.Core
import Kelm.Ui

// One unfinished film or episode of the row "Reprendre la lecture": its poster, how far it
// was watched, the time left and how long ago. A tap opens it; the close badge (on hover)
// removes it at once; a press held for 2 s removes it too, and releasing earlier keeps it.
Item {
    id: card
    required property string itemId
    required property string name
    required property string logo
    required property real progress
    required property string remaining
    required property string watched
    signal open()
    signal remove()

    readonly property bool hovered: area.containsMouse || badge.hovered
    readonly property bool highlighted: hovered || activeFocus
    property bool removalArmed: false
    // From the recognised long press to the removal.
    property int removalDelay: 2000

    width: 160
    height: ListView.view ? ListView.view.height : 200
    activeFocusOnTab: true
    transformOrigin: Item.Center
    z: highlighted ? 1 : 0
    scale: highlighted ? 1.05 : 1.0
    Behavior on scale {
        NumberAnimation { duration: 180; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
    }

    Timer {
        id: removalTimer
        objectName: "removalTimer"
        interval: card.removalDelay
        onTriggered: card.remove()
    }
    function armRemoval() { removalArmed = true; removalTimer.restart() }
    function disarmRemoval() { removalTimer.stop(); removalArmed = false }

    SoftShadow {
        anchors.fill: frame
        radius: frame.radius
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.5)
        blur: 12
        visible: card.highlighted
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 10
        color: Theme.surfaceDim
        clip: true

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                NetworkImageBox {
                    objectName: "poster"
                    anchors.fill: parent
                    source: card.logo
                    fit: NetworkImage.Cover
                    radius: frame.radius
                    squareBottom: true
                    fallbackIcon: 0xE40D
                    fallbackColor: Theme.imageWell
                    opacity: card.removalArmed ? 0.3 : 1
                    Behavior on opacity { NumberAnimation { duration: 200 } }
                }
                Rectangle {
                    objectName: "playMark"
                    anchors.centerIn: parent
                    width: 42
                    height: 42
                    radius: 21
                    visible: card.highlighted
                    color: Qt.rgba(0, 0, 0, 0.55)
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.7)
                    Text {
                        anchors.centerIn: parent
                        font.family: Icons.family
                        font.pixelSize: 28
                        color: Theme.text
                        text: Icons.playRounded
                    }
                }
            }
            Rectangle {
                objectName: "progressTrack"
                Layout.fillWidth: true
                Layout.preferredHeight: 3
                color: Qt.rgba(1, 1, 1, 0.15)
                Rectangle {
                    objectName: "progressFill"
                    width: parent.width * Math.max(0, Math.min(1, card.progress))
                    height: parent.height
                    color: Theme.accent
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.margins: 6
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: card.name
                    color: Theme.text
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "remaining"
                    Layout.fillWidth: true
                    visible: card.remaining !== ""
                    text: card.remaining
                    color: Theme.textSecondary
                    font.pixelSize: 10
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "watched"
                    Layout.fillWidth: true
                    text: card.watched
                    color: Theme.accent
                    font.pixelSize: 10
                }
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: frame.radius
            color: Theme.transparent
            border.width: card.highlighted ? 2 : 1
            border.color: card.highlighted ? Theme.accent : Qt.rgba(1, 1, 1, 0.12)
        }

        // Armed removal: a red veil with a delete mark.
        Rectangle {
            objectName: "removalVeil"
            anchors.fill: parent
            visible: card.removalArmed
            color: Qt.rgba(Theme.negative.r, Theme.negative.g, Theme.negative.b, 0.15)
            Text {
                anchors.centerIn: parent
                font.family: Icons.family
                font.pixelSize: 36
                color: Theme.negative
                text: Icons.named("delete")
            }
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.open()
        onPressAndHold: card.armRemoval()
        onReleased: card.disarmRemoval()
        onCanceled: card.disarmRemoval()
    }

    CloseBadge {
        id: badge
        objectName: "closeBadge"
        readonly property bool hovered: badgeHover.hovered
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        visible: card.hovered
        onTapped: card.remove()
        HoverHandler { id: badgeHover }
    }

    // Select, wherever the key mapping puts it; the arrows go on to the row.
    RemoteKeys.onActivated: card.open()
    RemoteKeys.movesFocus: false
}
