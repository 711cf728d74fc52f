import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui
import Kelm.Catalogue
import Kelm.Organiser

// The group organiser of the active account: every group in the order the user gives it, each
// with a switch (on = visible). Tap or select toggles a group at once (stored); a row dragged
// by its handle moves; the order is stored only by "save and exit", the back control leaves it
// as it was. The title bar holds the filtered export, "visible first" and "save and exit".
FocusScope {
    id: organiserScreen
    objectName: "groupOrganizerScreen"
    readonly property alias controller: controller
    readonly property GroupOrganizer organizer: controller.organizer

    focus: true
    RemoteKeys.onAction: (event) => event.accepted = controller.handleAction(event.action)

    GroupOrganizerController {
        id: controller
        screen: organiserScreen
    }
    // The groups are read once the page has been drawn.
    Timer { interval: 0; running: true; onTriggered: controller.load() }

    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceDim
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: visible
        visible: !organiserScreen.organizer || !organiserScreen.organizer.loaded
    }

    FocusScope {
        id: page
        objectName: "organiserPage"
        anchors.fill: parent
        visible: organiserScreen.organizer && organiserScreen.organizer.loaded
        focus: visible
        onVisibleChanged: if (visible) list.forceActiveFocus()

        Rectangle {
            id: appBar
            width: parent.width
            height: 56
            color: Theme.appBar
            CircleIconButton {
                id: back
                objectName: "organiserBack"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                iconName: "arrow_back"
                color: Theme.onSurface
                onTapped: controller.close()
            }
            Text {
                anchors.left: back.right
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.tr("organize_title")
                color: Theme.onSurface
                font.pixelSize: 20
                font.bold: true
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                CircleIconButton {
                    objectName: "organiserExport"
                    iconName: "save"
                    color: Theme.selection
                    tooltip: Texts.tr("export_m3u_filtered")
                    onTapped: controller.exportFilteredM3u()
                }
                CircleIconButton {
                    objectName: "organiserSort"
                    iconName: "sort"
                    color: Theme.onSurface
                    tooltip: Texts.tr("sort_visible")
                    onTapped: organiserScreen.organizer.sortVisibleFirst()
                }
                CircleIconButton {
                    objectName: "organiserSave"
                    iconName: "check"
                    color: Theme.positive
                    tooltip: Texts.tr("save_and_exit")
                    onTapped: controller.saveAndExit()
                }
            }
        }

        Column {
            id: panel
            anchors.top: appBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 16
            spacing: 8
            Row {
                spacing: 12
                PillButton {
                    objectName: "hideAllButton"
                    label: Texts.tr("hide_all")
                    tint: Theme.negative
                    outlined: true
                    onActivated: organiserScreen.organizer.hideAll()
                }
                PillButton {
                    objectName: "showAllButton"
                    label: Texts.tr("show_all")
                    tint: Theme.positive
                    outlined: true
                    onActivated: organiserScreen.organizer.showAll()
                }
            }
            Text {
                objectName: "hiddenItemsNote"
                visible: organiserScreen.organizer && organiserScreen.organizer.hiddenItemCount > 0
                text: (organiserScreen.organizer ? organiserScreen.organizer.hiddenItemCount : 0) + " " + Texts.tr("hidden_channels_note")
                color: Theme.textSecondary
                font.pixelSize: 12
                font.italic: true
            }
        }

        ListView {
            id: list
            objectName: "organiserList"
            anchors.top: panel.bottom
            anchors.topMargin: 12
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            focus: true
            activeFocusOnTab: true
            keyNavigationEnabled: false
            boundsBehavior: Flickable.StopAtBounds
            model: organiserScreen.organizer
            ScrollBar.vertical: ScrollBar {}
            RemoteKeys.onActivated: if (currentIndex >= 0) organiserScreen.organizer.toggleHiddenGroup(currentIndex)
            // The slot a dragged row would land in, -1 while nothing is dragged.
            property int dropSlot: -1

            delegate: Item {
                id: row
                required property int index
                required property string name
                required property bool groupVisible
                objectName: "groupRow_" + name
                width: list.width
                height: 52
                // The list hands its current row the keys: select toggles the row's group.
                RemoteKeys.onActivated: {
                    organiserScreen.organizer.toggleHiddenGroup(row.index)
                    Qt.callLater(() => list.forceActiveFocus())
                }
                RemoteKeys.movesFocus: false

                Rectangle {
                    anchors.fill: parent
                    color: list.activeFocus && row.ListView.isCurrentItem ? Theme.surfaceHigh : Theme.transparent
                }
                Rectangle {
                    visible: list.dropSlot === row.index
                    width: parent.width
                    height: 3
                    color: Theme.accent
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: { list.currentIndex = row.index; organiserScreen.organizer.toggleHiddenGroup(row.index) }
                }
                Text {
                    id: handle
                    objectName: "dragHandle"
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: Icons.family
                    font.pixelSize: 24
                    color: Theme.textMuted
                    text: Icons.named("drag_handle")
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -8
                        cursorShape: Qt.SizeVerCursor
                        preventStealing: true
                        onPositionChanged: (mouse) => {
                            const y = mapToItem(list.contentItem, mouse.x, mouse.y).y
                            const over = list.indexAt(10, y)
                            if (over < 0)
                                list.dropSlot = y < 0 ? 0 : list.count
                            else
                                list.dropSlot = over + (y - list.itemAtIndex(over).y > 26 ? 1 : 0)
                        }
                        onReleased: {
                            if (list.dropSlot >= 0)
                                organiserScreen.organizer.reorderGroup(row.index, list.dropSlot)
                            list.dropSlot = -1
                        }
                        onCanceled: list.dropSlot = -1
                    }
                }
                Text {
                    objectName: "groupName"
                    anchors.left: handle.right
                    anchors.leftMargin: 16
                    anchors.right: toggle.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.name
                    color: row.groupVisible ? Theme.onSurface : Theme.textMuted
                    font.pixelSize: 16
                    font.weight: row.groupVisible ? Font.Bold : Font.Normal
                    font.strikeout: !row.groupVisible
                    elide: Text.ElideRight
                }
                Switch {
                    id: toggle
                    objectName: "groupSwitch"
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    focusPolicy: Qt.NoFocus
                    activeFocusOnTab: false
                    checked: row.groupVisible
                    onToggled: organiserScreen.organizer.toggleHiddenGroup(row.index)
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.hairline
                }
            }
        }
    }

    // The short notices of the organiser ("Tri effectué").
    Rectangle {
        id: toast
        objectName: "organiserNotice"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: toastText.implicitWidth + 40
        height: 44
        radius: 22
        color: Theme.snackbar
        visible: toastTimer.running
        Text {
            id: toastText
            anchors.centerIn: parent
            color: Theme.onSurface
            font.pixelSize: 14
        }
        Timer { id: toastTimer }
        Connections {
            target: organiserScreen.organizer
            function onNotice(text, durationMs) {
                toastText.text = text
                toastTimer.interval = durationMs
                toastTimer.restart()
            }
        }
    }
}
