import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui

// A square icon button of the settings tabs that a remote can focus and press.
Button {
    id: button
    property string iconName
    property color fillColor: Theme.accent
    property string tooltip

    implicitWidth: 58
    implicitHeight: 58
    focusPolicy: Qt.StrongFocus
    ToolTip.visible: tooltip !== "" && (hovered || activeFocus)
    ToolTip.text: tooltip
    ToolTip.delay: 400

    contentItem: Text {
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: Icons.family
        font.pixelSize: 24
        color: Theme.text
        text: Icons.named(button.iconName)
    }
    background: Rectangle {
        radius: 8
        color: !button.enabled ? Theme.disabled : button.down ? Qt.darker(button.fillColor, 1.25) : button.fillColor
        border.width: button.activeFocus ? 2 : 0
        border.color: Theme.focus
    }
}
