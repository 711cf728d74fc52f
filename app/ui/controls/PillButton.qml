import QtQuick
import Kelm.Core
import Kelm.Ui

// A rounded button with an optional icon: filled, or outlined in its colour.
Rectangle {
    id: button
    property string iconName: ""
    property string label: ""
    property color tint: Theme.selection
    property color textColor: Theme.text
    property bool outlined: false
    property real fontSize: 14
    property bool enabledState: true
    signal activated()

    implicitWidth: content.implicitWidth + 36
    implicitHeight: 44
    radius: height / 2
    opacity: enabledState ? 1.0 : 0.45
    color: outlined ? (area.containsMouse && enabledState ? Qt.rgba(tint.r, tint.g, tint.b, 0.12) : Theme.transparent)
                    : (area.containsMouse && enabledState ? Qt.lighter(tint, 1.12) : tint)
    border.width: outlined || activeFocus ? (activeFocus ? 2 : 1) : 0
    border.color: activeFocus ? Theme.focus : tint
    activeFocusOnTab: enabledState

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.iconName.length > 0
            font.family: Icons.family
            font.pixelSize: button.fontSize + 4
            color: button.outlined ? button.tint : button.textColor
            text: Icons.named(button.iconName)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: button.fontSize
            font.bold: true
            color: button.outlined ? button.tint : button.textColor
            text: button.label
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabledState
        cursorShape: Qt.PointingHandCursor
        onClicked: button.activated()
    }
    // Select (the bound key) on release; the arrows, and every key while disabled, go on to the
    // enclosing items.
    RemoteKeys.onActivated: button.activated()
    RemoteKeys.movesFocus: false
    RemoteKeys.enabled: enabledState
}
