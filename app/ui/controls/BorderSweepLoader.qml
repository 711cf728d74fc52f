import QtQuick
import Kelm.Core
import Kelm.Ui

// A square progress animation: a quarter of the outline chasing round, once every 1.5 s.
Item {
    id: root
    property real size: 60
    property color color: Theme.selection
    readonly property real progress: painter.progress

    implicitWidth: size
    implicitHeight: size

    BorderSweepPainter {
        id: painter
        objectName: "painter"
        anchors.centerIn: parent
        // Room for the outer half of the stroke (a fifteenth of the side), as a plain
        // canvas would draw it unclipped.
        side: root.size
        width: root.size + root.size / 15
        height: width
        color: root.color
        NumberAnimation on progress {
            from: 0
            to: 1
            duration: 1500
            loops: Animation.Infinite
            running: root.visible
        }
    }
}
