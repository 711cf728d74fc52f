import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui
import Kelm.Playback
import Kelm.Popout

// A multi-view slot's channel in a window of its own: the picture, and over it, while the
// pointer moves, the channel's name, close, previous and next, and full screen. The window has
// no keyboard controls.
Window {
    id: root
    required property PopoutController controller
    title: ""
    color: Theme.background
    width: 800
    height: 450

    // Until the window is shown: black, with a spinner.
    BusyIndicator {
        anchors.centerIn: parent
        running: !root.controller.ready
        visible: running
    }

    Item {
        id: content
        objectName: "popoutContent"
        anchors.fill: parent
        visible: root.controller.ready

        // A surface for each address: stepping to the same address keeps it playing.
        Repeater {
            model: root.controller.ready ? root.controller.surfaceUrls : []
            delegate: StreamView {
                objectName: "popoutSurface"
                width: content.width
                height: content.height
                url: modelData
                timeoutSeconds: 10
                volume: root.controller.volume
                audioDevice: root.controller.audioDevice
                detached: true
                fit: VideoFit.Contain
                onError: (message) => root.controller.logError(message)
                onFirstFrameShown: root.controller.notePlaying()
            }
        }

        // The pointer anywhere: every move shows the overlay, leaving the window hides it.
        HoverHandler {
            id: hover
            onPointChanged: root.controller.showOverlay()
            onHoveredChanged: {
                if (!hovered)
                    root.controller.hideOverlay()
            }
        }
        TapHandler {
            onTapped: root.controller.showOverlay()
        }

        // The drag strip along the top.
        Item {
            objectName: "dragStrip"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 40
            DragHandler {
                target: null
                onActiveChanged: {
                    if (active)
                        root.controller.startDrag()
                }
            }
        }

        Item {
            id: overlay
            objectName: "popoutOverlay"
            anchors.fill: parent
            opacity: root.controller.overlayVisible ? 1 : 0
            enabled: root.controller.overlayVisible
            Behavior on opacity { NumberAnimation { duration: 300 } }

            // The top and bottom edges of the picture darkened under the controls.
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: 80
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.75) }
                    GradientStop { position: 1; color: Theme.transparent }
                }
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 80
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.transparent }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.75) }
                }
            }

            // Along the top: the name, then close.
            Item {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.leftMargin: 16
                anchors.rightMargin: 8
                height: 48
                Label {
                    objectName: "popoutName"
                    anchors.left: parent.left
                    anchors.right: closeButton.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.controller.channelName
                    elide: Text.ElideRight
                    color: Theme.onSurface
                    font.pixelSize: 16
                    font.bold: true
                }
                CircleIconButton {
                    id: closeButton
                    objectName: "popoutClose"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    size: 36
                    activeFocusOnTab: false
                    // A dark disc keeps the icon readable over any picture.
                    Rectangle { z: -1; anchors.fill: parent; radius: width / 2; color: Qt.rgba(0, 0, 0, 0.45) }
                    iconName: "close"
                    color: Theme.onSurface
                    onTapped: root.controller.close()
                }
            }

            // Across the middle: previous, the area that drags and goes full screen, next.
            Item {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                height: parent.height - 2 * 56
                CircleIconButton {
                    id: previousButton
                    objectName: "popoutPrevious"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    size: 64
                    activeFocusOnTab: false
                    // A dark disc keeps the icon readable over any picture.
                    Rectangle { z: -1; anchors.fill: parent; radius: width / 2; color: Qt.rgba(0, 0, 0, 0.45) }
                    iconName: "chevron_left"
                    color: Theme.popoutAccent
                    onTapped: root.controller.previousChannel()
                }
                Item {
                    objectName: "popoutMiddle"
                    anchors.left: previousButton.right
                    anchors.right: nextButton.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    DragHandler {
                        target: null
                        onActiveChanged: {
                            if (active)
                                root.controller.startDrag()
                        }
                    }
                    TapHandler {
                        onDoubleTapped: root.controller.toggleFullScreen()
                        onTapped: root.controller.showOverlay()
                    }
                }
                CircleIconButton {
                    id: nextButton
                    objectName: "popoutNext"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    size: 64
                    activeFocusOnTab: false
                    // A dark disc keeps the icon readable over any picture.
                    Rectangle { z: -1; anchors.fill: parent; radius: width / 2; color: Qt.rgba(0, 0, 0, 0.45) }
                    iconName: "chevron_right"
                    color: Theme.popoutAccent
                    onTapped: root.controller.nextChannel()
                }
            }

            // Bottom right: full screen.
            CircleIconButton {
                objectName: "popoutFullScreen"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 10
                size: 40
                activeFocusOnTab: false
                Rectangle { z: -1; anchors.fill: parent; radius: width / 2; color: Qt.rgba(0, 0, 0, 0.45) }
                iconName: root.controller.fullScreen ? "fullscreen_exit" : "fullscreen"
                color: Theme.onSurface
                onTapped: root.controller.toggleFullScreen()
            }
        }
    }
}
