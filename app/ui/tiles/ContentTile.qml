import QtQuick
import Kelm.Core
import Kelm.Ui

// One grid tile of a content item, in poster or channel style. It enlarges and lights up
// while hovered, focused or selected; tap and long press run the caller's actions. As a
// delegate of a ContentItemModel its item properties come from the model's roles.
FocusScope {
    id: tile
    required property string itemId
    required property string name
    required property string logo
    required property bool favorite
    required property bool selected
    property bool posterStyle: true
    // The current cell of a focused grid whose delegate wraps the tile: looks focused.
    property bool current: false
    signal tapped()
    signal longPressed()

    readonly property bool hovered: area.containsMouse
    readonly property bool active: hovered || activeFocus || current || selected
    readonly property string heroTag: selected ? "sel-" + itemId : posterStyle ? itemId : "no-hero-" + itemId
    readonly property real activeScale: 1.1

    implicitWidth: 160
    implicitHeight: posterStyle ? 240 : 130
    activeFocusOnTab: true
    transformOrigin: Item.Center
    z: active ? 1 : 0
    scale: active ? activeScale : 1.0
    // A turn half-way takes only the time back, not the whole 200 ms.
    Behavior on scale {
        id: scaleMotion
        NumberAnimation {
            duration: Math.max(1, Math.round(200 * Math.abs(scaleMotion.targetValue - tile.scale) / (tile.activeScale - 1)))
            easing.type: Easing.Bezier
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
    }

    states: [
        State {
            name: "selected"
            when: tile.selected
            PropertyChanges { target: outline; border.width: 3; border.color: Theme.selection }
            PropertyChanges { target: shadow; color: Qt.rgba(Theme.selection.r, Theme.selection.g, Theme.selection.b, 0.45); blur: 14; offsetY: 0 }
            PropertyChanges { target: caption; font.bold: true; color: Theme.text }
            PropertyChanges { target: nameArea; color: Theme.selection }
        },
        State {
            name: "active"
            when: tile.active
            PropertyChanges { target: outline; border.width: 3; border.color: Theme.focus }
            PropertyChanges { target: shadow; color: Qt.rgba(1, 1, 1, 0.45); blur: 14; offsetY: 0 }
            PropertyChanges { target: caption; font.bold: true; color: Theme.text }
            PropertyChanges { target: nameArea; color: Theme.cardRaised }
        }
    ]

    SoftShadow {
        id: shadow
        objectName: "shadow"
        anchors.fill: frame
        radius: frame.radius
        color: Qt.rgba(0, 0, 0, 0.55)
        blur: 6
        offsetY: 3
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 10
        color: Theme.surfaceDim

        NetworkImageBox {
            id: picture
            objectName: "picture"
            x: 0
            y: 0
            width: frame.width
            // Image and name share the height 4 : 1 in poster style, 3 : 2 in channel style.
            height: Math.round(frame.height * (tile.posterStyle ? 4 / 5 : 3 / 5))
            source: tile.logo
            fit: tile.posterStyle ? NetworkImage.Cover : NetworkImage.Contain
            cacheWidth: tile.posterStyle ? 300 : 150
            fallbackIcon: tile.posterStyle ? 0xE40D : 0xE687
            fallbackColor: Theme.imageWell
            radius: frame.radius
            squareBottom: true
        }

        Rectangle {
            id: nameArea
            objectName: "nameArea"
            anchors.top: picture.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            radius: frame.radius
            color: Theme.card
            // Square top corners where the name meets the picture.
            Rectangle {
                width: parent.width
                height: Math.min(parent.height, frame.radius)
                color: parent.color
            }
            Text {
                id: caption
                objectName: "name"
                anchors.fill: parent
                anchors.margins: 6
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 13
                font.bold: false
                color: Theme.textDim
                text: tile.name
            }
        }

        Rectangle {
            objectName: "playOverlay"
            anchors.fill: parent
            radius: frame.radius
            visible: tile.state === "active" && tile.posterStyle
            color: Qt.rgba(0, 0, 0, 0.4)
            Text {
                anchors.centerIn: parent
                font.family: Icons.family
                font.pixelSize: Math.min(56, frame.width * 0.35)
                color: Theme.text
                text: Icons.playCircle
            }
        }

        // The border sits above the content so that the picture never covers it.
        Rectangle {
            id: outline
            objectName: "border"
            anchors.fill: parent
            radius: frame.radius
            color: Theme.transparent
            border.width: 1
            border.color: Theme.hairline
        }
    }

    Rectangle {
        objectName: "checkBadge"
        visible: tile.selected
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 6
        width: 26
        height: 26
        radius: 13
        color: Theme.text
        Text {
            anchors.centerIn: parent
            font.family: Icons.family
            font.pixelSize: 24
            color: Theme.selection
            text: Icons.checkCircle
        }
    }

    Rectangle {
        objectName: "starBadge"
        visible: tile.favorite && !tile.selected
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 6
        width: 26
        height: 26
        radius: 13
        color: Qt.rgba(0, 0, 0, 0.7)
        Text {
            anchors.centerIn: parent
            font.family: Icons.family
            font.pixelSize: 16
            color: Theme.favourite
            text: Icons.star
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.tapped()
        onPressAndHold: tile.longPressed()
    }

    // Select (the bound key) on release; the arrows go on to the enclosing items.
    RemoteKeys.onActivated: tile.tapped()
    RemoteKeys.movesFocus: false
}
