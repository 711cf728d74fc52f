import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelm.Core
import Kelm.Ui
import Kelm.Settings

// Waits for the key, mouse button or wheel step to bind to one action. Every key counts,
// Escape and Enter too, so only a tap outside or the cancel button leave without a change.
Dialog {
    id: dialog
    objectName: "keyCaptureDialog"
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    closePolicy: Popup.CloseOnPressOutside
    padding: 28
    topPadding: 24

    required property KeyBindingsModel bindings
    required property int row
    property string actionText

    onOpened: captureBox.forceActiveFocus()

    function captured(bound) {
        if (bound)
            dialog.close()
    }

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.7) }
    background: Rectangle {
        color: Theme.card
        radius: 18
        border.width: 1
        border.color: Theme.outline
    }

    header: Text {
        objectName: "captureTitle"
        leftPadding: 28
        rightPadding: 28
        topPadding: 24
        text: Texts.tr("press_key_dialog")
        color: Theme.text
        font.pixelSize: 20
        font.bold: true
    }

    contentItem: ColumnLayout {
        spacing: 18
        implicitWidth: 380

        Text {
            Layout.fillWidth: true
            visible: dialog.actionText !== ""
            text: dialog.actionText
            color: Theme.textSecondary
            font.pixelSize: 13
            horizontalAlignment: Text.AlignHCenter
        }
        AccountIcon {
            Layout.alignment: Qt.AlignHCenter
            code: 0xE312 // keyboard
            size: 72
            color: Theme.accent
        }
        Rectangle {
            id: captureBox
            objectName: "captureBox"
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            radius: 10
            color: Theme.surface
            border.width: 2
            border.color: captureBox.activeFocus ? Theme.accent : Theme.outlineStrong
            focus: true

            Text {
                anchors.centerIn: parent
                width: parent.width - 24
                text: Texts.tr("click_scroll_hint")
                color: Theme.text
                font.pixelSize: 15
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }

            // Every key is taken here: none moves the focus, closes the dialog or reaches the app.
            Keys.onPressed: (event) => {
                event.accepted = true
                dialog.captured(dialog.bindings.captureKey(dialog.row, event.key, event.modifiers))
            }
            Keys.onReleased: (event) => event.accepted = true
            Keys.onShortcutOverride: (event) => event.accepted = true

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                onPressed: (mouse) => dialog.captured(dialog.bindings.captureMouseButton(dialog.row, mouse.button))
                onWheel: (wheel) => dialog.captured(dialog.bindings.captureWheel(dialog.row, wheel.angleDelta.y,
                                                                                 wheel.pixelDelta.y))
            }
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        padding: 16
        background: Item {}
        Button {
            id: cancelButton
            objectName: "cancelButton"
            // Out of the keys' reach: every key is a capture.
            focusPolicy: Qt.NoFocus
            flat: true
            hoverEnabled: true
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            contentItem: Text {
                text: Texts.tr("cancel")
                color: Theme.accent
                font.pixelSize: 14
                font.bold: true
            }
            background: Rectangle {
                radius: 8
                color: cancelButton.hovered ? Theme.surfaceHigh : Theme.transparent
            }
        }
        onRejected: dialog.close()
    }
}
