import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui
import Kelm.Recording

// One job of the download queue: its picture, name, status, size and container, its error,
// the buttons its status offers, and its progress. Shown, it takes the keys on its first
// button; left and right move between its buttons.
FocusScope {
    id: card
    required property int index
    required property string jobId
    required property string name
    required property string logo
    required property int status
    required property real progress
    required property string sizeText
    required property string format
    required property string error
    required property bool active
    required property bool canPlay
    required property DownloadJobModel jobs

    readonly property bool downloading: status === 1
    readonly property bool completed: status === 2
    objectName: "downloadCard_" + index
    height: frame.height + 10

    Rectangle {
        id: frame
        width: parent.width
        height: Math.max(thumbnail.height, middle.implicitHeight) + 24 + (bar.visible ? 14 : 0)
        radius: 12
        color: Theme.card
        border.width: card.activeFocus ? 2 : 1
        border.color: card.activeFocus ? Theme.onSurface
                                       : card.active ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.3)
                                                     : Qt.rgba(1, 1, 1, 0.05)

        NetworkImageBox {
            id: thumbnail
            x: 12
            y: 12
            width: 56
            height: 56
            radius: 8
            source: card.logo
            fallbackIcon: 0xE40D
            fallbackColor: Theme.imageWell
        }

        Column {
            id: middle
            anchors.left: thumbnail.right
            anchors.leftMargin: 12
            anchors.right: buttons.left
            anchors.rightMargin: 12
            y: 12
            spacing: 6
            Text {
                objectName: "jobName"
                width: parent.width
                text: card.name
                color: Theme.onSurface
                font.pointSize: 14
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Row {
                spacing: 10
                DownloadStatusChip {
                    objectName: "statusChip"
                    anchors.verticalCenter: parent.verticalCenter
                    status: card.status
                }
                Text {
                    objectName: "sizeText"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: card.sizeText.length > 0
                    text: card.sizeText
                    color: Theme.textDim
                    font.pointSize: 11
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.format
                    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.6)
                    font.pointSize: 10
                    font.bold: true
                }
            }
            Text {
                objectName: "errorText"
                width: parent.width
                visible: card.error.length > 0
                text: card.error
                color: Theme.negative
                font.pointSize: 10
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 12
            y: 12 + (56 - height) / 2
            spacing: 8
            CircleIconButton {
                objectName: "playButton"
                visible: card.canPlay
                focus: visible
                iconName: "play_arrow"
                color: Theme.success
                tooltip: Texts.tr("dl_btn_play")
                onTapped: card.jobs.playDownloadedFile(card.jobId)
            }
            CircleIconButton {
                objectName: "stopButton"
                visible: card.active
                focus: visible
                iconName: "close"
                color: Theme.caution
                tooltip: Texts.tr("dl_btn_stop")
                onTapped: card.jobs.stopDownload(card.jobId)
            }
            CircleIconButton {
                objectName: "deleteButton"
                visible: !card.active
                focus: visible && !card.canPlay
                iconName: "delete"
                color: Theme.negative
                tooltip: Texts.tr("dl_btn_delete")
                onTapped: card.jobs.deleteDownload(card.jobId)
            }
        }

        // Downloading: its progress; queued: moving; completed: full and green; else none.
        ProgressBar {
            id: bar
            objectName: "progressBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 12
            height: 4
            visible: card.status <= 2
            from: 0
            to: 1
            value: card.completed ? 1 : card.progress
            indeterminate: card.status === 0
            readonly property color fill: card.completed ? Theme.success
                                                         : card.downloading ? Theme.accent : Qt.rgba(1, 1, 1, 0.5)
            background: Rectangle {
                implicitHeight: 4
                radius: 2
                color: Qt.rgba(1, 1, 1, 0.08)
            }
            contentItem: Item {
                implicitHeight: 4
                clip: true
                Rectangle {
                    objectName: "progressFill"
                    visible: !bar.indeterminate
                    width: bar.visualPosition * parent.width
                    height: parent.height
                    radius: 2
                    color: bar.fill
                }
                // The queued job's moving bar.
                Rectangle {
                    id: runner
                    visible: bar.indeterminate
                    width: parent.width * 0.3
                    height: parent.height
                    radius: 2
                    color: bar.fill
                    NumberAnimation on x {
                        running: bar.indeterminate && bar.visible
                        from: -runner.width
                        to: bar.width
                        duration: 1400
                        loops: Animation.Infinite
                    }
                }
            }
        }
    }
}
