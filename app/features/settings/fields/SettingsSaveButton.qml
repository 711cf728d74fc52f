import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui
import Kelm.Settings

// The save button of the General and accounts tabs: disabled, with a spinner, while a save or
// a cache clearing runs.
Button {
    id: button
    required property SettingsScreenController controller
    property string label: Texts.tr("save")

    implicitHeight: 50
    focusPolicy: Qt.StrongFocus
    enabled: !controller.busy
    onClicked: controller.save()

    contentItem: Row {
        spacing: 10
        anchors.centerIn: parent
        BusyIndicator {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.controller.busy
            running: visible
            width: 22
            height: 22
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: !button.controller.busy
            font.family: Icons.family
            font.pixelSize: 22
            color: Theme.text
            text: Icons.named("save")
        }
        Text {
            objectName: "saveLabel"
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.text
            font.pixelSize: 15
            font.bold: true
            text: button.controller.busy ? Texts.tr("loading") : button.label
        }
    }
    background: Rectangle {
        radius: 8
        color: button.controller.busy ? Qt.darker(Theme.accent, 1.6) : button.down ? Qt.darker(Theme.accent, 1.25) : Theme.accent
        border.width: button.activeFocus ? 2 : 0
        border.color: Theme.focus
    }
}
