import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Kelm.Core
import Kelm.Ui
import Kelm.Playback
import Kelm.MultiView

// Four streams at once in a 2x2 grid. The controller holds the slots and their rules; this
// file places the tiles and the dialogs and forwards input.
FocusScope {
    id: root
    objectName: "multiViewScreen"
    readonly property alias controller: controller

    focus: true

    MultiViewController {
        id: controller
        // The window follows the screen's full-screen choice.
        onFullScreenChanged: {
            const w = root.Window.window
            if (w)
                w.visibility = fullScreen ? Window.FullScreen : Window.Windowed
        }
    }

    // The stored slots are read once the first frame is up.
    Component.onCompleted: {
        forceActiveFocus()
        Qt.callLater(controller.restoreSlots)
    }

    Keys.onPressed: (event) => {
        event.accepted = controller.onMultiViewKey(event.key, event.modifiers, event.isAutoRepeat)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    // The app bar.
    Rectangle {
        id: appBar
        objectName: "multiViewAppBar"
        readonly property bool shown: !controller.fullScreen && controller.maximisedSlot < 0
        visible: shown
        width: parent.width
        height: shown ? 56 : 0
        color: Theme.appBar
        CircleIconButton {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            iconName: "arrow_back"
            onTapped: controller.close()
        }
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 64
            anchors.verticalCenter: parent.verticalCenter
            text: Texts.tr("multi_view")
            color: Theme.onSurface
            font.pixelSize: 20
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            CircleIconButton { objectName: "fullScreenButton"; iconName: "aspect_ratio"; onTapped: controller.toggleFullScreen() }
            CircleIconButton { objectName: "clearAllButton"; iconName: "delete_sweep"; onTapped: controller.clearAllSlots() }
        }
    }

    // The grid.
    Item {
        id: body
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Repeater {
            model: controller.tiles
            delegate: MultiViewTileView {
                required property var modelData
                required property int index
                objectName: "slotTile" + index
                controller: root.controller
                tile: modelData
                readonly property int maxSlot: root.controller.maximisedSlot
                x: maxSlot < 0 ? (index % 2) * body.width / 2 : maxSlot === index ? 0 : body.width
                y: maxSlot < 0 ? Math.floor(index / 2) * body.height / 2 : maxSlot === index ? 0 : body.height
                width: maxSlot < 0 ? body.width / 2 : maxSlot === index ? body.width : 0
                height: maxSlot < 0 ? body.height / 2 : maxSlot === index ? body.height : 0
                Behavior on x { NumberAnimation { duration: 300; easing.type: Easing.InOutCubic } }
                Behavior on y { NumberAnimation { duration: 300; easing.type: Easing.InOutCubic } }
                Behavior on width { NumberAnimation { duration: 300; easing.type: Easing.InOutCubic } }
                Behavior on height { NumberAnimation { duration: 300; easing.type: Easing.InOutCubic } }
            }
        }

        CircleIconButton {
            objectName: "restoreGridButton"
            visible: controller.maximisedSlot >= 0 || controller.fullScreen
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 16
            iconName: controller.maximisedSlot >= 0 ? "fullscreen_exit" : "aspect_ratio"
            onTapped: controller.maximisedSlot >= 0 ? controller.toggleSlotMaximised(controller.maximisedSlot)
                                                    : controller.toggleFullScreen()
        }
    }

    MultiViewSourcePicker {
        controller: root.controller
    }

    SlotAudioDialog {
        controller: root.controller
    }
}
