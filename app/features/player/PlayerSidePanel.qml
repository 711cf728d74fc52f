import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui
import Kelm.Playback
import Kelm.Player

// The right side panel: the list's items in the film layout, else the channel's programmes
// with a record button on each coming one. Shown, it holds the keys: up and down move through
// its rows, select plays the item or schedules the programme, back and info close it.
FocusScope {
    id: panel
    objectName: "sidePanel"
    required property PlayerController controller
    readonly property PlaybackSession session: controller.session
    readonly property bool vodLayout: controller.vodLayout
    signal toast(string text)

    width: 350
    visible: controller.panels.sidePanelOpen && !controller.overlaysHidden
    onVisibleChanged: if (visible) panel.forceActiveFocus()

    RemoteKeys.onAction: (event) => {
        if (controller.panels.closesPanel(event.action)) {
            controller.panels.closeSidePanel()
            event.accepted = true
        }
    }
    // Nothing reaches the player's own keys while the panel holds them.
    Keys.onPressed: (event) => event.accepted = true

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(Theme.panel.r, Theme.panel.g, Theme.panel.b, 0.97)
    }
    // Clicks stay in the panel.
    MouseArea {
        anchors.fill: parent
        onWheel: (wheel) => wheel.accepted = false
    }

    Row {
        id: header
        x: 16
        y: 16
        width: parent.width - 32
        height: 40
        spacing: 10
        Text {
            anchors.verticalCenter: parent.verticalCenter
            font.family: Icons.family
            font.pixelSize: 22
            color: Theme.accent
            text: Icons.named(panel.vodLayout ? "playlist_play" : "live_tv")
        }
        Text {
            objectName: "sidePanelTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 80
            text: Texts.tr(panel.vodLayout ? "episodes_list" : "program_tv")
            color: Theme.onSurface
            font.pixelSize: 16
            font.bold: true
            elide: Text.ElideRight
        }
        CircleIconButton {
            objectName: "closeSidePanel"
            anchors.verticalCenter: parent.verticalCenter
            size: 32
            iconName: "close"
            color: Theme.onSurface
            activeFocusOnTab: false
            onTapped: panel.controller.panels.closeSidePanel()
        }
    }

    // The list's items (film layout).
    ListView {
        id: itemRows
        objectName: "sidePanelItems"
        visible: panel.vodLayout
        focus: panel.vodLayout
        anchors.top: header.bottom
        anchors.topMargin: 12
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        model: panel.controller.panels.items
        currentIndex: panel.session.index
        keyNavigationEnabled: false
        RemoteKeys.onActivated: panel.session.playItemAt(currentIndex)
        delegate: Rectangle {
            id: row
            required property int index
            required property string name
            readonly property bool current: index === panel.session.index
            readonly property bool selected: ListView.isCurrentItem && itemRows.activeFocus
            objectName: "sidePanelItem_" + index
            width: ListView.view.width - 16
            x: 8
            height: 52
            radius: 8
            color: current ? Qt.rgba(Theme.selection.r, Theme.selection.g, Theme.selection.b, 0.15) : Theme.transparent
            border.width: current || selected ? 1 : 0
            border.color: selected ? Theme.onSurface : Theme.selection
            Row {
                anchors.verticalCenter: parent.verticalCenter
                x: 12
                spacing: 12
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: Icons.family
                    font.pixelSize: 20
                    color: row.current ? Theme.selection : Theme.textSecondary
                    text: Icons.named(row.current ? "play_circle_filled" : "play_arrow")
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: row.width - 60
                    text: row.name
                    color: row.current ? Theme.onSurface : Theme.textDim
                    font.pixelSize: 14
                    font.bold: row.current
                    elide: Text.ElideRight
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: panel.session.playItemAt(row.index)
            }
        }
    }

    ProgrammePanel {
        objectName: "programmePanel"
        visible: !panel.vodLayout
        focus: !panel.vodLayout
        anchors.top: header.bottom
        anchors.topMargin: 12
        anchors.bottom: parent.bottom
        width: parent.width
        session: panel.session
        shown: panel.visible && !panel.vodLayout
        onToast: (text) => panel.toast(text)
    }
}
