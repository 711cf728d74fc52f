import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelm.Core
import Kelm.Ui

// Asks for the parental PIN before a locked category opens. `unlocked` when the right PIN was
// entered; `refused` for "ANNULER", back, or a tap outside. Enter in the field checks the PIN;
// a wrong one empties the field and leaves "Code incorrect" under it until the dialog closes.
Dialog {
    id: dialog
    objectName: "pinEntryDialog"
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    // Back comes as a remote action like every other key.
    closePolicy: Popup.CloseOnPressOutside
    padding: 24
    topPadding: 22

    signal unlocked()
    signal refused()
    property bool answered: false
    readonly property alias controller: controller

    PinEntryController {
        id: controller
        onPinAccepted: {
            dialog.answered = true
            dialog.close()
            dialog.unlocked()
        }
        onPinRefused: {
            field.text = ""
            field.forceActiveFocus()
        }
    }

    function submit() {
        controller.submit(field.text)
    }

    onAboutToShow: {
        answered = false
        controller.reset()
        field.text = ""
    }
    onOpened: field.forceActiveFocus()
    onClosed: if (!answered) refused()

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.7) }
    background: Rectangle {
        color: Theme.card
        radius: 16
        border.width: 1
        border.color: Theme.outline
    }

    contentItem: FocusScope {
        implicitWidth: 380
        implicitHeight: layout.implicitHeight
        focus: true
        // Enter in the field checks the PIN and leaves the focus there.
        RemoteKeys.next: field
        RemoteKeys.onAction: (event) => {
            if (event.name === "back") {
                event.accepted = true
                dialog.close()
            }
        }

        ColumnLayout {
            id: layout
            anchors.fill: parent
            spacing: 16

            RowLayout {
                spacing: 10
                Text {
                    font.family: Icons.family
                    font.pixelSize: 26
                    color: Theme.negative
                    text: Icons.named("lock")
                }
                Text {
                    objectName: "pinTitle"
                    text: "Contrôle Parental"
                    color: Theme.text
                    font.pixelSize: 20
                    font.bold: true
                }
            }

            Text {
                Layout.fillWidth: true
                text: "Veuillez entrer le code PIN pour accéder à ce contenu."
                color: Theme.textLabel
                font.pixelSize: 14
                wrapMode: Text.WordWrap
            }

            TextField {
                id: field
                objectName: "pinField"
                Layout.fillWidth: true
                horizontalAlignment: TextInput.AlignHCenter
                color: Theme.text
                font.pixelSize: 32
                font.letterSpacing: 18
                echoMode: TextInput.Password
                passwordCharacter: "•"
                inputMethodHints: Qt.ImhDigitsOnly
                maximumLength: 4
                validator: RegularExpressionValidator { regularExpression: /[0-9]{0,4}/ }
                // The field keeps its own keys; what it leaves (arrows, back) goes to the dialog.
                RemoteKeys.enabled: false
                onAccepted: dialog.submit()
                background: Rectangle {
                    implicitHeight: 60
                    radius: 10
                    color: Theme.field
                    border.width: field.activeFocus ? 2 : 1
                    border.color: controller.wrongPin ? Theme.negative : (field.activeFocus ? Theme.focus : Theme.outlineStrong)
                }
            }

            Text {
                objectName: "pinError"
                Layout.fillWidth: true
                visible: controller.wrongPin
                text: "Code incorrect"
                color: Theme.negative
                font.pixelSize: 13
            }
            Text {
                objectName: "pinWait"
                Layout.fillWidth: true
                visible: controller.waitSeconds > 0
                text: Texts.tr("pin_retry_wait", [controller.waitSeconds])
                color: Theme.textLabel
                font.pixelSize: 13
                wrapMode: Text.WordWrap
            }

            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 12
                Button {
                    id: cancelButton
                    objectName: "pinCancel"
                    flat: true
                    text: "ANNULER"
                    onClicked: dialog.close()
                    contentItem: Text {
                        text: cancelButton.text
                        color: Theme.textSecondary
                        font.pixelSize: 14
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        implicitHeight: 40
                        radius: 8
                        color: cancelButton.hovered ? Theme.cardRaised : Theme.transparent
                        border.width: cancelButton.activeFocus ? 2 : 0
                        border.color: Theme.focus
                    }
                }
                Button {
                    id: unlockButton
                    objectName: "pinUnlock"
                    text: "DÉVERROUILLER"
                    onClicked: dialog.submit()
                    contentItem: Text {
                        text: unlockButton.text
                        color: Theme.text
                        font.pixelSize: 14
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        implicitHeight: 40
                        implicitWidth: 150
                        radius: 8
                        color: unlockButton.hovered ? Theme.negativeStrong : Theme.negative
                        border.width: unlockButton.activeFocus ? 2 : 0
                        border.color: Theme.focus
                    }
                }
            }
        }
    }
}
