import QtQuick
import QtQuick.Layouts
import Kelm.Core
import Kelm.Ui
import Kelm.SpeedTest

// The network speed test page, opened from the sidebar's tools menu. Shown, it hands the keys
// to its start button (to the cancel button while measuring). The back button and the back
// action close it, which ends a running measurement.
FocusScope {
    id: screen
    objectName: "speedTestScreen"
    readonly property alias controller: controller

    focus: true
    RemoteKeys.onAction: (event) => event.accepted = controller.handleAction(event.action)

    SpeedTestController {
        id: controller
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceDim
    }

    // App bar.
    Rectangle {
        id: appBar
        width: parent.width
        height: 56
        color: Theme.imageWell
        CircleIconButton {
            objectName: "back"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            iconName: "arrow_back"
            color: Theme.text
            onTapped: controller.close()
        }
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 64
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.text
            font.pixelSize: 20
            font.bold: true
            text: Texts.tr("speed_test_title")
        }
    }

    Flickable {
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: Math.max(height, body.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: body
            width: Math.min(parent.width - 48, 560)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (parent.height - implicitHeight) / 2)
            spacing: 22

            Text {
                objectName: "targetLine"
                Layout.alignment: Qt.AlignHCenter
                visible: controller.showTarget
                color: Theme.textSecondary
                font.pixelSize: 14
                text: Texts.tr("target_server") + " : " + controller.targetLabel
            }

            SpeedGauge {
                objectName: "gauge"
                Layout.alignment: Qt.AlignHCenter
                width: 250
                height: 250
                value: controller.ringValue
                colour: controller.ringColour
                Column {
                    anchors.centerIn: parent
                    spacing: 2
                    Text {
                        objectName: "mbps"
                        anchors.horizontalCenter: parent.horizontalCenter
                        color: Theme.text
                        font.pixelSize: 52
                        font.bold: true
                        text: controller.mbpsText
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        color: Theme.textSecondary
                        font.pixelSize: 16
                        text: "Mbps"
                    }
                }
            }

            Text {
                objectName: "status"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: body.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: controller.statusColour
                font.pixelSize: 16
                font.bold: true
                text: controller.statusText.length > 0 ? controller.statusText : "Prêt / Ready"
            }

            Rectangle {
                objectName: "verdict"
                Layout.alignment: Qt.AlignHCenter
                visible: controller.verdictText.length > 0
                implicitWidth: verdictText.implicitWidth + 40
                implicitHeight: verdictText.implicitHeight + 24
                radius: 12
                color: Qt.rgba(1, 1, 1, 0.05)
                Text {
                    id: verdictText
                    anchors.centerIn: parent
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.text
                    font.pixelSize: 16
                    text: controller.verdictText
                }
            }

            PillButton {
                objectName: "startButton"
                Layout.alignment: Qt.AlignHCenter
                visible: !controller.testing
                implicitHeight: 56
                fontSize: 16
                tint: Theme.selection
                iconName: "speed"
                label: Texts.tr("start_test_btn")
                focus: !controller.testing
                onActivated: controller.start()
            }

            PillButton {
                objectName: "cancelButton"
                Layout.alignment: Qt.AlignHCenter
                visible: controller.testing
                outlined: true
                border.width: activeFocus ? 2 : 0
                tint: Theme.negative
                label: Texts.tr("cancel")
                focus: controller.testing
                onActivated: controller.cancelSpeedTest()
            }
        }
    }
}
