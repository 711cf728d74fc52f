import QtQuick
import Kelm.Core
import Kelm.Ui
import Kelm.Search

// The sheet of a held hit, 200 px high at the bottom over a dimmed page: its name, then the
// favourite entry (which one depends on whether it was a favourite when the sheet opened) and
// the hide entry. Each entry closes the sheet; so do back and a tap beside it.
FocusScope {
    id: sheet
    objectName: "searchSheet"
    required property SearchController controller
    signal dismissed()

    visible: controller.sheetOpen
    onVisibleChanged: visible ? favoriteEntry.forceActiveFocus() : dismissed()

    Rectangle {
        anchors.fill: parent
        color: Theme.background
        opacity: 0.6
        MouseArea {
            anchors.fill: parent
            onClicked: sheet.controller.closeSheet()
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 200
        radius: 16
        color: Theme.panel

        Column {
            anchors.fill: parent
            anchors.margins: 20
            spacing: 12

            Text {
                objectName: "searchSheetName"
                width: parent.width
                text: sheet.controller.sheetName
                color: Theme.onSurface
                font.pixelSize: 18
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Rectangle { width: parent.width; height: 1; color: Theme.hairline }

            PillButton {
                id: favoriteEntry
                objectName: "searchSheetFavorite"
                iconName: sheet.controller.sheetWasFavorite ? "star" : "star_border"
                label: Texts.tr(sheet.controller.sheetWasFavorite ? "remove_fav" : "add_fav")
                tint: Theme.favourite
                outlined: true
                onActivated: sheet.controller.toggleSheetFavorite()
            }
            PillButton {
                objectName: "searchSheetHide"
                iconName: "visibility_off"
                label: Texts.tr("hide_btn")
                tint: Theme.negative
                outlined: true
                onActivated: sheet.controller.hideSheetItem()
            }
        }
    }
}
