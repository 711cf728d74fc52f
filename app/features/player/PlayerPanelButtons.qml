import QtQuick
import Kelm.Core
import Kelm.Player

// The control row's buttons for what lies around the picture: the audio and subtitle sheet
// (once the surface reported tracks), the side panel and the record button. Unlike the
// row's other buttons, Tab reaches them while the controls show: left and right then move
// between them, select presses one, back gives the keys back to the player.
Row {
    id: root
    required property PlayerController controller
    required property PlayerTracks tracks
    required property PlayerRecordButton recordButton
    signal tracksRequested()
    spacing: 12

    RemoteKeys.onAction: (event) => {
        if (root.controller.panels.closesPanel(event.action)) {
            root.controller.focusRequested()
            event.accepted = true
        }
    }

    PlayerButton {
        objectName: "tracksButton"
        visible: root.tracks.offered
        glyph: 0xE01C
        tooltip: Texts.tr("audio_subs")
        focusPolicy: Qt.TabFocus
        RemoteKeys.onActivated: clicked()
        RemoteKeys.movesFocus: false
        onClicked: {
            root.controller.showControls()
            root.tracksRequested()
        }
    }
    PlayerButton {
        objectName: "sidePanelButton"
        glyph: root.controller.vodLayout ? 0xE05F : 0xE639
        tooltip: Texts.tr(root.controller.vodLayout ? "episodes_list" : "program_tv")
        tint: root.controller.panels.sidePanelOpen ? Theme.accent : Theme.onSurface
        focusPolicy: Qt.TabFocus
        RemoteKeys.onActivated: clicked()
        RemoteKeys.movesFocus: false
        onClicked: root.controller.panels.toggleSidePanel()
    }
    PlayerButton {
        objectName: "recordButton"
        glyph: 0xE061
        tint: root.controller.session.recording ? Theme.negative : Theme.onSurface
        focusPolicy: Qt.TabFocus
        RemoteKeys.onActivated: clicked()
        RemoteKeys.movesFocus: false
        onClicked: root.recordButton.press()
    }
}
