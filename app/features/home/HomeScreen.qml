import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelm.Core
import Kelm.Ui
import Kelm.Home

// The main screen once accounts are active: the sidebar on the left, and beside it the banner
// slot, the header and the body (the configure prompt, the home rows of "All", or the grid
// of the selected category). A long press starts selection mode and its floating bar.
// Everything it does goes through HomeController; keys come as remote actions.
Page {
    id: homePage
    objectName: "homeScreen"
    background: Rectangle { color: Theme.background }

    // What the composition shows above the header (the update banner); none by itself.
    property url banner
    // Another screen is over this one, or is coming over it.
    readonly property bool covered: StackView.view !== null
                                    && (StackView.status === StackView.Inactive || StackView.status === StackView.Deactivating)

    RemoteKeys.onAction: (event) => event.accepted = home.handleAction(event.action)

    HomeController {
        id: home
        objectName: "homeController"
        screen: homePage
        onBodyChanged: Qt.callLater(homePage.focusBody)
        // Back from the player: the keys on the tile of the item it showed last.
        onTileFocusRequested: (row, index) => bodyLoader.item.focusTile(row, index)
    }

    // Focus goes to the body when it changes kind, unless the user is in the header or the
    // sidebar: a category chosen there shows beside it, and right goes to it. A screen over this
    // one (the player) keeps the keys while the catalogue changes beneath it.
    function focusBody() {
        if (!home || header.activeFocus || sidebar.activeFocus || homePage.covered)
            return
        if (bodyLoader.item)
            bodyLoader.item.forceActiveFocus()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        HomeSidebar {
            id: sidebar
            objectName: "homeSidebar"
            Layout.fillHeight: true
            Layout.preferredWidth: width
            // Right from anywhere in the sidebar goes back into the body, where it was.
            RemoteKeys.right: body
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Loader {
                objectName: "homeBanner"
                Layout.fillWidth: true
                Layout.preferredHeight: item ? item.implicitHeight : 0
                source: homePage.banner
            }

            HomeHeader {
                id: header
                Layout.fillWidth: true
                Layout.preferredHeight: 70
                controller: home
                // Through the remote keys, not KeyNavigation: that one would also send up
                // from anywhere in the body onto the bare header scope, where no control shows it.
                RemoteKeys.down: body
            }

            FocusScope {
                id: body
                objectName: "homeBody"
                Layout.fillWidth: true
                Layout.fillHeight: true
                // The selection bar gets a strip of its own under the body: it never covers
                // the last row.
                Layout.bottomMargin: selectionBar.visible ? selectionBar.height + 2 * selectionBar.anchors.bottomMargin : 0
                focus: true
                clip: true
                // The body is left only through its sides: up from its top edge to the header
                // above it, not to the sidebar's toggle in the corner; left from its left edge
                // to the sidebar, where it was; down from its bottom to the selection bar while
                // it shows. Nothing else: down from a lone row does not fall into the sidebar.
                RemoteKeys.keepsMoves: true
                RemoteKeys.up: header
                RemoteKeys.left: sidebar
                RemoteKeys.down: selectionBar

                Loader {
                    id: bodyLoader
                    anchors.fill: parent
                    focus: true
                    sourceComponent: {
                        switch (home.body) {
                        case HomeController.Loading: return loadingBody
                        case HomeController.Failed: return failedBody
                        case HomeController.Configure: return configureBody
                        case HomeController.Rows: return rowsBody
                        case HomeController.NoResult: return noResultBody
                        default: return gridBody
                        }
                    }
                    onLoaded: Qt.callLater(homePage.focusBody)
                }
            }
        }
    }

    Component {
        id: loadingBody
        Item {
            objectName: "homeLoading"
            BusyIndicator { anchors.centerIn: parent; running: true }
        }
    }
    Component {
        id: failedBody
        Item {
            Text {
                objectName: "homeError"
                anchors.centerIn: parent
                width: Math.min(parent.width - 40, 700)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: home.errorText
                color: Theme.textSecondary
                font.pixelSize: 16
            }
        }
    }
    Component {
        id: configureBody
        FocusScope {
            PillButton {
                id: configureButton
                objectName: "configureButton"
                anchors.centerIn: parent
                focus: true
                iconName: "settings"
                label: Texts.tr("configure_now")
                tint: Theme.accent
                fontSize: 16
                onActivated: home.openSettings()
            }
        }
    }
    Component {
        id: noResultBody
        Item {
            Text {
                objectName: "homeNoResult"
                anchors.centerIn: parent
                text: Texts.tr("no_result")
                color: Theme.textSecondary
                font.pixelSize: 16
            }
        }
    }
    Component {
        id: gridBody
        ContentGrid {
            focus: true
            viewName: "homeGrid"
            model: home.grid
            bottomPadding: 20
            onOpened: (index) => home.openGridItem(index)
            onHeld: (index) => home.holdGridItem(index)
            function focusTile(row, index) {
                view.currentIndex = index
                view.forceActiveFocus()
            }
        }
    }
    Component {
        id: rowsBody
        HomeRows { controller: home; focus: true }
    }

    SelectionBar {
        id: selectionBar
        controller: home
        // Its buttons lead back up into the body, where the keys were.
        RemoteKeys.keepsMoves: true
        RemoteKeys.up: body
        // Its buttons hide with it: the keys go back to the body, not to whatever lies nearest.
        onVisibleChanged: if (!visible && activeFocus) body.forceActiveFocus()
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.horizontalCenterOffset: sidebar.width / 2
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        width: Math.min(600, parent.width - sidebar.width - 40)
    }
}
