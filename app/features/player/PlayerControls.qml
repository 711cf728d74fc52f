import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Playback
import Kelm.Player

// The control overlay: the top bar with the item's name and the programme on air, the end
// notice, the seek bar and the row of buttons, on a gradient that is clear in the middle.
Item {
    id: root
    required property PlayerController controller
    readonly property PlayerController c: controller
    readonly property PlaybackSession session: controller.session
    readonly property PlayerWindowModes modes: controller.windowModes
    required property PlayerTracks tracks
    required property PlayerRecordButton recordButton
    signal tracksRequested()

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.8) }
            GradientStop { position: 0.3; color: Theme.transparent }
            GradientStop { position: 0.6; color: Theme.transparent }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.9) }
        }
    }

    // Top bar.
    Row {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 24
        anchors.topMargin: 36
        spacing: 16
        PlayerButton {
            objectName: "backButton"
            glyph: 0xE5C4
            onClicked: root.c.exitPlayer()
        }
        Column {
            width: parent.width - 80
            spacing: 4
            Text {
                objectName: "itemName"
                width: parent.width
                text: root.session.itemName
                color: Theme.text
                font.pixelSize: 24
                font.bold: true
                elide: Text.ElideRight
            }
            Text {
                objectName: "nowPlaying"
                visible: !root.c.vodLayout
                width: parent.width
                text: root.c.nowPlayingText
                color: root.c.hasProgramme ? Theme.text : Theme.textDim
                font.pixelSize: 16
                elide: Text.ElideRight
            }
            ProgressBar {
                visible: !root.c.vodLayout && root.c.hasProgramme
                width: Math.min(parent.width, 360)
                height: 3
                value: root.c.nowPlayingProgress
            }
        }
    }

    // End notice.
    Column {
        objectName: "endNotice"
        visible: root.c.ended
        anchors.centerIn: parent
        spacing: 8
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            font.family: Theme.iconFontFamily
            font.pixelSize: 72
            color: Theme.text
            text: String.fromCodePoint(0xE86C)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Fin de lecture"
            color: Theme.text
            font.pixelSize: 26
            font.bold: true
        }
    }

    Column {
        id: lower
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        spacing: 12

        // Seek bar.
        Row {
            objectName: "seekBar"
            visible: root.c.vodLayout && root.session.durationSeconds >= 1
            width: parent.width
            spacing: 12
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: MediaTime.format(root.session.positionSeconds)
                color: Theme.text
                font.pixelSize: 14
            }
            Slider {
                id: slider
                width: parent.width - 140
                from: 0
                to: Math.max(1, root.session.durationSeconds)
                value: Math.min(Math.max(root.session.positionSeconds, 0), root.session.durationSeconds)
                focusPolicy: Qt.NoFocus
                onPressedChanged: pressed ? root.session.beginSeekDrag() : root.c.seekDragEnd(value)
                onMoved: root.session.moveSeekDrag(value)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: MediaTime.format(root.session.durationSeconds)
                color: Theme.text
                font.pixelSize: 14
            }
        }

        // Buttons. The remote reaches the ones shown, left to right, and the strip scrolls to the
        // one it is on.
        readonly property var rowButtons: [minus5Button, previousButton, rewindButton, playPauseButton, forwardButton,
                                           nextButton, plus5Button, catchupButton, sosButton,
                                           panelButtons.tracksRowButton, panelButtons.sidePanelRowButton,
                                           panelButtons.recordRowButton, guideButton, decoderButton, formatButton,
                                           miniButton, fullScreenButton]
        Binding {
            target: root.c.controlRow
            property: "buttons"
            value: lower.rowButtons.filter(b => b.visible).map(b => b.objectName)
        }
        Connections {
            target: root.c.controlRow
            function onFocusedChanged() {
                const shown = lower.rowButtons.find(b => b.objectName === root.c.controlRow.focused)
                if (!shown || !buttonStrip.interactive)
                    return
                const middle = shown.mapToItem(buttons, shown.width / 2, 0).x
                buttonStrip.contentX = Math.max(0, Math.min(buttonStrip.contentWidth - buttonStrip.width,
                                                            middle - buttonStrip.width / 2))
            }
        }
        Flickable {
            id: buttonStrip
            width: parent.width
            height: buttons.height
            contentWidth: buttons.width
            clip: true
            flickableDirection: Flickable.HorizontalFlick
            interactive: contentWidth > width
            Row {
                id: buttons
                objectName: "buttonRow"
                x: Math.max(0, (parent.parent.width - width) / 2)
                spacing: 12
                PlayerButton {
                    id: minus5Button; objectName: "minus5Button"; row: root.c.controlRow; visible: root.c.vodLayout
                    glyph: 0xE05B; tooltip: "-5 min"
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: root.c.queueSeek(-300)
                }
                PlayerButton {
                    id: previousButton; objectName: "previousButton"; row: root.c.controlRow; glyph: 0xE045; enabled: root.session.hasPrevious
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: root.c.playPreviousItem()
                }
                PlayerButton {
                    id: rewindButton; objectName: "rewindButton"; row: root.c.controlRow; glyph: 0xE020; repeatsWhenHeld: true
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: if (!wasHeld) root.c.queueSeek(-10)
                    onHeld: root.c.startSeekRepeat(-10)
                    onReleasedAfterHold: root.c.stopSeekRepeat()
                }
                PlayerButton {
                    id: playPauseButton; objectName: "playPauseButton"; row: root.c.controlRow; size: 60
                    glyph: root.c.ended ? 0xE042 : 0xE034
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: root.c.onPlayPauseButton()
                }
                PlayerButton {
                    id: forwardButton; objectName: "forwardButton"; row: root.c.controlRow; glyph: 0xE01F; repeatsWhenHeld: true
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: if (!wasHeld) root.c.queueSeek(30)
                    onHeld: root.c.startSeekRepeat(30)
                    onReleasedAfterHold: root.c.stopSeekRepeat()
                }
                PlayerButton {
                    id: nextButton; objectName: "nextButton"; row: root.c.controlRow; glyph: 0xE044; enabled: root.session.hasNext
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: root.c.playNextItem()
                }
                PlayerButton {
                    id: plus5Button; objectName: "plus5Button"; row: root.c.controlRow; visible: root.c.vodLayout
                    glyph: 0xE058; tooltip: "+5 min"
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: root.c.queueSeek(300)
                }
                PlayerButton {
                    id: catchupButton; objectName: "catchupButton"; row: root.c.controlRow; visible: root.c.catchupOffered
                    glyph: 0xE889; tooltip: Texts.tr("replay")
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: root.c.openCatchupScreen()
                }
                PlayerButton {
                    id: sosButton; objectName: "sosButton"; row: root.c.controlRow; glyph: 0xE8D4; tooltip: Texts.tr("sos")
                    tint: Theme.caution
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: root.c.onSosButton()
                }
                PlayerPanelButtons {
                    id: panelButtons
                    anchors.verticalCenter: parent.verticalCenter
                    controller: root.c
                    tracks: root.tracks
                    recordButton: root.recordButton
                    onTracksRequested: root.tracksRequested()
                }
                PlayerButton {
                    id: guideButton; objectName: "guideButton"; row: root.c.controlRow; glyph: 0xE3EC; tooltip: Texts.tr("programmes")
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: root.c.openGuidePicker()
                }
                PlayerButton {
                    id: decoderButton; objectName: "decoderButton"; row: root.c.controlRow; label: root.session.decoderLabel
                    tint: root.session.decoderLabel === "HW" ? Theme.positive : Theme.caution
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: root.session.toggleHardwareDecoding()
                }
                PlayerButton {
                    id: formatButton; objectName: "formatButton"; row: root.c.controlRow; glyph: 0xE85B; tooltip: Texts.tr("format_original")
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: root.c.showPlayerToast(root.c.panels.cycleAspectFormat())
                }
                PlayerButton {
                    id: miniButton; objectName: "miniButton"; row: root.c.controlRow; tooltip: "PiP"
                    glyph: root.modes.miniMode ? 0xE8FA : 0xE911
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: root.modes.toggleMiniPlayer()
                }
                PlayerButton {
                    id: fullScreenButton; objectName: "fullScreenButton"; row: root.c.controlRow
                    glyph: root.modes.fullScreen ? 0xE5D1 : 0xE5D0
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: root.modes.toggleFullscreen()
                }
            }
        }
    }
}
