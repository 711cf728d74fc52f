import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui
import Kelm.Home

// The navigation column at the left of the home screen: what the catalogue shows (everything,
// the favourites, a category), and the tools. It narrows to an icon column after the idle time
// of sidebar_autohide_delay and widens on pointer contact, a tap or keyboard focus. A category
// the parental lock holds opens only after the PIN.
FocusScope {
    id: sidebar
    objectName: "homeSidebar"
    readonly property alias controller: controller
    readonly property bool expanded: !controller.collapsed

    width: controller.collapsed ? 70 : 280
    implicitWidth: width
    clip: true
    Behavior on width {
        NumberAnimation { duration: 300; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
    }

    HomeSidebarController {
        id: controller
        onPinRequested: pinDialog.open()
    }
    PinEntryDialog {
        id: pinDialog
        onUnlocked: controller.finishPinRequest(true)
        onRefused: controller.finishPinRequest(false)
    }

    // The keyboard in the sidebar holds it wide, as a pointer moving over it does.
    onActiveFocusChanged: controller.setFocusInside(activeFocus)

    function sectionColor(section) {
        switch (section) {
        case "local": return Theme.sectionLocal
        case "live": return Theme.selection
        case "movies": return Theme.sectionFilms
        case "series": return Theme.sectionSeries
        }
        return Theme.textSecondary
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.panel
        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: Theme.hairline
        }
    }

    // Pointer over the sidebar keeps it open; leaving it, or a press, starts the idle time.
    HoverHandler {
        id: hover
        onHoveredChanged: hovered ? controller.expandSidebarOnHover() : controller.restartSidebarAutoHide()
        onPointChanged: if (hovered) controller.expandSidebarOnHover()
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: (mouse) => { controller.restartSidebarAutoHide(); mouse.accepted = false }
    }

    Column {
        id: header
        width: parent.width
        topPadding: 18
        bottomPadding: 10
        Item {
            width: parent.width
            height: 40
            Row {
                objectName: "brand"
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                visible: sidebar.expanded
                spacing: 6
                Text {
                    text: "KELM"
                    color: Theme.accent
                    font.pixelSize: 22
                    font.bold: true
                    font.letterSpacing: 1.5
                }
                Text {
                    text: "PRO"
                    color: Theme.text
                    font.pixelSize: 22
                    font.bold: true
                    font.letterSpacing: 1.5
                }
            }
            FocusScaleItem {
                id: toggleButton
                objectName: "sidebarToggle"
                width: 40
                height: 40
                frameRadius: 20
                x: sidebar.expanded ? parent.width - width - 12 : (parent.width - width) / 2
                onTapped: controller.toggleSidebar()
                Text {
                    anchors.centerIn: parent
                    font.family: Icons.family
                    font.pixelSize: 24
                    color: Theme.textLabel
                    text: Icons.named(sidebar.expanded ? "menu_open" : "chevron_right")
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "sidebarEntries"
        anchors.top: header.bottom
        anchors.bottom: toolsBar.top
        width: parent.width
        clip: true
        focus: true
        // One stop for the keys around it; up and down inside walk its entries by index, so
        // the moves follow the list's own order whatever the width is doing.
        activeFocusOnTab: true
        RemoteKeys.onActivated: if (currentItem) currentItem.activated()
        model: controller.entries
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        ScrollBar.vertical: ScrollBar {
            policy: sidebar.expanded ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }
        onMovementStarted: controller.restartSidebarAutoHide()
        onMovementEnded: controller.restartSidebarAutoHide()

        delegate: SidebarEntry {
            width: ListView.view.width
            // The list moves its current entry; the entry only shows it.
            activeFocusOnTab: false
            focus: ListView.isCurrentItem
            expanded: sidebar.expanded
            favoritesAmber: controller.favoritesAmber
            sectionColor: sidebar.sectionColor(section)
            onActivated: {
                switch (kind) {
                case "top": controller.selectSidebarEntry(key); break
                case "section": controller.toggleSection(key); break
                case "sectionIcon": controller.wakeSidebar(); break
                default: controller.selectCategoryWithPin(key)
                }
            }
        }
    }

    FocusScaleItem {
        id: toolsBar
        objectName: "toolsBar"
        anchors.bottom: toolsList.top
        width: parent.width
        height: 52
        activeScale: 1.0
        frameRadius: 0
        onTapped: controller.toggleToolsMenu()
        Rectangle {
            anchors.fill: parent
            color: controller.toolsOpen ? Qt.rgba(1, 1, 1, 0.06) : Theme.transparent
        }
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            visible: sidebar.expanded
            Text {
                anchors.verticalCenter: parent.verticalCenter
                font.family: Icons.family
                font.pixelSize: 22
                color: Theme.accent
                text: Icons.named(controller.toolsOpen ? "expand_more" : "expand_less")
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.tr("tools")
                color: Theme.accent
                font.pixelSize: 14
                font.bold: true
                font.letterSpacing: 1
            }
        }
        Text {
            x: sidebar.expanded ? parent.width - width - 20 : (parent.width - width) / 2
            anchors.verticalCenter: parent.verticalCenter
            font.family: Icons.family
            font.pixelSize: 22
            color: Theme.textLabel
            text: Icons.named("settings")
        }
    }

    ListView {
        id: toolsList
        objectName: "toolsList"
        anchors.bottom: parent.bottom
        width: parent.width
        readonly property bool shown: controller.toolsOpen && sidebar.expanded
        visible: shown
        height: shown ? Math.min(310, contentHeight + 8) : 0
        clip: true
        interactive: contentHeight > height
        model: controller.tools
        keyNavigationEnabled: false
        delegate: FocusScaleItem {
            id: tool
            required property var modelData
            objectName: "tool_" + modelData.id
            width: ListView.view.width
            height: modelData.danger ? 56 : 44
            activeScale: 1.0
            frameRadius: 6
            onTapped: controller.openToolEntry(modelData.id)
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 22
                anchors.bottom: parent.bottom
                height: 44
                spacing: 14
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: Icons.family
                    font.pixelSize: 20
                    color: tool.modelData.danger ? Theme.negative : Theme.textSecondary
                    text: Icons.named(tool.modelData.icon)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: tool.modelData.label
                    color: tool.modelData.danger ? Theme.negative : Theme.textSecondary
                    font.pixelSize: 14
                }
            }
            // What the tool's own feature shows at the right end (the downloads' activity).
            Loader {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                active: tool.modelData.accessory.toString().length > 0
                source: tool.modelData.accessory
            }
            Rectangle {
                objectName: "toolChip"
                visible: tool.modelData.chip !== ""
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                width: chipLabel.implicitWidth + 10
                height: chipLabel.implicitHeight + 4
                radius: 4
                color: Theme.accent
                Text {
                    id: chipLabel
                    anchors.centerIn: parent
                    text: tool.modelData.chip
                    color: Theme.onAccent
                    font.pixelSize: 10
                    font.bold: true
                }
            }
        }
    }
}
