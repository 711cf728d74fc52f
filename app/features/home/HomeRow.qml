import QtQuick
import QtQuick.Layouts
import Kelm.Core

// One titled horizontal row of the home view: a small bar in the row's colour and the bold
// title over a 200 px list built lazily. An empty row takes no room at all. The mouse wheel
// over the row moves it sideways at once.
ColumnLayout {
    id: row
    property string title
    property color colour: Theme.accent
    property alias model: list.model
    property alias delegate: list.delegate
    property alias view: list
    property real itemSpacing: 14
    signal activated(int index)
    signal held(int index)

    visible: list.count > 0
    spacing: 10
    Layout.fillWidth: true

    RowLayout {
        spacing: 8
        Layout.leftMargin: 20
        Rectangle {
            Layout.preferredWidth: 4
            Layout.preferredHeight: 20
            radius: 2
            color: row.colour
        }
        Text {
            objectName: "rowTitle"
            text: row.title
            color: Theme.text
            font.pixelSize: 18
            font.bold: true
        }
    }

    ListView {
        id: list
        objectName: "homeRowList"
        Layout.fillWidth: true
        Layout.preferredHeight: 200
        orientation: ListView.Horizontal
        spacing: row.itemSpacing
        leftMargin: 20
        rightMargin: 20
        clip: false
        activeFocusOnTab: true
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        highlightFollowsCurrentItem: false
        cacheBuffer: 400
        onCountChanged: if (currentIndex < 0 && count > 0) currentIndex = 0

        RemoteKeys.onActivated: if (currentIndex >= 0) row.activated(currentIndex)
        RemoteKeys.onLongPressed: if (currentIndex >= 0) row.held(currentIndex)

        WheelHandler {
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            orientation: Qt.Vertical
            onWheel: (event) => {
                const delta = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y
                const max = Math.max(0, list.contentWidth + list.leftMargin + list.rightMargin - list.width)
                const next = list.contentX - list.originX + list.leftMargin - delta
                list.contentX = Math.max(0, Math.min(max, next)) + list.originX - list.leftMargin
            }
        }
    }
}
