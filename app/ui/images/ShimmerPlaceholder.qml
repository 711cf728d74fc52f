import QtQuick
import Kelm.Core

// The loading look of a network image: a dark box under a lighter band that sweeps across
// it from left to right once every 1.5 s.
Rectangle {
    id: root
    color: Theme.surface
    clip: true

    Rectangle {
        id: band
        width: Math.max(root.width * 0.6, 24)
        height: root.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0) }
            GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.09) }
            GradientStop { position: 1.0; color: Qt.rgba(1, 1, 1, 0) }
        }
        NumberAnimation on x {
            from: -band.width
            to: root.width
            duration: 1500
            loops: Animation.Infinite
            running: root.visible
        }
    }
}
