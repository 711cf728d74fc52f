import QtQuick
import Kelm.Core

// A box that could not be opened at start-up, named with the reason, for as long as the app
// runs: what depends on it cannot work, and the user must not take an empty list for lost data.
Rectangle {
    objectName: "startupNotice"
    visible: StartupStatus.failedBox !== ""
    height: visible ? noticeText.implicitHeight + 20 : 0
    color: Theme.negativeBanner

    Text {
        id: noticeText
        objectName: "startupNoticeText"
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        text: Texts.tr("box_open_failed", [StartupStatus.failedBox, StartupStatus.failureReason])
        color: Theme.text
        font.pixelSize: 14
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.Wrap
    }
}
