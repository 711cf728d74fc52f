import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui
import Kelm.Playback
import Kelm.MultiView

// One slot of the grid: its picture and the bars over it. The tile keeps its StreamView while
// it is hidden behind a maximised slot, so showing it again opens nothing.
Item {
    id: root
    required property MultiViewController controller
    required property MultiViewTile tile
    readonly property int slot: tile.slotIndex
    readonly property bool maximised: controller.maximisedSlot === slot
    readonly property bool hiddenByOther: controller.maximisedSlot >= 0 && !maximised
    readonly property alias surface: surfaceLoader.item
    // The remote's place: this tile (its frame), or one button of its bar.
    readonly property bool keyboardSlot: controller.audioFocusSlot === slot
    readonly property int barButton: keyboardSlot ? controller.barButton : -1
    clip: true

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    // Playing: the picture.
    Loader {
        id: surfaceLoader
        anchors.fill: parent
        // A popped-out slot's player ends: its stream plays in the pop-out window.
        active: root.tile.hasItem && !root.tile.poppedOut
        onLoaded: root.tile.surface = item
        sourceComponent: StreamView {
            objectName: "slotSurface" + root.slot
            url: root.tile.session.url
            httpUserAgent: root.tile.session.httpUserAgent
            httpReferrer: root.tile.session.httpReferrer
            volume: root.tile.session.volume
            timeoutSeconds: 10
            fit: VideoFit.Contain
        }
    }

    // Input anywhere outside the buttons.
    TapHandler {
        enabled: !root.tile.poppedOut
        acceptedButtons: Qt.LeftButton
        onTapped: (eventPoint, button) => {
            if (tapCount === 2 && root.tile.hasItem)
                root.controller.toggleSlotMaximised(root.slot)
            else
                root.controller.setAudioFocusSlot(root.slot)
        }
    }
    WheelHandler {
        enabled: !root.tile.poppedOut
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: (event) => root.controller.onSlotWheel(root.slot, event.angleDelta.y > 0 ? -1 : 1)
    }

    // Empty: the add button.
    CircleIconButton {
        objectName: "addSource" + root.slot
        visible: !root.tile.hasItem
        anchors.centerIn: parent
        size: Math.max(24, Math.min(72, root.height / 4))
        iconName: "add_circle"
        color: Theme.textSecondary
        onTapped: root.controller.openSourcePicker(root.slot)
    }

    BusyIndicator {
        anchors.centerIn: parent
        width: 36
        height: 36
        running: root.tile.hasItem && !root.tile.poppedOut && root.tile.session.buffering && !root.hiddenByOther
        visible: running
    }

    // The heard slot's frame, and the keyboard's place in the grid.
    Rectangle {
        objectName: "slotFrame" + root.slot
        anchors.fill: parent
        color: Theme.transparent
        visible: !root.maximised
        border.width: 3
        border.color: root.tile.poppedOut ? Theme.caution
                      : root.tile.heard && root.tile.hasItem ? Theme.positive
                      : root.controller.audioFocusSlot === root.slot ? Theme.outline : Theme.transparent
    }

    // The tile the remote is on, inside the heard frame (several slots can be heard at once).
    Rectangle {
        objectName: "keyboardFrame" + root.slot
        anchors.fill: parent
        anchors.margins: 5
        color: Theme.transparent
        visible: root.keyboardSlot && root.barButton < 0 && !root.maximised && !root.tile.poppedOut
        border.width: 2
        border.color: Theme.focus
    }

    // Popped out: the marker alone.
    Text {
        objectName: "poppedOutMarker" + root.slot
        visible: root.tile.hasItem && root.tile.poppedOut
        anchors.centerIn: parent
        font.family: Icons.family
        font.pixelSize: Math.max(24, Math.min(72, root.height / 4))
        color: Theme.caution
        text: Icons.named("open_in_new")
    }

    // The bottom bar.
    Rectangle {
        objectName: "slotBar" + root.slot
        visible: root.tile.hasItem && !root.tile.poppedOut && !root.maximised
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 3
        height: 40
        color: Qt.rgba(0, 0, 0, 0.6)
        Row {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            spacing: 2
            CircleIconButton {
                objectName: "barPrevious" + root.slot
                size: 32; iconName: "chevron_left"; anchors.verticalCenter: parent.verticalCenter
                marked: root.barButton === MultiViewController.BarPrevious
                onTapped: root.controller.zapSlot(root.slot, -1)
            }
            Text {
                width: parent.width - 32 * 6 - (volumeText.visible ? volumeText.width : 0) - 14
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignHCenter
                text: root.tile.itemName
                elide: Text.ElideRight
                color: Theme.onSurface
                font.pixelSize: 14
            }
            CircleIconButton {
                objectName: "barNext" + root.slot
                size: 32; iconName: "chevron_right"; anchors.verticalCenter: parent.verticalCenter
                marked: root.barButton === MultiViewController.BarNext
                onTapped: root.controller.zapSlot(root.slot, 1)
            }
            Text {
                id: volumeText
                visible: root.tile.heard
                anchors.verticalCenter: parent.verticalCenter
                text: Math.floor(root.tile.volume) + "%"
                color: Theme.positive
                font.pixelSize: 13
                font.bold: true
            }
            CircleIconButton {
                size: 32
                anchors.verticalCenter: parent.verticalCenter
                iconName: root.tile.hasAudioDevice ? "headset" : "volume_up"
                color: root.tile.heard ? Theme.selection : Theme.textFaint
                marked: root.barButton === MultiViewController.BarDevice
                onTapped: root.controller.openSlotAudioDialog(root.slot)
            }
            CircleIconButton {
                objectName: "popOut" + root.slot
                size: 32
                anchors.verticalCenter: parent.verticalCenter
                iconName: "open_in_new"
                marked: root.barButton === MultiViewController.BarPopOut
                onTapped: root.controller.popOutSlot(root.slot)
            }
            CircleIconButton {
                objectName: "barMaximise" + root.slot
                size: 32; iconName: "fullscreen"; anchors.verticalCenter: parent.verticalCenter
                marked: root.barButton === MultiViewController.BarMaximise
                onTapped: root.controller.toggleSlotMaximised(root.slot)
            }
            CircleIconButton {
                objectName: "barClose" + root.slot
                size: 32; iconName: "close"; anchors.verticalCenter: parent.verticalCenter
                marked: root.barButton === MultiViewController.BarClose
                onTapped: root.controller.clearSlot(root.slot)
            }
        }
    }

    // Side arrows in full screen.
    CircleIconButton {
        visible: root.tile.hasItem && !root.tile.poppedOut && root.controller.fullScreen && !root.maximised
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        iconName: "chevron_left"
        onTapped: root.controller.zapSlot(root.slot, -1)
    }
    CircleIconButton {
        visible: root.tile.hasItem && !root.tile.poppedOut && root.controller.fullScreen && !root.maximised
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        iconName: "chevron_right"
        onTapped: root.controller.zapSlot(root.slot, 1)
    }

    // The volume badge.
    Rectangle {
        objectName: "volumeBadge" + root.slot
        visible: root.controller.badgeSlot === root.slot
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 12
        width: badgeRow.implicitWidth + 20
        height: 36
        radius: 8
        color: Qt.rgba(0, 0, 0, 0.7)
        border.width: 2
        border.color: root.controller.audioFocusSlot === root.slot ? Theme.positive : Theme.hairline
        Row {
            id: badgeRow
            anchors.centerIn: parent
            spacing: 6
            Text {
                font.family: Icons.family
                font.pixelSize: 20
                color: Theme.onSurface
                text: Icons.named(root.tile.volume <= 0 ? "volume_off" : root.tile.volume < 30 ? "volume_down" : "volume_up")
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Math.floor(root.tile.volume) + "%"
                color: Theme.onSurface
                font.pixelSize: 14
            }
        }
    }

    // Seek controls of a maximised film or episode.
    Rectangle {
        objectName: "seekControls" + root.slot
        visible: root.maximised && root.tile.seekable
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 120
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.transparent }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.85) }
        }
        readonly property int duration: root.tile.session.durationSeconds
        Row {
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 12
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: MediaTime.format(root.tile.session.positionSeconds)
                color: Theme.onSurface
            }
            Slider {
                id: seekSlider
                width: parent.width - 160
                from: 0
                to: Math.max(1, parent.parent.duration)
                value: Math.min(Math.max(0, root.tile.session.positionSeconds), to)
                onPressedChanged: {
                    if (pressed)
                        root.tile.session.beginSeekDrag()
                    else
                        root.tile.session.endSeekDrag(Math.floor(value))
                }
                onMoved: root.tile.session.moveSeekDrag(Math.floor(value))
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: MediaTime.format(parent.parent.duration)
                color: Theme.onSurface
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            spacing: 24
            CircleIconButton { iconName: "replay"; onTapped: root.controller.seekSlotBy(root.slot, -10) }
            CircleIconButton { iconName: "play_arrow"; onTapped: root.tile.session.togglePlayback() }
            CircleIconButton { iconName: "fast_forward"; onTapped: root.controller.seekSlotBy(root.slot, 10) }
        }
    }
}
