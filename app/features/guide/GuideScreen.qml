import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui
import Kelm.Playback
import Kelm.Guide

// The programme guide: a header panel with the selected programme and the live preview, then
// a time grid of the catalogue view's channels over seven days. Its rows are GuideRowItems,
// built as they scroll into view; everything it does lives in GuideController.
FocusScope {
    id: screen
    objectName: "guideScreen"
    // Given by the navigator: the channel previewed first (a list of none or one item), and
    // whether the player waits for the channel picked here.
    property var preview
    property bool picksForPlayer: false
    readonly property alias controller: controller

    focus: true
    RemoteKeys.onAction: (event) => event.accepted = controller.handleAction(event.action)

    GuideController {
        id: controller
        preview: screen.preview
        picksForPlayer: screen.picksForPlayer
        screen: screen
        onScrollRequested: (x, y) => {
            rows.contentX = x
            rows.contentY = y
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
        opacity: controller.backgroundOpacity
    }

    // 1. The header panel.
    GuideHeaderPanel {
        id: header
        objectName: "guideHeader"
        width: parent.width
        height: 250
        controller: controller
    }

    // 2. The divider.
    Rectangle {
        id: divider
        anchors.top: header.bottom
        width: parent.width
        height: 1
        color: Theme.hairline
    }

    // 3. The body.
    Item {
        id: body
        anchors.top: divider.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        BusyIndicator {
            objectName: "guideSpinner"
            anchors.centerIn: parent
            running: controller.body === GuideController.Loading
            visible: running
        }
        Text {
            objectName: "guideError"
            anchors.centerIn: parent
            visible: controller.body === GuideController.Error
            color: Theme.negative
            font.pixelSize: 16
            text: Texts.tr("guide_error") + " " + controller.errorText
        }
        Text {
            objectName: "guideNoChannel"
            anchors.centerIn: parent
            visible: controller.body === GuideController.NoChannel
            color: Theme.textSecondary
            font.pixelSize: 16
            text: Texts.tr("guide_no_channel")
        }

        Item {
            id: grid
            objectName: "guideGrid"
            anchors.fill: parent
            // Kept, only not shown, while there is nothing to show: the keys stay with the
            // rows, and move nothing until the grid shows.
            opacity: controller.body === GuideController.Grid ? 1 : 0

            // The corner above the channel column.
            Rectangle {
                width: 100
                height: 50
                color: Theme.panel
                Text {
                    anchors.centerIn: parent
                    font.family: Icons.family
                    font.pixelSize: 22
                    color: Theme.textSecondary
                    text: Icons.named("tv")
                }
            }

            // The channel column: follows the rows, never leads them.
            ListView {
                id: channelColumn
                objectName: "guideChannels"
                y: 50
                width: 100
                height: parent.height - 50 - 10
                clip: true
                model: controller.channels
                boundsBehavior: Flickable.StopAtBounds
                delegate: GuideChannelCell {
                    width: 100
                    height: 60
                    name: model.name
                    logo: model.logo
                    opacity: 1
                    focused: index === controller.focusRow
                    backgroundOpacity: controller.backgroundOpacity
                }
            }

            // The time header: one cell per half hour, all built at once.
            Flickable {
                id: timeHeader
                objectName: "guideTimeHeader"
                x: 100
                width: parent.width - 100
                height: 50
                clip: true
                contentWidth: controller.gridWidth
                contentHeight: 50
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                onContentXChanged: if (rows.contentX !== contentX) rows.contentX = contentX
                Row {
                    Repeater {
                        model: controller.timeSlots
                        delegate: Rectangle {
                            width: 120
                            height: 50
                            color: modelData.startsDay ? Qt.rgba(Theme.info.r, Theme.info.g, Theme.info.b, 0.22)
                                                       : Theme.panel
                            Rectangle {
                                width: 1
                                height: parent.height
                                color: Theme.hairline
                            }
                            Text {
                                anchors.left: parent.left
                                anchors.leftMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                font.pixelSize: 13
                                font.bold: modelData.startsDay || modelData.fullHour
                                color: modelData.startsDay ? Theme.accent
                                                           : modelData.fullHour ? Theme.text : Theme.textSecondary
                                text: modelData.label
                            }
                        }
                    }
                }
            }

            // The rows. The keys belong to this scope: arrows and pages move the focused cell,
            // Enter selects, held Enter asks for the replay.
            FocusScope {
                id: gridKeys
                objectName: "guideRows"
                x: 100
                y: 50
                width: parent.width - 100
                height: parent.height - 50
                focus: true
                RemoteKeys.movesFocus: false
                RemoteKeys.onActivated: controller.activateFocused()
                RemoteKeys.onLongPressed: controller.longPressFocused()
                Keys.onPressed: (event) => event.accepted = controller.moveKey(event.key, event.modifiers)

                ListView {
                    id: rows
                    objectName: "guideRowsView"
                    anchors.fill: parent
                    anchors.bottomMargin: 10
                    clip: true
                    model: controller.channels
                    contentWidth: controller.gridWidth
                    flickableDirection: Flickable.HorizontalAndVerticalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    pixelAligned: true
                    // Rows come as they scroll into view, a screenful ahead.
                    cacheBuffer: 600
                    function tellViewport() {
                        controller.setViewport(contentX, contentY, width, height)
                    }
                    onContentXChanged: {
                        tellViewport()
                        if (timeHeader.contentX !== contentX)
                            timeHeader.contentX = contentX
                    }
                    onContentYChanged: {
                        tellViewport()
                        channelColumn.contentY = contentY
                    }
                    onWidthChanged: tellViewport()
                    onHeightChanged: tellViewport()
                    ScrollBar.horizontal: ScrollBar {
                        id: hbar
                        parent: gridKeys
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 10
                        policy: ScrollBar.AlwaysOn
                    }
                    delegate: GuideRowItem {
                        objectName: "guideRow" + index
                        width: controller.gridWidth
                        height: 60
                        controller: controller
                        row: index
                        viewportX: rows.contentX
                        viewportWidth: rows.width
                        TapHandler {
                            id: rowTap
                            onTapped: (point) => {
                                gridKeys.forceActiveFocus()
                                controller.tapAt(index, point.position.x)
                            }
                            onLongPressed: {
                                gridKeys.forceActiveFocus()
                                controller.longPressAt(index, rowTap.point.position.x)
                            }
                        }
                    }
                }
            }
        }
    }

    // The bar that says why a programme cannot be replayed.
    ReplayBar {
        objectName: "guideBar"
        visible: controller.barVisible
        text: controller.barText
    }

    GuideReplayDialog {
        objectName: "guideReplayDialog"
        anchors.fill: parent
        controller: controller
        visible: controller.replayDialogOpen
        onVisibleChanged: if (!visible) gridKeys.forceActiveFocus()
    }
}
