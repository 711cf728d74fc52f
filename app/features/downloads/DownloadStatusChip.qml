import QtQuick
import Kelm.Core

// The pill that names a download's status in its colour.
Rectangle {
    id: chip
    // The DownloadStatus index: queued, downloading, completed, failed, cancelled.
    property int status: 0
    readonly property var textKeys: ["dl_status_queued", "dl_status_dl", "dl_status_done", "dl_status_failed",
                                     "dl_status_cancel"]
    readonly property color colour: [Theme.textSecondary, Theme.info, Theme.success, Theme.negative, Theme.caution][status]

    implicitWidth: label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 6
    radius: height / 2
    color: Qt.rgba(colour.r, colour.g, colour.b, 0.15)
    border.width: 1
    border.color: Qt.rgba(colour.r, colour.g, colour.b, 0.4)

    Text {
        id: label
        objectName: "statusText"
        anchors.centerIn: parent
        text: Texts.tr(chip.textKeys[chip.status])
        color: chip.colour
        font.pointSize: 10
        font.weight: Font.DemiBold
    }
}
