import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui
import Kelm.Update

// The update tab of the settings screen (its seventh tab, index 6): the installed version with
// a check button, then the answer: up to date, or the offered release with its installer.
// Self-contained: the settings screen places it as the tab's page, nothing more.
Flickable {
    id: tab
    readonly property alias controller: controller

    contentWidth: width
    contentHeight: page.implicitHeight + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    UpdateTabController {
        id: controller
    }

    Column {
        id: page
        x: 24
        y: 24
        width: tab.width - 48
        spacing: 16

        SectionCard {
            objectName: "versionCard"
            Item {
                width: parent.width
                height: 52
                Rectangle {
                    id: versionIcon
                    anchors.verticalCenter: parent.verticalCenter
                    width: 44
                    height: 44
                    radius: 10
                    color: Qt.rgba(Theme.selection.r, Theme.selection.g, Theme.selection.b, 0.15)
                    Text {
                        anchors.centerIn: parent
                        font.family: Icons.family
                        font.pixelSize: 24
                        color: Theme.selection
                        text: Icons.named("system_update")
                    }
                }
                Column {
                    anchors.left: versionIcon.right
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        color: Qt.rgba(1, 1, 1, 0.55)
                        font.pixelSize: 12
                        text: Texts.tr("update_current_version")
                    }
                    Text {
                        objectName: "currentVersion"
                        color: Theme.text
                        font.bold: true
                        font.pixelSize: 17
                        text: controller.currentVersionText
                    }
                }
                PillButton {
                    objectName: "checkButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    height: 40
                    outlined: true
                    iconName: "refresh"
                    label: Texts.tr("update_check_btn")
                    enabledState: !controller.checking
                    onActivated: controller.check()
                }
            }
        }

        BusyIndicator {
            objectName: "checking"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: controller.checking
            running: visible
        }

        Loader {
            objectName: "answer"
            width: parent.width
            active: !controller.checking
            sourceComponent: controller.hasUpdate ? panelComponent : upToDateComponent
        }
    }

    Component {
        id: upToDateComponent
        UpdateCheckResultRow {
            notSetUp: tab.controller.notSetUp
        }
    }
    Component {
        id: panelComponent
        UpdatePanel {
            controller: tab.controller
        }
    }
}
