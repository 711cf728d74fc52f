import QtQuick
import QtQuick.Layouts
import Kelm.Core
import Kelm.Ui
import Kelm.Update

// The offered release and its installer: details, then the download with its progress and
// the button that downloads or starts the installer.
Column {
    id: panel
    required property UpdateTabController controller
    readonly property string state_: controller.downloadState

    width: parent ? parent.width : 480
    spacing: 12

    SectionCard {
        objectName: "releaseCard"
        backgroundColor: Qt.rgba(Theme.infoBanner.r, Theme.infoBanner.g, Theme.infoBanner.b, 0.35)
        borderColor: Theme.infoStrong
        spacing: 10

        Row {
            spacing: 10
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: versionText.implicitWidth + 20
                height: 26
                radius: 13
                color: Theme.infoStrong
                Text {
                    id: versionText
                    objectName: "releaseVersion"
                    anchors.centerIn: parent
                    color: Theme.text
                    font.bold: true
                    font.pixelSize: 13
                    text: "v" + panel.controller.version
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                color: Qt.rgba(1, 1, 1, 0.7)
                font.pixelSize: 13
                text: panel.controller.date
            }
            Rectangle {
                objectName: "mandatoryBadge"
                anchors.verticalCenter: parent.verticalCenter
                visible: panel.controller.mandatory
                width: mandatoryText.implicitWidth + 20
                height: 26
                radius: 13
                color: Theme.negativeMark
                Text {
                    id: mandatoryText
                    anchors.centerIn: parent
                    color: Theme.text
                    font.bold: true
                    font.pixelSize: 12
                    text: Texts.tr("update_mandatory")
                }
            }
        }
        Text {
            visible: panel.controller.notes.length > 0
            color: Theme.infoText
            font.bold: true
            font.pixelSize: 11
            font.letterSpacing: 1
            text: Texts.tr("update_notes_label")
        }
        Text {
            objectName: "releaseNotes"
            visible: panel.controller.notes.length > 0
            width: parent.width
            color: Theme.text
            font.pixelSize: 13
            wrapMode: Text.Wrap
            text: panel.controller.notes
        }
    }

    SectionCard {
        objectName: "installCard"
        spacing: 12

        RowLayout {
            objectName: "progressRow"
            visible: panel.state_ === "downloading" || panel.state_ === "done"
            width: parent.width
            spacing: 12
            Rectangle {
                Layout.fillWidth: true
                height: 8
                radius: 4
                color: Qt.rgba(1, 1, 1, 0.1)
                Rectangle {
                    objectName: "progressFill"
                    width: parent.width * Math.max(0, Math.min(1, panel.controller.barValue))
                    height: parent.height
                    radius: 4
                    color: panel.state_ === "done" ? Theme.success : Theme.info
                }
            }
            Text {
                objectName: "percent"
                color: Theme.text
                font.pixelSize: 13
                font.bold: true
                text: panel.controller.percentText
            }
        }

        Row {
            objectName: "errorRow"
            visible: panel.state_ === "error"
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                font.family: Icons.family
                font.pixelSize: 20
                color: Theme.negative
                text: Icons.named("error")
            }
            Text {
                objectName: "errorText"
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.negative
                font.pixelSize: 13
                text: Texts.tr(panel.controller.errorKey)
            }
        }

        PillButton {
            objectName: "installButton"
            width: parent.width
            iconName: panel.state_ === "done" ? "play_arrow" : (panel.state_ === "downloading" ? "hourglass_empty" : "download")
            label: panel.state_ === "downloading" ? Texts.tr("update_downloading")
                 : panel.state_ === "done" ? Texts.tr("update_launch_btn") : Texts.tr("update_install_btn")
            tint: panel.state_ === "done" ? Theme.successStrong : Theme.infoStrong
            enabledState: panel.state_ !== "downloading"
            onActivated: panel.controller.installOrLaunch()
        }

        Text {
            objectName: "installNote"
            visible: panel.state_ === "idle" || panel.state_ === "error"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Qt.rgba(1, 1, 1, 0.5)
            font.pixelSize: 12
            text: Texts.tr("update_install_note")
        }
    }
}
