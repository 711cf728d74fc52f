import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Playback
import Kelm.Player

// The full-window player: the video surface and its overlays. What plays lives in the
// controller's session, the window's modes in its windowModes, and everything else the screen
// does in PlayerController; this file lays them out and forwards input.
Item {
    id: root
    objectName: "playerScreen"
    // Given by the navigator: a list of content items and the index to start with.
    property var playlist
    property int startIndex: 0
    readonly property alias controller: controller
    readonly property PlaybackSession session: controller.session
    readonly property PlayerWindowModes modes: controller.windowModes
    readonly property alias tracks: tracks
    readonly property alias recordButton: recordButton

    focus: true

    PlayerController {
        id: controller
        playlist: root.playlist
        startIndex: root.startIndex
        surface: view
        window: root.Window.window
        onFocusRequested: root.forceActiveFocus()
    }
    PlayerTracks {
        id: tracks
        session: root.session
        onToast: (text) => controller.showPlayerToast(text)
    }
    PlayerRecordButton {
        id: recordButton
        session: root.session
        onToast: (text) => controller.showPlayerToast(text)
    }

    Keys.onPressed: (event) => {
        event.accepted = controller.onPlayerKey(event.key, event.modifiers, event.isAutoRepeat)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.video
    }

    // 1. The picture.
    StreamView {
        id: view
        objectName: "playerSurface"
        anchors.fill: parent
        httpUserAgent: root.session.httpUserAgent
        httpReferrer: root.session.httpReferrer
        url: root.session.url
        volume: root.session.volume
        fit: controller.panels.fit
    }

    // Presses of the other mouse buttons, the wheel and the gestures, over the whole screen,
    // whichever layer is on top.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton | Qt.MiddleButton | Qt.BackButton | Qt.ForwardButton
        onPressed: (mouse) => { mouse.accepted = controller.onPlayerPointerDown(mouse.buttons) }
        onWheel: (wheel) => controller.stepVolume(-wheel.angleDelta.y)
    }
    DragHandler {
        id: drag
        target: null
        property point last
        onActiveChanged: {
            if (active) {
                last = centroid.position
                controller.onDragStart()
            } else {
                controller.flingToItem(centroid.velocity.x)
            }
        }
        onCentroidChanged: {
            if (!active)
                return
            controller.dragVolume(centroid.position.x - last.x, centroid.position.y - last.y)
            last = centroid.position
        }
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: (eventPoint) => {
            if (tapCount % 2 === 0)
                root.modes.miniMode ? controller.onMiniSurfaceDoubleTap() : controller.onPlayerDoubleTap()
            else
                controller.onPlayerTap()
        }
    }

    // 2. The cover of a window-mode change.
    Rectangle {
        anchors.fill: parent
        visible: root.modes.transitionCover
        color: Theme.video
        BusyIndicator {
            anchors.centerIn: parent
            width: 32
            height: 32
            running: parent.visible
        }
    }

    // 3. Buffering.
    BusyIndicator {
        objectName: "bufferingSpinner"
        anchors.centerIn: parent
        running: root.session.buffering && !controller.overlaysHidden && !root.session.streamUnavailable
        visible: running
    }

    // 3b. A live stream that is down: said plainly over the last picture, while the session
    // keeps trying on its own.
    Rectangle {
        objectName: "streamUnavailablePanel"
        anchors.fill: parent
        visible: root.session.streamUnavailable && !root.modes.miniMode
        color: Theme.background
        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 80, 640)
            spacing: 24
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: Texts.tr("stream_unavailable")
                color: Theme.onSurface
                font.pixelSize: 22
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16
                PlayerButton {
                    objectName: "retryStreamButton"
                    label: Texts.tr("try_again")
                    onClicked: root.session.retryNow()
                }
                PlayerButton {
                    objectName: "leaveUnavailableButton"
                    label: Texts.tr("back")
                    onClicked: controller.exitPlayer()
                }
            }
        }
        BusyIndicator {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 48
            anchors.horizontalCenter: parent.horizontalCenter
            running: parent.visible
        }
    }

    // 4. The next-episode countdown.
    PlayerCountdown {
        anchors.fill: parent
        visible: controller.countdownActive && !controller.overlaysHidden
        controller: controller
    }

    // 5 and 6. The item list, opened from the left edge.
    PlayerItemList {
        anchors.fill: parent
        visible: !controller.countdownActive && !controller.overlaysHidden
        controller: controller
    }

    // 7. The controls.
    PlayerControls {
        id: controls
        objectName: "playerControls"
        anchors.fill: parent
        controller: controller
        tracks: root.tracks
        recordButton: root.recordButton
        onTracksRequested: tracksSheet.open()
        readonly property bool shown: controller.controlsVisible && !controller.overlaysHidden
                                      && !controller.countdownActive
        opacity: shown ? 1 : 0
        enabled: shown
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
    }

    // 8. The toast.
    Rectangle {
        objectName: "playerToast"
        visible: controller.toastVisible
        anchors.centerIn: parent
        width: toastLabel.implicitWidth + 40
        height: toastLabel.implicitHeight + 20
        radius: 8
        color: Qt.rgba(0, 0, 0, 0.7)
        Text {
            id: toastLabel
            anchors.centerIn: parent
            text: controller.toastText
            color: Theme.text
            font.pixelSize: 18
        }
    }

    // 9. The side panel.
    PlayerSidePanel {
        anchors.right: parent.right
        height: parent.height
        controller: controller
        onToast: (text) => controller.showPlayerToast(text)
        onVisibleChanged: if (!visible) root.forceActiveFocus()
    }

    // The audio and subtitle sheet.
    AudioSubtitleSheet {
        id: tracksSheet
        anchors.fill: parent
        tracks: root.tracks
        panels: controller.panels
        onVisibleChanged: if (!visible) root.forceActiveFocus()
    }

    // 11. The strip the window is moved by, outside full screen and mini mode.
    Item {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 32
        visible: !root.modes.fullScreen && !root.modes.miniMode && !controls.shown
        DragHandler {
            target: null
            onActiveChanged: if (active) root.Window.window.startSystemMove()
        }
    }
}
