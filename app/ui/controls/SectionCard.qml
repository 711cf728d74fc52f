import QtQuick
import Kelm.Core
import QtQuick.Layouts

// A full-width padded card with rounded corners and a thin border. Children stack in a column.
Rectangle {
    id: root
    default property alias content: body.data
    property color backgroundColor: Theme.card
    property color borderColor: Qt.rgba(1, 1, 1, 0.08)
    property real padding: 16
    property real spacing: 8

    width: parent ? parent.width : implicitWidth
    Layout.fillWidth: true
    implicitHeight: body.implicitHeight + 2 * padding
    radius: 12
    color: backgroundColor
    border.width: 1
    border.color: borderColor

    Column {
        id: body
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        spacing: root.spacing
    }
}
