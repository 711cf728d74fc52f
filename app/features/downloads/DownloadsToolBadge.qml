import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Recording

// The downloads entry's activity in the sidebar's tools: the number of queued and running
// jobs on a green badge, with a spinning ring; nothing while none is.
Row {
    id: badge
    objectName: "downloadsActivity"
    readonly property int activeCount: jobs.activeCount
    spacing: 8
    visible: activeCount > 0

    DownloadJobModel {
        id: jobs
    }

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(18, countText.implicitWidth + 8)
        height: 18
        radius: 9
        color: Theme.success
        Text {
            id: countText
            objectName: "downloadsActivityCount"
            anchors.centerIn: parent
            text: badge.activeCount
            color: Theme.onSurface
            font.pixelSize: 11
            font.bold: true
        }
    }
    BusyIndicator {
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        running: badge.visible
    }
}
