import QtQuick
import Kelm.Core
import Kelm.Ui

// A 130-wide poster of a content item for horizontal rows. Hovering enlarges it about its
// bottom centre and reports the item's image address; leaving reports none. As a delegate
// of a ContentItemModel its item properties come from the model's roles.
Item {
    id: card
    required property string itemId
    required property string name
    required property string logo
    required property bool selected
    signal tapped()
    signal longPressed()
    signal hoverReported(var imageUrl)

    readonly property bool hovered: area.containsMouse
    // Keyboard focus looks like hover, so the rows work with a remote.
    readonly property bool highlighted: hovered || activeFocus

    width: 130
    implicitWidth: 130
    implicitHeight: 195
    activeFocusOnTab: true
    transformOrigin: Item.Bottom
    z: highlighted ? 1 : 0

    states: State {
        name: "highlighted"
        when: card.highlighted
        PropertyChanges { target: card; scale: 1.06 }
        PropertyChanges { target: shadow; opacity: 1 }
        PropertyChanges { target: playButton; opacity: 1 }
    }
    // Scale, border and shadow follow the pointer over 180 ms, linearly.
    Behavior on scale { NumberAnimation { duration: 180 } }

    SoftShadow {
        id: shadow
        anchors.fill: frame
        radius: frame.radius
        color: Qt.rgba(0, 0, 0, 0.7)
        blur: 12
        offsetY: 4
        opacity: 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 8
        color: Theme.surface

        NetworkImageBox {
            objectName: "poster"
            anchors.fill: parent
            source: card.logo
            fit: NetworkImage.Cover
            radius: frame.radius
            // Without an address the poster is a film icon on a dark box.
            fallbackIcon: card.logo.length > 0 ? 0 : 0xE40D
        }

        Rectangle {
            id: shade
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.height * 0.45
            radius: frame.radius
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0) }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.85) }
            }
        }

        Text {
            objectName: "name"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 8
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 12
            font.bold: true
            color: Theme.text
            text: card.name
        }

        Rectangle {
            id: playButton
            objectName: "playButton"
            anchors.centerIn: parent
            width: 44
            height: 44
            radius: 22
            color: Qt.rgba(0, 0, 0, 0.55)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.7)
            opacity: 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 180 } }
            Text {
                anchors.centerIn: parent
                font.family: Icons.family
                font.pixelSize: 30
                color: Theme.text
                text: Icons.playRounded
            }
        }

        Rectangle {
            objectName: "border"
            anchors.fill: parent
            radius: frame.radius
            color: Theme.transparent
            border.width: card.selected ? 2 : (card.highlighted ? 1 : 0)
            border.color: card.selected ? Theme.favourite : Qt.rgba(1, 1, 1, card.highlighted ? 0.3 : 0)
            Behavior on border.color { ColorAnimation { duration: 180 } }
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: card.hoverReported(card.logo.length > 0 ? card.logo : null)
        onExited: card.hoverReported(null)
        onClicked: card.tapped()
        onPressAndHold: card.longPressed()
    }

    // Select (the bound key) on release; the arrows go on to the enclosing items.
    RemoteKeys.onActivated: card.tapped()
    RemoteKeys.movesFocus: false
}
