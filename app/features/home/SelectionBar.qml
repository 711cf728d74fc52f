import QtQuick
import QtQuick.Layouts
import Kelm.Core
import Kelm.Ui
import Kelm.Home

// The floating bar of selection mode: close and the count at the left, "Favoris" and
// "Masquer" at the right. A focus scope: the keys come back to the button they left.
FocusScope {
    id: bar
    objectName: "selectionBar"
    required property HomeController controller
    visible: controller.selectionMode
    height: 70

    Rectangle {
        anchors.fill: parent
        radius: 35
        color: Theme.surfaceHigh
        border.width: 1
        border.color: Theme.outline
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        CircleIconButton {
            objectName: "selectionClose"
            iconName: "close"
            onTapped: bar.controller.leaveSelectionMode()
        }
        Text {
            objectName: "selectionCount"
            Layout.fillWidth: true
            text: bar.controller.selectionLabel
            color: Theme.text
            font.pixelSize: 16
            elide: Text.ElideRight
        }
        PillButton {
            objectName: "favoriteSelection"
            iconName: "star"
            label: "Favoris"
            tint: Theme.favourite
            textColor: Theme.background
            onActivated: bar.controller.favoriteSelectedItems()
        }
        PillButton {
            objectName: "hideSelection"
            iconName: "visibility_off"
            label: "Masquer"
            tint: Theme.negative
            onActivated: bar.controller.hideSelectedItems()
        }
    }
}
