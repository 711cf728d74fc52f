import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelm.Core
import Kelm.Ui
import Kelm.Settings

// The data tab of the settings screen: the number of favourites, export and restore of the
// configuration, clearing the favourites and clearing the content cache. Restore and cache
// clearing ask first; a restore also asks before it takes a backup's folders.
Flickable {
    id: tab
    required property SettingsScreenController controller
    readonly property Item firstFocus: exportRow

    contentWidth: width
    contentHeight: column.implicitHeight + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        x: (tab.width - width) / 2
        y: 24
        width: Math.min(tab.width - 48, 600)
        spacing: 16

        Text {
            Layout.alignment: Qt.AlignHCenter
            font.family: Icons.family
            font.pixelSize: 64
            color: Theme.accent
            text: Icons.named("backup")
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            color: Theme.text
            font.pixelSize: 20
            font.bold: true
            text: Texts.tr("data_management_title")
        }
        Text {
            objectName: "favouritesCount"
            Layout.alignment: Qt.AlignHCenter
            color: Theme.textSecondary
            font.pixelSize: 15
            text: tab.controller.favoritesCount + " " + Texts.tr("favs_in_memory")
        }

        SectionCard {
            Layout.fillWidth: true
            padding: 4
            spacing: 0
            DataActionRow {
                id: exportRow
                objectName: "exportRow"
                iconName: "upload"
                text: Texts.tr("export_config")
                onClicked: tab.controller.exportConfig()
            }
            Rectangle { width: parent.width; height: 1; color: Theme.hairline }
            DataActionRow {
                objectName: "restoreRow"
                iconName: "restore"
                text: Texts.tr("restore_config")
                onClicked: restoreConfirm.open()
            }
        }

        AccountButton {
            objectName: "clearFavourites"
            Layout.fillWidth: true
            iconCode: 0
            fillColor: Theme.negative
            enabled: tab.controller.favoritesCount >= 1
            text: Texts.tr("clear_favs_btn")
            onClicked: tab.controller.clearFavourites()
        }
        AccountButton {
            objectName: "clearCache"
            Layout.fillWidth: true
            fillColor: Theme.caution
            enabled: !tab.controller.busy
            text: Texts.tr("clear_cache_btn")
            onClicked: cacheConfirm.open()
        }
    }

    SettingsConfirmDialog {
        id: restoreConfirm
        objectName: "restoreConfirm"
        title: "Attention"
        confirmText: "OK"
        onConfirmed: tab.controller.restoreConfig()
    }
    // A backup that names other folders than this device's: taken only on "use these".
    SettingsConfirmDialog {
        id: foldersConfirm
        objectName: "restoreFoldersConfirm"
        title: Texts.tr("restore_folders_title")
        body: tab.controller.restoreFoldersText
        cancelText: Texts.tr("restore_folders_keep")
        confirmText: Texts.tr("restore_folders_use")
        onConfirmed: tab.controller.answerRestoreFolders(true)
        onClosed: tab.controller.answerRestoreFolders(false)
    }
    Connections {
        target: tab.controller
        function onRestoreFoldersRequested() { foldersConfirm.open() }
    }
    SettingsConfirmDialog {
        id: cacheConfirm
        objectName: "cacheConfirm"
        title: Texts.tr("clear_cache_confirm_title")
        body: Texts.tr("clear_cache_confirm_body")
        confirmText: Texts.tr("clean_btn")
        onConfirmed: tab.controller.clearCache()
    }
}
