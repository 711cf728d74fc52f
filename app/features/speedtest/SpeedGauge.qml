import QtQuick
import Kelm.Core
import QtQuick.Shapes

// A progress ring with a thick stroke on a faint track, and whatever is placed inside it.
Item {
    id: gauge
    property real value: 0 // 0 to 1
    property color colour: Theme.selection
    property real stroke: 14
    default property alias content: inner.data

    implicitWidth: 250
    implicitHeight: 250

    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            fillColor: Theme.transparent
            strokeColor: Qt.rgba(1, 1, 1, 0.1)
            strokeWidth: gauge.stroke
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: gauge.width / 2
                centerY: gauge.height / 2
                radiusX: (gauge.width - gauge.stroke) / 2
                radiusY: (gauge.height - gauge.stroke) / 2
                startAngle: 0
                sweepAngle: 360
            }
        }
        ShapePath {
            objectName: "arc"
            fillColor: Theme.transparent
            strokeColor: gauge.colour
            strokeWidth: gauge.stroke
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: gauge.width / 2
                centerY: gauge.height / 2
                radiusX: (gauge.width - gauge.stroke) / 2
                radiusY: (gauge.height - gauge.stroke) / 2
                startAngle: -90
                sweepAngle: 360 * Math.max(0, Math.min(1, gauge.value))
            }
        }
    }

    Item {
        id: inner
        anchors.fill: parent
    }
}
