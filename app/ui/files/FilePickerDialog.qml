import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelm.Core
import Kelm.Ui

// The app's own file and folder chooser, for platforms that offer no native one: dark, in the
// UI language, driven by the remote. Select opens a folder or chooses a file; the first row
// goes up; back cancels. `selectedPath` holds the choice once accepted. When `saving`, a file
// row only names the file: the name field and the save button choose where to write.
Dialog {
    id: dialog
    objectName: "filePickerDialog"
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    closePolicy: Popup.NoAutoClose
    padding: 24

    property alias foldersOnly: browser.foldersOnly
    property alias nameFilters: browser.nameFilters
    property string startFolder
    property string selectedPath
    property bool saving: false
    // Shown instead of the usual title when set.
    property string heading
    // The name of the file to write, when saving.
    property alias fileName: nameField.text

    onStartFolderChanged: if (startFolder !== "") browser.folder = startFolder

    FolderBrowser {
        id: browser
        objectName: "folderBrowser"
        onCancelRequested: dialog.reject()
        onFolderChanged: list.currentIndex = 0
    }

    function openRow(row) {
        const chosen = browser.open(row)
        if (chosen === "")
            return
        if (dialog.saving) {
            nameField.text = browser.fileNameOf(chosen)
            nameField.input.forceActiveFocus()
            return
        }
        dialog.selectedPath = chosen
        dialog.accept()
    }
    function save() {
        const path = browser.savePath(nameField.text)
        if (path === "")
            return
        dialog.selectedPath = path
        dialog.accept()
    }
    function useFolder() {
        dialog.selectedPath = browser.folder
        dialog.accept()
    }

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.7) }
    background: Rectangle {
        color: Theme.card
        radius: 18
        border.width: 1
        border.color: Theme.outline
    }

    contentItem: FocusScope {
        implicitWidth: Math.min(720, (dialog.parent ? dialog.parent.width : 1280) - 80)
        implicitHeight: Math.min(560, (dialog.parent ? dialog.parent.height : 720) - 80)
        focus: true
        RemoteKeys.onAction: (event) => event.accepted = browser.handleAction(event.action)

        ColumnLayout {
            anchors.fill: parent
            spacing: 14

            Text {
                objectName: "pickerTitle"
                Layout.fillWidth: true
                text: dialog.heading !== "" ? dialog.heading
                                            : Texts.tr(browser.foldersOnly ? "picker_choose_folder" : "picker_choose_file")
                color: Theme.text
                font.pixelSize: 20
                font.bold: true
                horizontalAlignment: Text.AlignLeft
            }
            // Where we are: light text on a dark bar, the end of a long path kept in view.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 36
                radius: 8
                color: Theme.field
                Text {
                    objectName: "pickerPath"
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    text: browser.folder
                    color: Theme.textSoft
                    font.pixelSize: 14
                    elide: Text.ElideLeft
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: Text.AlignLeft
                }
            }

            ListView {
                id: list
                objectName: "pickerList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                focus: true
                activeFocusOnTab: true
                keyNavigationEnabled: false
                highlightFollowsCurrentItem: false
                boundsBehavior: Flickable.StopAtBounds
                model: browser
                ScrollBar.vertical: ScrollBar {}
                RemoteKeys.onActivated: dialog.openRow(list.currentIndex)

                delegate: Rectangle {
                    id: row
                    required property int index
                    required property string name
                    required property bool isFolder
                    required property bool isParent
                    readonly property bool current: list.activeFocus && ListView.isCurrentItem
                    width: list.width
                    height: 44
                    radius: 8
                    color: current ? Qt.rgba(1, 1, 1, 0.10) : area.containsMouse ? Qt.rgba(1, 1, 1, 0.05) : Theme.transparent
                    border.width: current ? 2 : 0
                    border.color: Theme.focus
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        spacing: 12
                        AccountIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            code: row.isParent ? 0xE5D8 : row.isFolder ? 0xE2C7 : 0xE24D // arrow_upward, folder, file
                            size: 22
                            color: row.isFolder ? Theme.folder : Theme.infoText
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: list.width - 80
                            text: row.isParent ? Texts.tr("picker_parent") : row.name
                            color: Theme.text
                            font.pixelSize: 15
                            elide: Text.ElideMiddle
                            horizontalAlignment: Text.AlignLeft
                        }
                    }
                    MouseArea {
                        id: area
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: { list.currentIndex = row.index; list.forceActiveFocus(); dialog.openRow(row.index) }
                    }
                }

                Text {
                    objectName: "pickerEmpty"
                    anchors.centerIn: parent
                    visible: browser.empty
                    text: Texts.tr(browser.readable ? "picker_empty" : "picker_unreadable")
                    color: Theme.textSecondary
                    font.pixelSize: 15
                }
            }

            AccountField {
                id: nameField
                objectName: "pickerFileName"
                Layout.fillWidth: true
                visible: dialog.saving
                label: Texts.tr("picker_file_name")
                accent: Theme.accent
                next: acceptButton
            }

            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 12
                AccountButton {
                    objectName: "pickerCancel"
                    text: Texts.tr("cancel")
                    fillColor: Theme.cardRaised
                    textColor: Theme.textSoft
                    onClicked: dialog.reject()
                }
                AccountButton {
                    id: acceptButton
                    objectName: "pickerAccept"
                    text: Texts.tr(dialog.saving ? "picker_save" : browser.foldersOnly ? "picker_use_folder" : "picker_open")
                    fillColor: Theme.accent
                    onClicked: dialog.saving ? dialog.save()
                                             : browser.foldersOnly ? dialog.useFolder() : dialog.openRow(list.currentIndex)
                }
            }
        }
    }

    onOpened: dialog.saving ? nameField.input.forceActiveFocus() : list.forceActiveFocus()
}
