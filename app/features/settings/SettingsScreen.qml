import QtQuick
import QtQuick.Layouts
import Kelm.Core
import Kelm.Ui
import Kelm.Settings

// The settings screen: a title bar, the bar of seven tabs and the tab shown. Opened by
// Routes::settings(tab); the tabs in SettingsTab's order: General, Player, Controls, Accounts,
// Data, Security, Update (whose page another feature provides). Left and right move along the
// tab bar, down goes into the tab, back closes the screen.
FocusScope {
    id: screen
    objectName: "settingsScreen"
    property int initialTab: 0
    readonly property alias controller: controller

    // Shown, the screen hands the keys to its tab bar.
    focus: true
    RemoteKeys.onAction: (event) => event.accepted = controller.handleAction(event.action)

    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceDim
    }

    SettingsScreenController {
        id: controller
        objectName: "settingsController"
        initialTab: screen.initialTab
    }

    // The accounts are read once the first frame is on screen.
    Timer {
        interval: 0
        running: true
        onTriggered: controller.loadProfileEditors()
    }

    Rectangle {
        id: appBar
        width: parent.width
        height: 56
        color: Theme.imageWell
        CircleIconButton {
            objectName: "settingsBack"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            iconName: "arrow_back"
            color: Theme.text
            onTapped: Navigation.pop()
        }
        Text {
            objectName: "settingsTitle"
            anchors.left: parent.left
            anchors.leftMargin: 64
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.text
            font.pixelSize: 20
            font.bold: true
            text: Texts.tr("settings")
        }
    }

    ListView {
        id: tabBar
        objectName: "settingsTabs"
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 68
        orientation: ListView.Horizontal
        clip: true
        focus: true
        // Reached again by up from the top of a tab.
        activeFocusOnTab: true
        keyNavigationEnabled: false
        // Down enters the tab shown, at its first control.
        RemoteKeys.down: {
            const page = pages.children[pages.currentIndex]
            return page && page.firstFocus ? page.firstFocus : null
        }
        boundsBehavior: Flickable.StopAtBounds
        currentIndex: controller.currentTab
        onCurrentIndexChanged: controller.currentTab = currentIndex
        highlightMoveDuration: 150
        Component.onCompleted: forceActiveFocus()
        model: [
            { key: "settings_tab_general", icon: "settings" },
            { key: "settings_tab_player", icon: "play_circle_filled" },
            { key: "settings_tab_controls", icon: "keyboard" },
            { key: "settings_tab_xtream", icon: "people" },
            { key: "settings_tab_data", icon: "backup" },
            { key: "settings_tab_security", icon: "lock" },
            { key: "settings_tab_update", icon: "system_update" }
        ]
        delegate: Item {
            id: tab
            required property int index
            required property var modelData
            readonly property bool current: ListView.isCurrentItem
            objectName: "settingsTab" + index
            width: Math.max(110, label.implicitWidth + 28)
            height: ListView.view.height
            Column {
                anchors.centerIn: parent
                spacing: 4
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    font.family: Icons.family
                    font.pixelSize: 22
                    color: tab.current ? Theme.accent : Theme.textSecondary
                    text: Icons.named(tab.modelData.icon)
                }
                Text {
                    id: label
                    anchors.horizontalCenter: parent.horizontalCenter
                    font.pixelSize: 14
                    font.bold: tab.current
                    color: tab.current ? Theme.text : Theme.textSecondary
                    text: Texts.tr(tab.modelData.key)
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 3
                color: tab.current ? Theme.accent : Theme.transparent
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: 4
                radius: 8
                color: Theme.transparent
                border.width: tab.current && tabBar.activeFocus ? 2 : 0
                border.color: Theme.focus
            }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    tabBar.currentIndex = tab.index
                    tabBar.forceActiveFocus()
                }
            }
        }
    }
    Rectangle {
        anchors.top: tabBar.bottom
        width: parent.width
        height: 1
        color: Theme.hairline
    }

    StackLayout {
        id: pages
        objectName: "settingsPages"
        anchors.top: tabBar.bottom
        anchors.topMargin: 1
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        currentIndex: controller.currentTab

        GeneralSettingsTab { objectName: "generalTab"; controller: controller }
        PlayerSettingsTab { objectName: "playerTab" }
        ControlsSettingsTab { objectName: "controlsTab" }
        XtreamSettingsTab { objectName: "accountsTab"; controller: controller }
        DataSettingsTab { objectName: "dataTab"; controller: controller }
        SecuritySettingsTab { objectName: "securityTab" }
        // The update feature's page, as the composition provides it.
        Loader {
            objectName: "updateTab"
            source: controller.providedPage(SettingsTab.Update)
        }
    }
}
