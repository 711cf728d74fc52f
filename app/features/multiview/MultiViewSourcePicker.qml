import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui
import Kelm.MultiView

// What an empty slot plays: the accounts, the groups of the one shown and the channels of the
// selected group. Left and Right go between the lists, Enter picks, Escape closes.
Popup {
    id: picker
    objectName: "sourcePicker"
    required property MultiViewController controller
    readonly property bool shown: controller.pickerSlot >= 0

    parent: Overlay.overlay
    visible: shown
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    onClosed: controller.closeSourcePicker()
    onOpened: groupList.forceActiveFocus()
    readonly property int listTop: divider.y + 1
    anchors.centerIn: parent
    width: Math.min(1200, parent ? parent.width - 40 : 1200)
    height: Math.min(700, parent ? parent.height - 40 : 700)
    padding: 0
    background: Rectangle {
        color: Theme.surface
        radius: 12
        border.width: 1
        border.color: Theme.outline
    }

    Item {
        anchors.fill: parent

        Row {
            id: header
            x: 20
            width: parent.width - 40
            height: 56
            spacing: 8
            Text {
                width: parent.width - 200
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.tr("mv_source") + " : " + picker.controller.pickerSourceName
                elide: Text.ElideRight
                color: Theme.onSurface
                font.pixelSize: 20
                font.bold: true
            }
            PillButton {
                objectName: "pickerM3u"
                anchors.verticalCenter: parent.verticalCenter
                label: Texts.tr("mv_m3u_btn")
                outlined: true
                onActivated: picker.controller.importPickerPlaylistFile()
            }
            PillButton {
                objectName: "pickerUrl"
                anchors.verticalCenter: parent.verticalCenter
                label: Texts.tr("mv_url_btn")
                outlined: true
                onActivated: urlDialog.open()
            }
            CircleIconButton {
                objectName: "closePicker"
                anchors.verticalCenter: parent.verticalCenter
                iconName: "close"
                onTapped: picker.close()
            }
        }
        Rectangle { id: divider; y: header.height; width: parent.width; height: 1; color: Theme.hairline }

        ListView {
            id: profileList
            objectName: "pickerProfiles"
            y: picker.listTop
            width: 200
            height: parent.height - y
            clip: true
            model: picker.controller.pickerProfiles
            currentIndex: Math.max(0, picker.controller.pickerProfileIndex)
            keyNavigationEnabled: true
            delegate: Rectangle {
                required property string modelData
                required property int index
                width: ListView.view.width
                height: 40
                color: index === picker.controller.pickerProfileIndex ? Theme.green : Theme.transparent
                border.width: profileList.activeFocus && profileList.currentIndex === index ? 2 : 0
                border.color: Theme.onSurface
                Text {
                    x: 14
                    width: parent.width - 28
                    anchors.verticalCenter: parent.verticalCenter
                    text: parent.modelData
                    elide: Text.ElideRight
                    color: Theme.onSurface
                    font.pixelSize: 14
                }
                TapHandler { onTapped: picker.controller.selectPickerProfile(parent.index) }
            }
            Keys.onRightPressed: groupList.forceActiveFocus()
            Keys.onReturnPressed: picker.controller.selectPickerProfile(currentIndex)
            Keys.onEnterPressed: picker.controller.selectPickerProfile(currentIndex)
        }
        Rectangle { x: profileList.width; y: profileList.y; width: 1; height: profileList.height; color: Theme.hairline }

        BusyIndicator {
            objectName: "pickerSpinner"
            x: profileList.width + (parent.width - profileList.width - width) / 2
            y: picker.listTop + 40
            running: picker.controller.pickerLoading
            visible: running
        }

        ListView {
            id: groupList
            objectName: "pickerGroups"
            visible: !picker.controller.pickerLoading
            x: profileList.width + 1
            y: picker.listTop
            width: Math.min(250, parent.width / 4)
            height: parent.height - y
            clip: true
            model: picker.controller.pickerGroups
            currentIndex: Math.max(0, picker.controller.pickerGroups.indexOf(picker.controller.pickerGroup))
            highlightMoveDuration: 0
            delegate: Rectangle {
                required property string modelData
                required property int index
                width: ListView.view.width
                height: 40
                readonly property bool selected: modelData === picker.controller.pickerGroup
                color: selected ? Theme.blue : Theme.transparent
                border.width: groupList.activeFocus && groupList.currentIndex === index ? 2 : 0
                border.color: Theme.onSurface
                Text {
                    x: 14
                    width: parent.width - 28
                    anchors.verticalCenter: parent.verticalCenter
                    text: parent.modelData
                    elide: Text.ElideRight
                    color: Theme.onSurface
                    font.pixelSize: 14
                }
                TapHandler { onTapped: picker.controller.selectPickerGroup(parent.modelData) }
            }
            Keys.onUpPressed: if (currentIndex > 0) picker.controller.selectPickerGroup(model[currentIndex - 1])
            Keys.onDownPressed: if (currentIndex < count - 1) picker.controller.selectPickerGroup(model[currentIndex + 1])
            Keys.onLeftPressed: profileList.forceActiveFocus()
            Keys.onRightPressed: channelList.forceActiveFocus()
            Keys.onReturnPressed: channelList.forceActiveFocus()
            Keys.onEnterPressed: channelList.forceActiveFocus()
        }
        Rectangle { x: groupList.x + groupList.width; y: groupList.y; width: 1; height: groupList.height; color: Theme.hairline }

        ListView {
            id: channelList
            objectName: "pickerChannels"
            visible: !picker.controller.pickerLoading
            x: groupList.x + groupList.width + 1
            y: groupList.y
            width: parent.width - x
            height: groupList.height
            clip: true
            model: picker.controller.pickerChannels
            highlightMoveDuration: 0
            keyNavigationEnabled: true
            delegate: Rectangle {
                required property string modelData
                required property int index
                width: ListView.view.width
                height: 40
                color: channelList.activeFocus && channelList.currentIndex === index ? Theme.surfaceHigh : Theme.transparent
                Row {
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Text {
                        font.family: Icons.family
                        font.pixelSize: 18
                        color: Theme.textSecondary
                        text: Icons.named("tv")
                    }
                    Text {
                        text: modelData
                        color: Theme.onSurface
                        font.pixelSize: 14
                    }
                }
                TapHandler { onTapped: picker.controller.pickChannel(index) }
            }
            Keys.onLeftPressed: groupList.forceActiveFocus()
            Keys.onReturnPressed: picker.controller.pickChannel(currentIndex)
            Keys.onEnterPressed: picker.controller.pickChannel(currentIndex)
        }
    }

    // A stream address of its own.
    Popup {
        id: urlDialog
        objectName: "addStreamUrlDialog"
        modal: true
        focus: true
        anchors.centerIn: parent
        width: 480
        padding: 20
        onOpened: {
            nameField.text = ""
            urlField.text = ""
            urlField.forceActiveFocus()
        }
        background: Rectangle {
            color: Theme.surfaceHigh
            radius: 12
        }
        Column {
            width: parent.width
            spacing: 12
            Text {
                text: Texts.tr("mv_add_url")
                color: Theme.onSurface
                font.pixelSize: 18
                font.bold: true
            }
            TextField {
                id: nameField
                objectName: "webStreamName"
                width: parent.width
                placeholderText: Texts.tr("mv_name_hint")
            }
            TextField {
                id: urlField
                objectName: "webStreamUrl"
                width: parent.width
                placeholderText: Texts.tr("mv_url_hint")
                onAccepted: if (picker.controller.addWebStream(nameField.text, text)) urlDialog.close()
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                PillButton {
                    label: Texts.tr("cancel")
                    outlined: true
                    onActivated: urlDialog.close()
                }
                PillButton {
                    objectName: "addWebStream"
                    label: Texts.tr("mv_add_btn")
                    onActivated: if (picker.controller.addWebStream(nameField.text, urlField.text)) urlDialog.close()
                }
            }
        }
    }
}
