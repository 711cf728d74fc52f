import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui
import Kelm.MultiView

// What an empty slot plays: the accounts, the groups of the one shown and the channels of the
// selected group; a series lists its episodes in place of the channels, with a back arrow.
// Left and Right go between the lists, Enter picks, Escape leaves the episodes, else closes.
Popup {
    id: picker
    objectName: "sourcePicker"
    required property MultiViewController controller
    readonly property bool shown: controller.pickerSlot >= 0
    // Read once per change of the picker, not once per row: each read walks the account.
    readonly property var seriesRows: controller.pickerSeriesRows

    parent: Overlay.overlay
    visible: shown
    modal: true
    focus: true
    // Escape in the episode list goes back to the channels (below) instead of closing.
    closePolicy: controller.pickerEpisodeView ? Popup.NoAutoClose : Popup.CloseOnEscape
    onClosed: controller.closeSourcePicker()
    onOpened: groupList.forceActiveFocus()
    readonly property int listTop: divider.y + 1

    // The list beside the groups: the episodes while they show, else the channels.
    function listArea() {
        return controller.pickerEpisodeView ? episodeList : channelList
    }
    function leaveEpisodes() {
        controller.leavePickerEpisodes()
        channelList.forceActiveFocus()
    }
    Connections {
        target: picker.controller
        // The episodes take the keys as they come.
        function onPickerChanged() {
            if (picker.controller.pickerEpisodeView && !episodeList.activeFocus && picker.opened)
                episodeList.forceActiveFocus()
        }
    }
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
            CircleIconButton {
                objectName: "pickerEpisodesBack"
                anchors.verticalCenter: parent.verticalCenter
                visible: picker.controller.pickerEpisodeView
                iconName: "arrow_back"
                color: Theme.onSurface
                onTapped: picker.leaveEpisodes()
            }
            Text {
                objectName: "pickerTitle"
                width: parent.width - 200 - (picker.controller.pickerEpisodeView ? 44 : 0)
                anchors.verticalCenter: parent.verticalCenter
                text: picker.controller.pickerEpisodeView ? picker.controller.pickerSeriesName
                                                          : Texts.tr("mv_source") + " : " + picker.controller.pickerSourceName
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
                color: index === picker.controller.pickerProfileIndex ? Theme.positive : Theme.transparent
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
        BusyIndicator {
            objectName: "pickerEpisodesSpinner"
            x: channelList.x + (channelList.width - width) / 2
            y: picker.listTop + 40
            z: 1
            running: picker.controller.pickerEpisodesLoading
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
                color: selected ? Theme.info : Theme.transparent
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
            Keys.onRightPressed: picker.listArea().forceActiveFocus()
            Keys.onReturnPressed: picker.listArea().forceActiveFocus()
            Keys.onEnterPressed: picker.listArea().forceActiveFocus()
        }
        Rectangle { x: groupList.x + groupList.width; y: groupList.y; width: 1; height: groupList.height; color: Theme.hairline }

        ListView {
            id: channelList
            objectName: "pickerChannels"
            visible: !picker.controller.pickerLoading && !picker.controller.pickerEpisodeView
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
                        text: Icons.named(picker.seriesRows[index] ? "view_list" : "tv")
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

        ListView {
            id: episodeList
            objectName: "pickerEpisodeList"
            visible: !picker.controller.pickerLoading && picker.controller.pickerEpisodeView
            x: channelList.x
            y: channelList.y
            width: channelList.width
            height: channelList.height
            clip: true
            model: picker.controller.pickerEpisodes
            highlightMoveDuration: 0
            keyNavigationEnabled: true
            delegate: Rectangle {
                required property string modelData
                required property int index
                objectName: "pickerEpisode_" + index
                width: ListView.view.width
                height: 40
                color: episodeList.activeFocus && episodeList.currentIndex === index ? Theme.surfaceHigh : Theme.transparent
                Row {
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Text {
                        font.family: Icons.family
                        font.pixelSize: 18
                        color: Theme.textSecondary
                        text: Icons.named("play_arrow")
                    }
                    Text {
                        text: modelData
                        color: Theme.onSurface
                        font.pixelSize: 14
                    }
                }
                TapHandler { onTapped: picker.controller.pickEpisode(index) }
            }
            Keys.onLeftPressed: groupList.forceActiveFocus()
            Keys.onReturnPressed: picker.controller.pickEpisode(currentIndex)
            Keys.onEnterPressed: picker.controller.pickEpisode(currentIndex)
            Keys.onEscapePressed: picker.leaveEpisodes()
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
