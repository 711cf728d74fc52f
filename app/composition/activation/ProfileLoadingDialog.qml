import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui
import Kelm.App

// The modal dialog of an account activation: it covers the window while the chosen accounts
// load, and nothing closes it but the activation itself (no tap outside, no back). After a few
// seconds it offers to cancel, which keeps the stored list.
Popup {
    id: dialog
    objectName: "profileLoadingDialog"
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: Overlay.overlay
    padding: 32
    // Opened and closed as the activation says.
    Connections {
        target: ProfileLoading
        function onShownChanged() {
            if (ProfileLoading.shown)
                dialog.open()
            else
                dialog.close()
        }
    }

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.6) }
    background: Rectangle {
        color: Theme.surfaceDim
        radius: 16
    }

    contentItem: FocusScope {
        implicitWidth: column.implicitWidth
        implicitHeight: column.implicitHeight
        focus: true
        // Every remote action stops here: back must not leave the account screen underneath.
        // Select presses the cancel button once it is offered.
        RemoteKeys.onAction: (event) => {
            event.accepted = true
            if (event.action === 4 && cancelButton.visible) // select
                cancelButton.clicked()
        }
        Keys.onPressed: (event) => event.accepted = true

        Column {
            id: column
            spacing: 20
            BorderSweepLoader {
                anchors.horizontalCenter: parent.horizontalCenter
                size: 60
            }
            Text {
                objectName: "loadingText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: Texts.tr("loading_profiles")
                color: Theme.text
                font.pixelSize: 18
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Texts.tr("wait_cache")
                color: Theme.textSecondary
                font.pixelSize: 13
            }
            AccountButton {
                id: cancelButton
                objectName: "loadingCancel"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: ProfileLoading.cancelOffered
                text: Texts.tr("cancel")
                fillColor: Theme.surfaceHigh
                onVisibleChanged: if (visible) forceActiveFocus()
                onClicked: ProfileLoading.cancel()
            }
        }
    }
}
