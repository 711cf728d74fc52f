import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelm.Core
import Kelm.Settings

// Takes a new four-digit PIN. "OK" with four digits stores it and closes; with fewer it does
// nothing. A tap outside, or back, closes it without a change.
Dialog {
    id: dialog
    objectName: "changePinDialog"
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    closePolicy: Popup.CloseOnPressOutside
    padding: 24
    topPadding: 22

    // The tab's controller, which stores the PIN.
    required property SecurityTabController controller

    function confirmNewPin() {
        if (controller.confirmNewPin(field.text))
            close()
    }

    onAboutToShow: field.text = ""
    // Not focused on opening: the first key press reaches the field through the remote.
    onOpened: okButton.forceActiveFocus()

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.7) }
    background: Rectangle {
        color: Theme.card
        radius: 16
        border.width: 1
        border.color: Theme.outline
    }

    contentItem: FocusScope {
        implicitWidth: 320
        implicitHeight: layout.implicitHeight
        focus: true
        RemoteKeys.next: okButton
        RemoteKeys.onAction: (event) => {
            if (event.name === "back") {
                event.accepted = true
                dialog.close()
            }
        }

        ColumnLayout {
            id: layout
            anchors.fill: parent
            spacing: 14

            Text {
                text: "PIN"
                color: Theme.text
                font.pixelSize: 20
                font.bold: true
            }
            TextField {
                id: field
                objectName: "newPinField"
                Layout.fillWidth: true
                color: Theme.text
                font.pixelSize: 22
                font.letterSpacing: 8
                leftPadding: 16
                rightPadding: 16
                echoMode: TextInput.Password
                passwordCharacter: "•"
                inputMethodHints: Qt.ImhDigitsOnly
                maximumLength: 4
                validator: RegularExpressionValidator { regularExpression: /[0-9]{0,4}/ }
                RemoteKeys.enabled: false
                onAccepted: dialog.confirmNewPin()
                background: Rectangle {
                    implicitHeight: 50
                    radius: 10
                    color: Theme.field
                    border.width: field.activeFocus ? 2 : 1
                    border.color: field.activeFocus ? Theme.focus : Theme.outlineStrong
                }
            }
            Text {
                objectName: "newPinCounter"
                Layout.alignment: Qt.AlignRight
                text: field.length + "/4"
                color: Theme.textSecondary
                font.pixelSize: 12
            }
            Button {
                id: okButton
                objectName: "newPinOk"
                Layout.alignment: Qt.AlignRight
                text: "OK"
                onClicked: dialog.confirmNewPin()
                contentItem: Text {
                    text: okButton.text
                    color: Theme.accent
                    font.pixelSize: 15
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitHeight: 40
                    implicitWidth: 80
                    radius: 8
                    color: okButton.hovered ? Theme.cardRaised : Theme.transparent
                    border.width: okButton.activeFocus ? 2 : 0
                    border.color: Theme.focus
                }
            }
        }
    }
}
