import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelm.Core
import Kelm.Ui
import Kelm.Accounts

// Creates one account: an Xtream server, an M3U list (address or file) or a local folder.
// The fields live in the controller; this lays them out per kind and forwards input. The
// remote moves between fields, tiles and buttons by where they are; back closes the dialog.
Dialog {
    id: dialog
    objectName: "addAccountDialog"
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    // Back comes as a remote action like every other key.
    closePolicy: Popup.NoAutoClose
    padding: 28
    topPadding: 24

    readonly property var modeColors: [Theme.serverAccount, Theme.playlistAccount, Theme.localAccount] // server, M3U, local
    readonly property color modeColor: modeColors[form.mode]
    readonly property alias form: form

    AddAccountController {
        id: form
        objectName: "addAccountController"
        onCloseRequested: dialog.close()
    }

    function currentTile() {
        return [serverTile, m3uTile, localTile][form.mode]
    }

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.7) }
    background: Rectangle {
        color: Theme.card
        radius: 18
        border.width: 1
        border.color: Theme.outline
    }

    // Title, fields and buttons in one focus scope, so the remote moves between all of them.
    contentItem: FocusScope {
        id: content
        implicitWidth: 500
        implicitHeight: layout.implicitHeight
        focus: true
        RemoteKeys.onAction: (event) => event.accepted = form.handleAction(event.action)

        ColumnLayout {
            id: layout
            anchors.fill: parent
            spacing: 20

            Text {
                objectName: "dialogTitle"
                Layout.fillWidth: true
                text: Texts.tr("add_account")
                color: Theme.text
                font.pixelSize: 22
                font.bold: true
                font.letterSpacing: 1
                horizontalAlignment: Text.AlignLeft
            }

            Flickable {
                id: body
                objectName: "dialogBody"
                Layout.fillWidth: true
                // What the window leaves once the title, the buttons and the margins are placed.
                Layout.preferredHeight: Math.min(fields.implicitHeight,
                                                 (dialog.parent ? dialog.parent.height : 720) - 250)
                contentWidth: width
                contentHeight: fields.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: fields
                    width: body.width
                    spacing: 18

                    AccountField {
                        id: nameField
                        objectName: "nameField"
                        Layout.fillWidth: true
                        focus: true
                        accent: dialog.modeColor
                        label: Texts.tr("profile_name")
                        text: form.name
                        onTextChanged: form.name = text
                        next: dialog.currentTile()
                        RemoteKeys.down: dialog.currentTile()
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        AccountModeTile {
                            id: serverTile
                            objectName: "serverTile"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            label: Texts.tr("api_server_mode")
                            iconCode: 0xE875 // dns
                            modeColor: dialog.modeColors[0]
                            current: form.mode === AddAccountController.Server
                            onChosen: form.mode = AddAccountController.Server
                        }
                        AccountModeTile {
                            id: m3uTile
                            objectName: "m3uTile"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            label: Texts.tr("m3u_list_mode")
                            iconCode: 0xE05F // playlist_play
                            modeColor: dialog.modeColors[1]
                            current: form.mode === AddAccountController.M3uList
                            onChosen: form.mode = AddAccountController.M3uList
                        }
                        AccountModeTile {
                            id: localTile
                            objectName: "localTile"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            label: Texts.tr("local_mode")
                            iconCode: 0xE2C7 // folder
                            modeColor: dialog.modeColors[2]
                            current: form.mode === AddAccountController.LocalFolder
                            onChosen: form.mode = AddAccountController.LocalFolder
                        }
                    }

                    // Server kind.
                    AccountField {
                        id: serverField
                        objectName: "serverField"
                        Layout.fillWidth: true
                        visible: form.mode === AddAccountController.Server
                        accent: dialog.modeColor
                        label: Texts.tr("server_url")
                        text: form.serverUrl
                        onTextChanged: form.serverUrl = text
                        next: usernameField
                        RemoteKeys.up: dialog.currentTile()
                    }
                    AccountField {
                        id: usernameField
                        objectName: "usernameField"
                        Layout.fillWidth: true
                        visible: form.mode === AddAccountController.Server
                        accent: dialog.modeColor
                        label: Texts.tr("username")
                        text: form.username
                        onTextChanged: form.username = text
                        next: passwordField
                    }
                    AccountField {
                        id: passwordField
                        objectName: "passwordField"
                        Layout.fillWidth: true
                        visible: form.mode === AddAccountController.Server
                        accent: dialog.modeColor
                        label: Texts.tr("password")
                        echoMode: TextInput.Password
                        text: form.password
                        onTextChanged: form.password = text
                        next: addButton
                        RemoteKeys.down: addButton
                    }

                    // M3U list and local folder share the path field.
                    RowLayout {
                        Layout.fillWidth: true
                        visible: form.mode !== AddAccountController.Server
                        spacing: 10
                        AccountField {
                            id: pathField
                            objectName: "pathField"
                            Layout.fillWidth: true
                            accent: dialog.modeColor
                            label: Texts.tr(form.pathLabelKey)
                            text: form.path
                            onTextChanged: form.path = text
                            next: form.mode === AddAccountController.M3uList ? epgField : pickerButton
                            RemoteKeys.up: dialog.currentTile()
                            RemoteKeys.down: form.mode === AddAccountController.M3uList ? epgField : addButton
                        }
                        ToolButton {
                            id: pickerButton
                            objectName: "pickerButton"
                            Layout.alignment: Qt.AlignBottom
                            focusPolicy: Qt.StrongFocus
                            contentItem: AccountIcon {
                                code: form.mode === AddAccountController.LocalFolder ? 0xE2C8 : 0xE24D // folder_open, insert_drive_file
                                size: 24
                                color: dialog.modeColor
                            }
                            background: Rectangle {
                                implicitWidth: 44
                                implicitHeight: 44
                                radius: 8
                                color: Theme.field
                                border.width: pickerButton.activeFocus ? 2 : 1
                                border.color: pickerButton.activeFocus ? Theme.focus : Theme.outlineStrong
                            }
                            onClicked: form.mode === AddAccountController.LocalFolder ? form.pickAccountFolder()
                                                                                      : form.pickAccountM3uFile()
                            RemoteKeys.down: form.mode === AddAccountController.M3uList ? epgField : addButton
                            RemoteKeys.up: dialog.currentTile()
                        }
                    }
                    AccountField {
                        id: epgField
                        objectName: "epgField"
                        Layout.fillWidth: true
                        visible: form.mode === AddAccountController.M3uList
                        accent: dialog.modeColor
                        label: Texts.tr("epg_url_opt")
                        text: form.epgUrl
                        onTextChanged: form.epgUrl = text
                        next: addButton
                        RemoteKeys.down: addButton
                    }
                    Text {
                        objectName: "androidNote"
                        Layout.fillWidth: true
                        visible: form.mode === AddAccountController.LocalFolder
                        text: Texts.tr("android_local_note")
                        color: Theme.textSecondary
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                    }
                }
            }

            RowLayout {
                id: buttons
                Layout.alignment: Qt.AlignRight
                spacing: 12
                AccountButton {
                    id: cancelButton
                    objectName: "cancelButton"
                    text: Texts.tr("cancel")
                    fillColor: Theme.cardRaised
                    textColor: Theme.textSoft
                    onClicked: form.cancel()
                }
                AccountButton {
                    id: addButton
                    objectName: "addButton"
                    text: Texts.tr("add")
                    fillColor: dialog.modeColor
                    onClicked: form.submitAddAccount()
                }
            }
        }
    }

    onOpened: nameField.forceActiveFocus()
    // Each opening starts from empty fields: the dialog goes once closed.
    onClosed: destroy()
}
