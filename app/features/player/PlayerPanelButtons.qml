import QtQuick
import Kelm.Core
import Kelm.Player

// The control row's buttons for what lies around the picture: the audio and subtitle sheet
// (once the surface reported tracks), the side panel and the record button.
Row {
    id: root
    required property PlayerController controller
    required property PlayerTracks tracks
    required property PlayerRecordButton recordButton
    readonly property alias tracksRowButton: tracksButton
    readonly property alias sidePanelRowButton: sidePanelButton
    readonly property alias recordRowButton: recordButtonItem
    signal tracksRequested()
    spacing: 12

    PlayerButton {
        id: tracksButton
        objectName: "tracksButton"
        row: root.controller.controlRow
        visible: root.tracks.offered
        glyph: 0xE01C
        tooltip: Texts.tr("audio_subs")
        onClicked: {
            root.controller.showControls()
            root.tracksRequested()
        }
    }
    PlayerButton {
        id: sidePanelButton
        objectName: "sidePanelButton"
        row: root.controller.controlRow
        glyph: root.controller.vodLayout ? 0xE05F : 0xE639
        tooltip: Texts.tr(root.controller.vodLayout ? "episodes_list" : "program_tv")
        tint: root.controller.panels.sidePanelOpen ? Theme.accent : Theme.onSurface
        onClicked: root.controller.panels.toggleSidePanel()
    }
    PlayerButton {
        id: recordButtonItem
        objectName: "recordButton"
        row: root.controller.controlRow
        glyph: 0xE061
        tint: root.controller.session.recording ? Theme.negative : Theme.onSurface
        onClicked: root.recordButton.press()
    }
}
