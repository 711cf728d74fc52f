import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui
import Kelm.Recording
import Kelm.Downloads

// The download queue: running and queued jobs, then the finished ones, then the failed and
// cancelled ones, each job with the buttons of its status. Up and down go from job to job,
// left and right between a job's buttons; back closes the screen.
FocusScope {
    id: screen
    objectName: "downloadsScreen"
    readonly property alias jobs: jobs

    focus: true
    RemoteKeys.onAction: (event) => event.accepted = controller.handleAction(event.action)

    DownloadsController {
        id: controller
    }
    DownloadJobModel {
        id: jobs
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Rectangle {
        id: topBar
        width: parent.width
        height: 60
        color: Theme.appBar
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14
            CircleIconButton {
                objectName: "back"
                anchors.verticalCenter: parent.verticalCenter
                iconName: "arrow_back"
                color: Theme.onSurface
                onTapped: controller.close()
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                font.family: Icons.family
                font.pixelSize: 24
                color: Theme.accent
                text: Icons.named("download")
            }
            Text {
                objectName: "title"
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.tr("downloads_title")
                color: Theme.onSurface
                font.pointSize: 18
                font.bold: true
            }
            Rectangle {
                objectName: "activeBadge"
                anchors.verticalCenter: parent.verticalCenter
                visible: jobs.activeCount > 0
                width: badgeText.implicitWidth + 16
                height: badgeText.implicitHeight + 6
                radius: height / 2
                color: Theme.accent
                Text {
                    id: badgeText
                    objectName: "activeBadgeText"
                    anchors.centerIn: parent
                    text: jobs.activeCount + " " + Texts.tr("downloads_active")
                    color: Theme.onAccent
                    font.pixelSize: 12
                    font.bold: true
                }
            }
        }
        PillButton {
            objectName: "cleanButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            visible: jobs.hasFinished
            implicitHeight: 38
            outlined: true
            tint: Theme.accent
            iconName: "cleaning_services"
            label: Texts.tr("downloads_clean")
            onActivated: jobs.clearFinishedDownloads()
        }
    }

    Column {
        objectName: "emptyState"
        visible: jobs.count === 0
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        spacing: 14
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            font.family: Icons.family
            font.pixelSize: 80
            color: Theme.textFaint
            text: Icons.named("cloud_download")
        }
        Text {
            objectName: "emptyText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Texts.tr("downloads_empty")
            color: Theme.onSurface
            font.pixelSize: 18
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Texts.tr("downloads_hint")
            color: Theme.textDim
            font.pixelSize: 14
        }
    }

    ListView {
        id: list
        objectName: "jobList"
        visible: jobs.count > 0
        focus: true
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 8
        width: Math.min(parent.width - 32, 900)
        clip: true
        model: jobs
        keyNavigationEnabled: false
        // Up and down go from card to card; the current card keeps the keys.
        RemoteKeys.movesFocus: true
        boundsBehavior: Flickable.StopAtBounds
        section.property: "section"
        section.delegate: Item {
            id: header
            required property string section
            readonly property color colour: section === "active" ? Theme.info
                                                                  : section === "done" ? Theme.success : Theme.negative
            width: ListView.view.width
            height: 44
            Row {
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: 4
                spacing: 10
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 4
                    height: 18
                    radius: 2
                    color: header.colour
                }
                Text {
                    objectName: "sectionTitle_" + header.section
                    anchors.verticalCenter: parent.verticalCenter
                    text: Texts.tr("dl_section_" + header.section)
                    color: header.colour
                    font.pointSize: 14
                    font.bold: true
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: countText.implicitWidth + 14
                    height: countText.implicitHeight + 4
                    radius: height / 2
                    color: Qt.rgba(header.colour.r, header.colour.g, header.colour.b, 0.15)
                    Text {
                        id: countText
                        anchors.centerIn: parent
                        // Bound to the counts: a job moving between sections changes both.
                        text: jobs.count >= 0 ? jobs.sectionCount(header.section) : 0
                        color: header.colour
                        font.pixelSize: 12
                        font.bold: true
                    }
                }
            }
        }
        delegate: DownloadCard {
            width: ListView.view.width
            jobs: screen.jobs
            focus: ListView.isCurrentItem
        }
    }
}
