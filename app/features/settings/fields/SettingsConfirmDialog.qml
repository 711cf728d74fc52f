import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelm.Core
import Kelm.Ui

// A modal question of the settings screen: "cancel" or an orange confirm button. Only the
// confirm button goes on; cancel, back or a click outside answer no.
Dialog {
    id: dialog
    property string body
    property string confirmText: "OK"
    property string cancelText: Texts.tr("cancel")
    signal confirmed()

    parent: Overlay.overlay
    modal: true
    x: Math.round((parent.width - width) / 2)
    y: Math.round((parent.height - height) / 2)
    implicitWidth: 480
    width: Math.min(implicitWidth, parent.width - 48)
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { radius: 14; color: Theme.cardRaised; border.color: Theme.outline }
    header: Text {
        padding: 20
        bottomPadding: 0
        text: dialog.title
        color: Theme.text
        font.pixelSize: 20
        font.bold: true
        elide: Text.ElideRight
    }
    onOpened: cancelButton.forceActiveFocus()

    contentItem: ColumnLayout {
        spacing: 18
        RemoteKeys.onAction: (event) => {
            if (event.action === 5) { // back
                dialog.reject()
                event.accepted = true
            }
        }
        Text {
            Layout.fillWidth: true
            Layout.maximumWidth: 440
            visible: dialog.body !== ""
            text: dialog.body
            color: Theme.textSecondary
            font.pixelSize: 15
            wrapMode: Text.WordWrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 12
            AccountButton {
                id: cancelButton
                objectName: "confirmCancel"
                text: dialog.cancelText
                fillColor: Theme.surfaceHigh
                onClicked: dialog.reject()
            }
            AccountButton {
                objectName: "confirmOk"
                text: dialog.confirmText
                fillColor: Theme.caution
                // Answered before the dialog closes, so `closed` always comes after it.
                onClicked: {
                    dialog.confirmed()
                    dialog.accept()
                }
            }
        }
    }
}
