import QtQuick
import Kelm.Shell

// One grid tile of a content item, in poster or channel style. It enlarges and lights up
// while hovered, focused or selected; tap and long press run the caller's actions.
FocusScope {
    id: tile
    property var item
    property bool posterStyle: true
    property bool selected: false
    signal tapped()
    signal longPressed()

    readonly property alias look: look
    readonly property string heroTag: look.heroTag
    readonly property bool hovered: area.containsMouse
    readonly property string logo: item && item.logo ? String(item.logo) : ""

    implicitWidth: 160
    implicitHeight: posterStyle ? 240 : 130
    activeFocusOnTab: true
    scale: motion.scale
    transformOrigin: Item.Center
    z: look.active ? 1 : 0

    ContentTileState {
        id: look
        itemId: tile.item && tile.item.id !== undefined ? String(tile.item.id) : ""
        posterStyle: tile.posterStyle
        selected: tile.selected
        hovered: area.containsMouse
        focused: tile.activeFocus
    }
    TileScaleAnimation {
        id: motion
        active: look.active
    }

    SoftShadow {
        anchors.fill: frame
        radius: frame.radius
        color: look.active ? Qt.rgba(look.glowColor.r, look.glowColor.g, look.glowColor.b, 0.45)
                           : Qt.rgba(0, 0, 0, 0.55)
        blur: look.active ? 14 : 6
        offsetY: look.active ? 0 : 3
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 10
        color: "#121212"

        NetworkImageBox {
            id: picture
            objectName: "picture"
            x: 0
            y: 0
            width: frame.width
            height: Math.round(frame.height * look.imageShare)
            source: tile.logo
            fit: look.imageFit
            cacheWidth: look.imageCacheWidth
            fallbackIcon: look.fallbackIcon
            fallbackColor: "#1A1A1A"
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
            color: look.nameBackground
            // Square top corners where the name meets the picture.
            Rectangle {
                width: parent.width
                height: Math.min(parent.height, frame.radius)
                color: parent.color
            }
            Text {
                objectName: "name"
                anchors.fill: parent
                anchors.margins: 6
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 13
                font.bold: look.nameBold
                color: look.nameColor
                text: tile.item && tile.item.name !== undefined ? String(tile.item.name) : ""
            }
        }

        Rectangle {
            id: playOverlay
            objectName: "playOverlay"
            anchors.fill: parent
            radius: frame.radius
            visible: look.showPlayOverlay
            color: Qt.rgba(0, 0, 0, 0.4)
            Text {
                anchors.centerIn: parent
                font.family: Icons.family
                font.pixelSize: Math.min(56, frame.width * 0.35)
                color: "white"
                text: Icons.playCircle
            }
        }

        // The border sits above the content so that the picture never covers it.
        Rectangle {
            anchors.fill: parent
            radius: frame.radius
            color: "transparent"
            border.width: look.borderWidth
            border.color: look.borderColor
        }
    }

    Rectangle {
        id: checkBadge
        objectName: "checkBadge"
        visible: look.showCheckBadge
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 6
        width: 26
        height: 26
        radius: 13
        color: "white"
        Text {
            anchors.centerIn: parent
            font.family: Icons.family
            font.pixelSize: 24
            color: "#448AFF"
            text: Icons.checkCircle
        }
    }

    Rectangle {
        id: starBadge
        objectName: "starBadge"
        visible: look.showStarBadge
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
            color: "#FFC107"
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

    Keys.onReturnPressed: tile.tapped()
    Keys.onEnterPressed: tile.tapped()
}
