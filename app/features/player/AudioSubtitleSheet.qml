import QtQuick
import Kelm.Core
import Kelm.Ui
import Kelm.Player

// The audio and subtitle choice, a sheet over the bottom of the player. Open, it holds the
// keys: up and down move through both lists, select chooses, back closes it.
FocusScope {
    id: sheet
    objectName: "tracksSheet"
    required property PlayerTracks tracks
    required property PlayerPanels panels
    readonly property bool opened: visible

    visible: false
    function open() {
        visible = true
        audioList.currentIndex = 0
        audioList.forceActiveFocus()
    }
    function close() {
        visible = false
    }

    RemoteKeys.onAction: (event) => {
        if (sheet.panels.closesPanel(event.action)) {
            sheet.close()
            event.accepted = true
        }
    }
    Keys.onPressed: (event) => event.accepted = true

    // A click beside the sheet closes it.
    MouseArea {
        anchors.fill: parent
        onClicked: sheet.close()
        onWheel: (wheel) => wheel.accepted = true
    }

    Rectangle {
        objectName: "tracksSheetBody"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 350
        color: Qt.rgba(0, 0, 0, 0.92)
        MouseArea { anchors.fill: parent }

        Column {
            id: content
            x: 24
            y: 16
            width: parent.width - 48
            height: parent.height - 32
            spacing: 8
            Text {
                text: Texts.tr("audio_subs")
                color: Theme.onSurface
                font.pixelSize: 18
                font.bold: true
            }
            Rectangle { width: parent.width; height: 1; color: Theme.hairline }
            ListView {
                id: audioList
                objectName: "audioTracks"
                width: parent.width
                height: content.height - 40 - (subtitles.visible ? subtitles.height + 8 : 0)
                clip: true
                model: sheet.tracks.audioRows
                keyNavigationEnabled: false
                RemoteKeys.down: subtitleList.count > 0 ? subtitleList : null
                RemoteKeys.onActivated: sheet.chooseAudio(currentIndex)
                delegate: TrackRow {
                    required property int index
                    required property var modelData
                    objectName: "audioTrack_" + index
                    width: ListView.view.width
                    glyph: "audiotrack"
                    text: modelData.text
                    selected: ListView.isCurrentItem && audioList.activeFocus
                    onClicked: sheet.chooseAudio(index)
                }
            }
            Column {
                id: subtitles
                visible: subtitleList.count > 0
                width: parent.width
                height: Math.min(150, 36 + subtitleList.contentHeight)
                spacing: 8
                Text {
                    text: "Sous-titres"
                    color: Theme.onSurface
                    font.pixelSize: 18
                    font.bold: true
                }
                Rectangle { width: parent.width; height: 1; color: Theme.hairline }
                ListView {
                    id: subtitleList
                    objectName: "subtitleTracks"
                    width: parent.width
                    height: parent.height - 36
                    clip: true
                    model: sheet.tracks.subtitleRows
                    keyNavigationEnabled: false
                    RemoteKeys.up: audioList
                    RemoteKeys.onActivated: sheet.chooseSubtitle(currentIndex)
                    delegate: TrackRow {
                        required property int index
                        required property var modelData
                        objectName: "subtitleTrack_" + index
                        width: ListView.view.width
                        glyph: modelData.off ? "subtitles_off" : "subtitles"
                        dimmed: modelData.off
                        text: modelData.text
                        selected: ListView.isCurrentItem && subtitleList.activeFocus
                        onClicked: sheet.chooseSubtitle(index)
                    }
                }
            }
        }
    }

    function chooseAudio(row) {
        const rows = tracks.audioRows
        if (row < 0 || row >= rows.length)
            return
        close()
        tracks.selectAudio(rows[row].id)
    }
    function chooseSubtitle(row) {
        const rows = tracks.subtitleRows
        if (row < 0 || row >= rows.length)
            return
        close()
        tracks.selectSubtitle(rows[row].id)
    }
}
