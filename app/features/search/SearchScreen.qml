import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui
import Kelm.Catalogue
import Kelm.Search

// The search page, opened from the home header's search box: the field (it has the keys at
// once), the three tabs with their counts, and the hits of the tab shown in a lazy grid. A tap
// opens a hit, a long press (held select) its sheet: favourite or hide. Down goes from the
// field to the tabs and on into the grid; back closes the sheet, then the page.
FocusScope {
    id: screen
    objectName: "searchScreen"
    readonly property alias controller: controller
    readonly property GlobalSearch search: controller.search

    focus: true
    RemoteKeys.onAction: (event) => event.accepted = controller.handleAction(event.action)
    // The field has the keys once the page is there, so typing starts at once; coming back
    // from a screen it opened, the keys go back where they were.
    property bool keysGiven: false
    StackView.onActivated: if (!keysGiven) { keysGiven = true; field.forceActiveFocus() }
    Component.onCompleted: field.forceActiveFocus()

    SearchController { id: controller }

    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceDim
    }

    // App bar: back, the field and its clear button.
    Rectangle {
        id: appBar
        width: parent.width
        height: 64
        color: Theme.appBar

        CircleIconButton {
            id: backButton
            objectName: "searchBack"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            iconName: "arrow_back"
            color: Theme.onSurface
            onTapped: controller.close()
        }

        TextField {
            id: field
            objectName: "searchField"
            anchors.left: backButton.right
            anchors.leftMargin: 12
            anchors.right: clearButton.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            focus: true
            placeholderText: Texts.tr("search_hint") + " (TV, Films, Séries...)"
            placeholderTextColor: Theme.textMuted
            color: Theme.onSurface
            font.pixelSize: 18
            background: Item {}
            text: screen.search ? screen.search.query : ""
            // Every keystroke searches at once.
            onTextEdited: if (screen.search) screen.search.query = text
            RemoteKeys.down: tabBar
            RemoteKeys.next: tabBar
        }

        CircleIconButton {
            id: clearButton
            objectName: "searchClear"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: field.text.length > 0
            iconName: "close"
            color: Theme.onSurface
            onTapped: { screen.search.clear(); field.forceActiveFocus() }
        }
    }

    // The tabs: select or a focus landing on one shows its page.
    ListView {
        id: tabBar
        objectName: "searchTabs"
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 52
        orientation: ListView.Horizontal
        activeFocusOnTab: true
        keyNavigationEnabled: false
        interactive: false
        currentIndex: controller.currentTab
        onCurrentIndexChanged: controller.currentTab = currentIndex
        RemoteKeys.up: field
        RemoteKeys.down: grid.count > 0 ? grid : null
        // A fixed model: the counts change with every keystroke, the tabs must not.
        model: 3
        delegate: Item {
            id: tab
            required property int index
            readonly property string key: ["tv_channels", "movies", "series"][index]
            readonly property int count: !screen.search ? 0
                                       : index === 0 ? screen.search.liveCount
                                       : index === 1 ? screen.search.movieCount : screen.search.seriesCount
            readonly property bool current: ListView.isCurrentItem
            objectName: "searchTab" + index
            width: tabBar.width / 3
            height: tabBar.height
            Text {
                objectName: "searchTabLabel" + tab.index
                anchors.centerIn: parent
                text: Texts.tr(tab.key) + " (" + tab.count + ")"
                color: tab.current ? Theme.accent : Theme.textSecondary
                font.pixelSize: 15
                font.bold: tab.current
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: tab.current ? 3 : 1
                color: tab.current ? Theme.accent : Theme.hairline
            }
            Rectangle {
                anchors.fill: parent
                color: Theme.transparent
                border.width: tabBar.activeFocus && tab.current ? 2 : 0
                border.color: Theme.onSurface
            }
            MouseArea {
                anchors.fill: parent
                onClicked: controller.currentTab = tab.index
            }
        }
    }

    Item {
        id: body
        anchors.top: tabBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        ContentGrid {
            id: grid
            readonly property int count: view.count
            anchors.fill: parent
            visible: count > 0
            viewName: "searchGrid"
            model: controller.currentModel
            posterStyle: controller.posterStyle
            bottomPadding: 20
            RemoteKeys.up: tabBar
            onOpened: (index) => controller.openResult(index)
            onHeld: (index) => controller.holdResult(index)
        }

        Column {
            objectName: "searchEmpty"
            anchors.centerIn: parent
            visible: grid.count === 0
            spacing: 12
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                font.family: Icons.family
                font.pixelSize: 96
                color: Theme.textFaint
                text: Icons.named("search_off")
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Texts.tr("no_result")
                color: Theme.textSecondary
                font.pixelSize: 18
            }
        }
    }

    SearchItemSheet {
        controller: controller
        anchors.fill: parent
        // Closing it gives the keys back to the grid it was opened from.
        onDismissed: Qt.callLater(() => grid.view.forceActiveFocus())
    }
}
