import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui

// Shown by a second start when the running copy holds the data folder but does not answer;
// closing it ends this process.
ApplicationWindow {
    id: window
    objectName: "alreadyRunningWindow"
    title: "kelm_pro"
    width: 560
    height: 170
    x: Screen.virtualX + (Screen.width - width) / 2
    y: Screen.virtualY + (Screen.height - height) / 2
    visible: true
    color: Theme.card
    flags: Qt.Dialog

    FocusScope {
        anchors.fill: parent
        anchors.margins: 28
        focus: true
        RemoteKeys.enabled: true

        Column {
            anchors.fill: parent
            spacing: 24
            Text {
                objectName: "alreadyRunningText"
                width: parent.width
                text: Texts.tr("already_running")
                color: Theme.text
                font.pixelSize: 16
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }
            AccountButton {
                id: closeButton
                objectName: "closeButton"
                anchors.right: parent.right
                text: "OK"
                focus: true
                fillColor: Theme.accent
                onClicked: window.close()
            }
        }
    }

    Component.onCompleted: {
        requestActivate()
        closeButton.forceActiveFocus()
    }
}
