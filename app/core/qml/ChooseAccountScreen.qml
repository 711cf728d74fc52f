import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelm.Core

// The first screen the user works with: the accounts as cards, to choose one (tap) or
// several (long press, then the bottom button), add or delete one, or quit.
Page {
    id: screen
    objectName: "chooseAccountScreen"
    background: Rectangle { color: "black" }

    readonly property bool wide: width >= 600
    readonly property color blue: Theme.blue

    ChooseAccountController {
        id: controller
        objectName: "chooseAccountController"
        onActivationFailed: (message) => messageBar.show(message)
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
        // The message bar pushes the bottom button up rather than covering it.
        anchors.bottomMargin: messageBar.visible ? messageBar.height + 12 : 24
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
                color: "white"
                font.family: Theme.fontFamily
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
                color: screen.blue
                font.family: Theme.fontFamily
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
                        font.family: Theme.fontFamily
                        font.pixelSize: 18
                        horizontalAlignment: Text.AlignHCenter
                    }
                    AccountButton {
                        id: emptyAddButton
                        objectName: "emptyAddButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: Texts.tr("add_account")
                        iconCode: 0xE145 // add
                        fillColor: screen.blue
                        focus: !controller.hasProfiles
                        onClicked: screen.openAddAccountDialog()
                        KeyNavigation.up: quitButton
                    }
                }

                GridView {
                    id: grid
                    objectName: "accountGrid"
                    visible: controller.hasProfiles
                    anchors.fill: parent
                    focus: controller.hasProfiles
                    clip: true
                    model: controller.cards
                    readonly property int columns: screen.wide ? 3 : 2
                    cellWidth: Math.floor(width / columns)
                    cellHeight: Math.floor(cellWidth / 1.1)
                    boundsBehavior: Flickable.StopAtBounds
                    keyNavigationEnabled: true
                    highlightFollowsCurrentItem: false
                    ScrollBar.vertical: ScrollBar {}
                    // A new list (an account added or deleted) resets the view: keep a card current.
                    onCountChanged: if (grid.currentIndex < 0 && grid.count > 0) grid.currentIndex = 0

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

                        ProfileCard {
                            anchors.fill: parent
                            anchors.margins: 10
                            visible: !cell.isAddCard
                            name: cell.name
                            initial: cell.initial
                            isServer: cell.isServer
                            kindLabel: cell.kindLabel
                            selected: cell.selected
                            deletable: cell.deletable
                            current: cell.current
                            onTapped: { grid.currentIndex = cell.index; cell.activate() }
                            onLongPressed: { grid.currentIndex = cell.index; cell.hold() }
                            onDeleteRequested: controller.deleteProfile(cell.profileId)
                        }
                        AddAccountCard {
                            objectName: "addCard"
                            anchors.fill: parent
                            anchors.margins: 10
                            visible: cell.isAddCard
                            current: cell.current
                            onTapped: { grid.currentIndex = cell.index; cell.activate() }
                        }
                    }

                    // Enter chooses; holding it (or Menu / Space) is the long press; Delete
                    // deletes where the card shows its delete button. A held key may come as
                    // release/press pairs that are not flagged as repeats, so a release only
                    // counts once no press follows it within a moment.
                    Timer {
                        id: holdTimer
                        interval: 600
                        onTriggered: if (grid.currentItem) grid.currentItem.hold()
                    }
                    Timer {
                        id: releaseTimer
                        interval: 60
                        onTriggered: {
                            if (holdTimer.running) {
                                holdTimer.stop()
                                if (grid.currentItem)
                                    grid.currentItem.activate()
                            }
                        }
                    }
                    Keys.onPressed: (event) => {
                        const item = grid.currentItem
                        if (!item)
                            return
                        switch (event.key) {
                        case Qt.Key_Return:
                        case Qt.Key_Enter:
                            if (releaseTimer.running)
                                releaseTimer.stop() // a repeat of the held key
                            else if (!event.isAutoRepeat)
                                holdTimer.restart()
                            event.accepted = true
                            break
                        case Qt.Key_Menu:
                        case Qt.Key_Space:
                            if (!event.isAutoRepeat)
                                item.hold()
                            event.accepted = true
                            break
                        case Qt.Key_Delete:
                            if (item.deletable && !item.isAddCard)
                                controller.deleteProfile(item.profileId)
                            event.accepted = true
                            break
                        case Qt.Key_Escape:
                            if (controller.multiSelect) {
                                controller.leaveMultiSelect()
                                event.accepted = true
                            }
                            break
                        }
                    }
                    Keys.onReleased: (event) => {
                        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && !event.isAutoRepeat) {
                            event.accepted = true
                            releaseTimer.restart()
                        }
                    }
                    // Arrows that leave the grid at its edges.
                    Keys.onUpPressed: (event) => {
                        if (grid.currentIndex < grid.columns)
                            quitButton.forceActiveFocus()
                        else
                            event.accepted = false
                    }
                    Keys.onDownPressed: (event) => {
                        const lastRowStart = grid.count - 1 - ((grid.count - 1) % grid.columns)
                        if (grid.currentIndex >= lastRowStart && loadButton.visible)
                            loadButton.forceActiveFocus()
                        else
                            event.accepted = false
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
                fillColor: screen.blue
                onClicked: controller.loadSelectedProfiles()
                KeyNavigation.up: grid
                Keys.onEscapePressed: { controller.leaveMultiSelect(); grid.forceActiveFocus() }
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
                color: "white"
                font.family: Theme.fontFamily
                font.pixelSize: 13
                horizontalAlignment: Text.AlignHCenter
            }
            background: Rectangle { color: Theme.chip; radius: 4 }
        }
        contentItem: AccountIcon {
            code: 0xE8AC // power_settings_new
            size: 30
            color: Theme.red
        }
        background: Rectangle {
            implicitWidth: 48
            implicitHeight: 48
            radius: 24
            color: quitButton.hovered ? Qt.rgba(0.96, 0.26, 0.21, 0.18) : "transparent"
            border.width: quitButton.activeFocus ? 2 : 0
            border.color: "white"
        }
        onClicked: controller.quit()
        Keys.onReturnPressed: controller.quit()
        Keys.onEnterPressed: controller.quit()
        Keys.onDownPressed: screen.focusContent()
    }

    // Activation failures: red, for 4 seconds.
    Rectangle {
        id: messageBar
        objectName: "messageBar"
        property alias text: messageText.text
        function show(message) {
            messageText.text = message
            messageTimer.restart()
        }
        visible: messageTimer.running
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: messageText.implicitHeight + 28
        color: Theme.redDark
        Text {
            id: messageText
            anchors.fill: parent
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 15
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
        }
        Timer {
            id: messageTimer
            interval: 4000
        }
    }

    Component.onCompleted: focusContent()
}
