import QtQuick
import Kelm.Core
import Kelm.Ui
import Kelm.Playback
import Kelm.Player

// The left item list: a strip along the window's left edge opens it when the pointer enters;
// it slides in with every item of the list and its logo, scrolled to the one playing, and
// closes 300 ms after the pointer left it. A click plays that item.
Item {
    id: root
    required property PlayerController controller
    readonly property PlayerPanels panels: controller.panels
    readonly property PlaybackSession session: controller.session

    // Layer 5: the strip.
    Item {
        objectName: "itemListStrip"
        width: 20
        height: parent.height
        HoverHandler {
            onHoveredChanged: {
                if (hovered) {
                    root.panels.openItemList()
                    // After the next frame, when the list has its rows.
                    Qt.callLater(root.scrollToCurrent)
                }
            }
        }
    }

    function scrollToCurrent() {
        list.contentY = root.panels.itemListScrollFor(root.session.index, root.height, list.contentHeight,
                                                       list.height)
    }

    // Layer 6: the panel.
    Item {
        id: panel
        objectName: "itemListPanel"
        width: 350
        height: parent.height
        x: root.panels.itemListOpen ? 0 : -width
        visible: x > -width
        Behavior on x { NumberAnimation { duration: 300; easing.type: Easing.InOutCubic } }

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.92) }
                GradientStop { position: 1.0; color: Theme.transparent }
            }
        }
        HoverHandler {
            onHoveredChanged: hovered ? root.panels.pointerEnteredItemList() : root.panels.pointerLeftItemList()
        }
        MouseArea {
            // The wheel scrolls the list here, not the volume.
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            onWheel: (wheel) => list.flick(0, wheel.angleDelta.y * 8)
        }

        Text {
            id: title
            objectName: "itemListTitle"
            x: 20
            y: 24
            text: Texts.tr(root.controller.vodLayout ? "episodes_list" : "tv_channels")
            color: Theme.onSurface
            font.pixelSize: 16
            font.bold: true
        }

        ListView {
            id: list
            objectName: "itemList"
            anchors.top: title.bottom
            anchors.topMargin: 12
            anchors.bottom: parent.bottom
            width: parent.width - 30
            clip: true
            model: root.panels.items
            boundsBehavior: Flickable.StopAtBounds
            delegate: Item {
                id: row
                required property int index
                required property string name
                required property string logo
                readonly property bool current: index === root.session.index
                objectName: "itemListRow_" + index
                width: ListView.view.width
                height: 60
                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: 2
                    anchors.bottomMargin: 2
                    anchors.leftMargin: 8
                    radius: 8
                    color: row.current ? Theme.accent : rowHover.hovered ? Qt.rgba(1, 1, 1, 0.08) : Theme.transparent
                    NetworkImageBox {
                        id: logoBox
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 40
                        height: 40
                        radius: 6
                        source: row.logo
                        fit: NetworkImage.Contain
                        fallbackIcon: 0xE687
                        fallbackColor: Qt.rgba(1, 1, 1, 0.06)
                    }
                    Text {
                        anchors.left: logoBox.right
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.name
                        color: row.current ? Theme.onAccent : Theme.textDim
                        font.pixelSize: 14
                        font.bold: row.current
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                HoverHandler { id: rowHover }
                TapHandler { onTapped: root.session.playItemAt(row.index) }
            }
        }
    }
}
