import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui
import Kelm.MultiView

// The volume and the audio output of one slot. Every change applies and is saved at once;
// closing keeps them.
Popup {
    id: dialog
    objectName: "slotAudioDialog"
    required property MultiViewController controller
    readonly property int slot: controller.audioDialogSlot
    readonly property var tile: slot >= 0 ? controller.tiles[slot] : null

    parent: Overlay.overlay
    visible: slot >= 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: controller.closeAudioDialog()
    onOpened: volumeSlider.forceActiveFocus()
    anchors.centerIn: parent
    width: 440
    padding: 20
    background: Rectangle {
        color: Theme.surface
        radius: 12
    }

    Column {
        width: parent.width
        spacing: 12
        Text {
            width: parent.width
            text: "Audio - " + (dialog.tile ? dialog.tile.itemName : "")
            elide: Text.ElideRight
            color: Theme.onSurface
            font.pixelSize: 18
            font.bold: true
        }
        Slider {
            id: volumeSlider
            objectName: "slotVolumeSlider"
            width: parent.width
            from: 0
            to: 100
            value: dialog.tile ? dialog.tile.volume : 100
            onMoved: dialog.controller.setSlotVolume(dialog.slot, value)
        }
        ListView {
            objectName: "audioDeviceList"
            width: parent.width
            height: 200
            clip: true
            model: [{ "name": "", "label": "Default" }].concat(dialog.controller.audioDevices)
            keyNavigationEnabled: true
            delegate: Rectangle {
                required property var modelData
                required property int index
                width: ListView.view.width
                height: 36
                color: ListView.view.activeFocus && ListView.view.currentIndex === index ? Theme.surfaceHigh : Theme.transparent
                Text {
                    x: 10
                    width: parent.width - 20
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.label
                    elide: Text.ElideRight
                    color: index > 0 && dialog.tile && dialog.tile.audioDevice === modelData.name ? Theme.positive : Theme.onSurface
                    font.pixelSize: 14
                }
                TapHandler { onTapped: dialog.controller.setSlotAudioDevice(dialog.slot, modelData.name) }
            }
            Keys.onReturnPressed: dialog.controller.setSlotAudioDevice(dialog.slot, model[currentIndex].name)
        }
        PillButton {
            anchors.right: parent.right
            label: Texts.tr("cancel")
            onActivated: dialog.close()
        }
    }
}
