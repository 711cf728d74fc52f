import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelm.Core
import Kelm.Ui
import Kelm.Settings

// The accounts tab of the settings screen: every account with a tick that chooses the ones
// loaded together, the server, user name and password of each ticked one, and the save button
// with the number of ticked accounts.
Item {
    id: tab
    required property SettingsScreenController controller
    readonly property Item firstFocus: list.count > 0 ? list.itemAtIndex(0) : null

    Text {
        objectName: "noProfiles"
        anchors.centerIn: parent
        visible: tab.controller.profilesLoaded && list.count === 0
        color: Theme.textSecondary
        font.pixelSize: 16
        text: "0 profiles."
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12
        visible: list.count > 0

        Text {
            Layout.fillWidth: true
            color: Theme.textSecondary
            font.pixelSize: 14
            wrapMode: Text.WordWrap
            text: Texts.tr("multi_mode_label")
        }

        ListView {
            id: list
            objectName: "profileCards"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 20
            keyNavigationEnabled: false
            model: tab.controller.profiles
            delegate: FocusScope {
                id: card
                required property int index
                required property string profileId
                required property string name
                required property string kind
                required property bool checked
                required property string server
                required property string username
                required property string password
                width: ListView.view.width
                height: cardBody.implicitHeight + 24

                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: card.checked ? Qt.rgba(Theme.selection.r, Theme.selection.g, Theme.selection.b, 0.12) : Theme.card
                    border.width: card.checked ? 2 : 1
                    border.color: card.checked ? Theme.selection : Theme.hairline
                }
                Column {
                    id: cardBody
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 10
                    RowLayout {
                        width: parent.width
                        spacing: 10
                        CheckBox {
                            id: tick
                            objectName: "profileCheck" + card.index
                            focusPolicy: Qt.StrongFocus
                            focus: true
                            checked: card.checked
                            onToggled: tab.controller.profiles.setChecked(card.index, checked)
                            indicator.opacity: 1
                            background: Rectangle {
                                radius: 6
                                color: Theme.transparent
                                border.width: tick.activeFocus ? 2 : 0
                                border.color: Theme.focus
                            }
                        }
                        Text {
                            Layout.fillWidth: true
                            text: card.name
                            color: Theme.text
                            font.pixelSize: 16
                            font.bold: true
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Rectangle {
                            implicitWidth: chip.implicitWidth + 16
                            implicitHeight: 24
                            radius: 12
                            color: Theme.chip
                            Text {
                                id: chip
                                anchors.centerIn: parent
                                text: card.kind
                                color: Theme.text
                                font.pixelSize: 11
                                font.bold: true
                            }
                        }
                    }
                    Rectangle { visible: card.checked; width: parent.width; height: 1; color: Theme.hairline }
                    AccountField {
                        id: serverField
                        objectName: "serverField" + card.index
                        visible: card.checked
                        width: parent.width
                        label: Texts.tr("server_url")
                        accent: Theme.accent
                        text: card.server
                        next: userField
                        Connections {
                            target: serverField.input
                            function onTextEdited() { tab.controller.profiles.setServer(card.index, serverField.text) }
                        }
                    }
                    AccountField {
                        id: userField
                        objectName: "userField" + card.index
                        visible: card.checked
                        width: parent.width
                        label: Texts.tr("username")
                        accent: Theme.accent
                        text: card.username
                        next: passwordField
                        Connections {
                            target: userField.input
                            function onTextEdited() { tab.controller.profiles.setUsername(card.index, userField.text) }
                        }
                    }
                    AccountField {
                        id: passwordField
                        objectName: "passwordField" + card.index
                        visible: card.checked
                        width: parent.width
                        label: Texts.tr("password")
                        accent: Theme.accent
                        echoMode: TextInput.Password
                        text: card.password
                        Connections {
                            target: passwordField.input
                            function onTextEdited() { tab.controller.profiles.setPassword(card.index, passwordField.text) }
                        }
                    }
                }
            }
        }

        SettingsSaveButton {
            objectName: "accountsSave"
            Layout.fillWidth: true
            controller: tab.controller
            label: Texts.tr("save_and_activate") + " (" + tab.controller.profiles.selectedCount + ")"
        }
    }
}
