import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelm.Core
import Kelm.Ui
import Kelm.Accounts

// The first screen the user works with: the accounts as cards, to choose one (tap, select)
// or several (long press, a held select or menu, then the bottom button), add or delete one,
// or quit. Keys come as remote actions through RemoteKeys; messages go to the app's bar.
Page {
    id: screen
    objectName: "chooseAccountScreen"
    background: Rectangle { color: Theme.background }

    readonly property bool wide: width >= 600
    readonly property color actionColour: Theme.serverAccount

    // Back leaves multi-select; other screen actions go on to the app.
    RemoteKeys.onAction: (event) => event.accepted = controller.handleAction(event.action)

    ChooseAccountController {
        id: controller
        objectName: "chooseAccountController"
        onBusyChanged: if (!busy) screen.focusContent()
    }

    function openAddAccountDialog() {
        addDialogComponent.createObject(screen).open()
    }
    function focusContent() {
        if (!controller) // the screen is going
            return
        if (controller.hasProfiles)
            grid.forceActiveFocus()
        else
            emptyAddButton.forceActiveFocus()
    }

    Component {
        id: addDialogComponent
        // Focus goes back once the popup has handed it back, which may be to the add button
        // that the first account has just hidden.
        AddAccountDialog { onClosed: Qt.callLater(screen.focusContent) }
    }

    FocusScope {
        id: content
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 40
        anchors.bottomMargin: 24
        width: Math.min(parent.width - 48, 900)
        focus: true
        // While an activation runs, its loading dialog owns the input.
        enabled: !controller.busy

        ColumnLayout {
            anchors.fill: parent
            spacing: 16

            Text {
                objectName: "title"
                Layout.fillWidth: true
                text: Texts.tr("choose_account")
                color: Theme.text
                font.pixelSize: screen.wide ? 32 : 24
                font.bold: true
                font.letterSpacing: 2
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "multiModeLabel"
                Layout.fillWidth: true
                visible: controller.multiSelect
                text: Texts.tr("multi_mode_label")
                color: screen.actionColour
                font.pixelSize: 15
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                Column {
                    id: emptyState
                    objectName: "emptyState"
                    visible: !controller.hasProfiles
                    anchors.centerIn: parent
                    spacing: 16
                    AccountIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        code: 0xF03E // no_accounts
                        size: 96
                        color: Theme.textFaint
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: Texts.tr("no_result")
                        color: Theme.textSecondary
                        font.pixelSize: 18
                        horizontalAlignment: Text.AlignHCenter
                    }
                    AccountButton {
                        id: emptyAddButton
                        objectName: "emptyAddButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: Texts.tr("add_account")
                        iconCode: 0xE145 // add
                        fillColor: screen.actionColour
                        focus: !controller.hasProfiles
                        onClicked: screen.openAddAccountDialog()
                    }
                }

                GridView {
                    id: grid
                    objectName: "accountGrid"
                    visible: controller.hasProfiles
                    anchors.fill: parent
                    focus: controller.hasProfiles
                    activeFocusOnTab: true
                    clip: true
                    model: controller.cards
                    readonly property int columns: screen.wide ? 3 : 2
                    cellWidth: Math.floor(width / columns)
                    cellHeight: Math.floor(cellWidth / 1.1)
                    boundsBehavior: Flickable.StopAtBounds
                    // The remote handler moves the current card and keeps it in view.
                    keyNavigationEnabled: false
                    highlightFollowsCurrentItem: false
                    ScrollBar.vertical: ScrollBar {}
                    // A new list (an account added or deleted) resets the view: keep a card current.
                    onCountChanged: if (grid.currentIndex < 0 && grid.count > 0) grid.currentIndex = 0

                    // Select chooses; a held select (or menu) is the long press.
                    RemoteKeys.onActivated: if (grid.currentItem) grid.currentItem.activate()
                    RemoteKeys.onLongPressed: if (grid.currentItem) grid.currentItem.hold()

                    delegate: Item {
                        id: cell
                        required property int index
                        required property string profileId
                        required property string name
                        required property string initial
                        required property bool isServer
                        required property string kindLabel
                        required property bool selected
                        required property bool deletable
                        required property bool isAddCard
                        readonly property bool current: grid.activeFocus && GridView.isCurrentItem

                        width: grid.cellWidth
                        height: grid.cellHeight
                        z: current ? 1 : 0

                        function activate() {
                            if (isAddCard)
                                screen.openAddAccountDialog()
                            else
                                controller.onProfileCardTap(profileId)
                        }
                        function hold() {
                            if (!isAddCard)
                                controller.startProfileMultiSelect(profileId)
                        }

                        // Room around the card for its hover scale and its focus ring.
                        ProfileCard {
                            anchors.fill: parent
                            anchors.margins: 12
                            visible: !cell.isAddCard
                            name: cell.name
                            initial: cell.initial
                            isServer: cell.isServer
                            kindLabel: cell.kindLabel
                            selected: cell.selected
                            deletable: cell.deletable
                            current: cell.current
                            deletionCount: controller.deletionCount
                            onTapped: { grid.currentIndex = cell.index; cell.activate() }
                            onLongPressed: { grid.currentIndex = cell.index; cell.hold() }
                            onDeleteRequested: (leftAtDeletion) => controller.deleteProfileByPointer(cell.profileId, leftAtDeletion)
                        }
                        AddAccountCard {
                            objectName: "addCard"
                            anchors.fill: parent
                            anchors.margins: 12
                            visible: cell.isAddCard
                            current: cell.current
                            onTapped: { grid.currentIndex = cell.index; cell.activate() }
                        }
                    }
                }
            }

            AccountButton {
                id: loadButton
                objectName: "loadButton"
                Layout.fillWidth: true
                visible: controller.multiSelect
                enabled: controller.loadButtonEnabled
                text: controller.loadButtonLabel
                fillColor: screen.actionColour
                onClicked: controller.loadSelectedProfiles()
                // It goes with multi-select; the focus goes back to the cards.
                onVisibleChanged: if (!visible) screen.focusContent()
            }
        }
    }

    // Top-right: quit the application at once.
    ToolButton {
        id: quitButton
        objectName: "quitButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 12
        enabled: !controller.busy
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        ToolTip {
            objectName: "quitToolTip"
            visible: quitButton.hovered || quitButton.activeFocus
            delay: 400
            text: Texts.tr("quit_app")
            contentItem: Text {
                text: Texts.tr("quit_app")
                color: Theme.text
                font.pixelSize: 13
                horizontalAlignment: Text.AlignHCenter
            }
            background: Rectangle { color: Theme.chip; radius: 4 }
        }
        contentItem: AccountIcon {
            code: 0xE8AC // power_settings_new
            size: 30
            color: Theme.negative
        }
        background: Rectangle {
            implicitWidth: 48
            implicitHeight: 48
            radius: 24
            color: quitButton.hovered ? Qt.rgba(0.96, 0.26, 0.21, 0.18) : Theme.transparent
            border.width: quitButton.activeFocus ? 2 : 0
            border.color: Theme.focus
        }
        onClicked: controller.quit()
    }

    Component.onCompleted: focusContent()
}
