import QtQuick
import Kelm.Core
import Kelm.Ui

// A cell of the guide's channel column: the logo (a TV icon when it fails), the name under it.
Item {
    id: cell
    property string name
    property string logo
    property bool focused: false
    property real backgroundOpacity: 1

    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: 1
        color: cell.focused ? Theme.cardRaised : Theme.card
        opacity: cell.backgroundOpacity
    }
    Rectangle {
        visible: cell.focused
        width: 3
        height: parent.height - 1
        color: Theme.favourite
    }
    Column {
        anchors.centerIn: parent
        width: parent.width - 8
        spacing: 2
        NetworkImageBox {
            visible: cell.logo.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 30
            source: cell.logo
            fit: NetworkImage.Contain
            fallbackIcon: 0xE687
            fallbackColor: Theme.transparent
            cacheWidth: 96
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            color: Theme.textSoft
            font.pixelSize: 11
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            text: cell.name
        }
    }
}
