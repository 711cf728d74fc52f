import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui
import Kelm.Catalogue
import Kelm.Details

// One episode row: its tint and title colour follow the first mark that holds (selected,
// watched, in progress); a check box in multi-select, else a mark of its state and a download
// button at the end (the list hands the button the keys on Right).
Rectangle {
    id: row
    required property int index
    required property string episodeId
    required property string title
    required property bool watched
    required property bool inProgress
    required property bool selected
    required property int rowState
    property bool multiSelect: false
    property bool current: false
    readonly property alias downloadButton: download
    signal tapped()
    signal held()
    signal downloadRequested()
    // Left on the download button: the keys go back to the rows.
    signal leftDownload()

    readonly property color stateColor: rowState === SeriesEpisodeModel.Selected ? Theme.info
                                       : rowState === SeriesEpisodeModel.Watched ? Theme.positive
                                       : rowState === SeriesEpisodeModel.InProgress ? Theme.caution
                                       : Theme.onSurface
    objectName: "episodeRow_" + episodeId
    // The list hands its current row the keys.
    RemoteKeys.onActivated: tapped()
    RemoteKeys.onLongPressed: held()
    RemoteKeys.movesFocus: false
    height: 56
    radius: 8
    color: Qt.rgba(stateColor.r, stateColor.g, stateColor.b, rowState === SeriesEpisodeModel.Plain ? 0.05 : 0.18)
    border.width: current ? 2 : 0
    border.color: Theme.onSurface

    Text {
        id: lead
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        font.family: Icons.family
        font.pixelSize: 24
        color: row.rowState === SeriesEpisodeModel.Plain ? Theme.textMuted : row.stateColor
        text: Icons.named("play_circle_filled")
    }
    Text {
        objectName: "episodeTitle"
        anchors.left: lead.right
        anchors.leftMargin: 14
        anchors.right: trail.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: row.title
        color: row.rowState === SeriesEpisodeModel.Selected || row.rowState === SeriesEpisodeModel.Plain
               ? Theme.onSurface : row.stateColor
        font.pixelSize: 16
        font.bold: true
        elide: Text.ElideRight
    }
    Text {
        id: trail
        objectName: "episodeMark"
        anchors.right: download.visible ? download.left : parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        font.family: Icons.family
        font.pixelSize: 24
        color: row.multiSelect ? (row.selected ? Theme.selection : Theme.textMuted) : row.stateColor
        text: Icons.named(row.multiSelect ? (row.selected ? "check_circle" : "check")
                          : row.watched ? "check_circle" : row.inProgress ? "timer" : "play_arrow")
    }
    MouseArea {
        anchors.fill: parent
        onClicked: row.tapped()
        onPressAndHold: row.held()
    }
    // Above the row's own mouse area, so that a click on it only downloads.
    CircleIconButton {
        id: download
        objectName: "episodeDownload"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        visible: !row.multiSelect
        iconName: "download"
        color: Theme.selection
        tooltip: Texts.tr("download_action")
        onTapped: row.downloadRequested()
        // The list is a focus scope: it would hand the keys back to this button.
        Keys.onLeftPressed: {
            download.focus = false
            row.leftDownload()
        }
    }
}
