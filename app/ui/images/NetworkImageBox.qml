import QtQuick
import Kelm.Core
import Kelm.Ui

// A network image with a loading shimmer and an icon fallback. It never reports an error:
// an empty address or a failed download shows the fallback box.
Item {
    id: root
    property string source
    property int fit: NetworkImage.Cover
    // Toolkit code point of the fallback icon; 0 gives the image icon.
    property int fallbackIcon: 0
    property int cacheWidth: 300
    property real radius: 0
    property bool squareBottom: false
    property color fallbackColor: Theme.surface

    readonly property int status: image.status
    readonly property bool showsFallback: image.showsFallback
    readonly property bool showsPlaceholder: placeholder.visible

    NetworkImage {
        id: image
        objectName: "networkImage"
        anchors.fill: parent
        source: root.source
        cacheWidth: root.cacheWidth
        fit: root.fit
        radius: root.radius
        squareBottom: root.squareBottom
        opacity: status === NetworkImage.Ready ? 1 : 0
        Behavior on opacity {
            enabled: image.arrivedLate
            NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 1, 1, 1, 1] }
        }
    }

    ShimmerPlaceholder {
        id: placeholder
        objectName: "placeholder"
        anchors.fill: parent
        radius: root.radius
        opacity: image.status === NetworkImage.Loading ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation { duration: 100; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
        }
    }

    Rectangle {
        id: fallback
        objectName: "fallback"
        anchors.fill: parent
        visible: image.showsFallback
        color: root.fallbackColor
        radius: root.radius
        Text {
            objectName: "fallbackIcon"
            anchors.centerIn: parent
            font.family: Icons.family
            font.pixelSize: Math.max(16, Math.min(48, Math.min(root.width, root.height) * 0.35))
            color: Qt.rgba(1, 1, 1, 0.38)
            text: Icons.glyph(root.fallbackIcon > 0 ? root.fallbackIcon : 0xE110)
        }
    }
}
