import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui

// A catalogue grid over a ContentItemModel: poster tiles (at most 280 wide, 0.65 wide for 1
// high) or channel tiles (320, 1.1); 20 px between tiles and around them, and `bottomPadding`
// under the last row. Tiles are built lazily, so a grid of a hundred thousand items costs what
// its visible rows cost. Select and tap open a tile (`opened`), a long press holds it (`held`).
FocusScope {
    id: root
    objectName: "contentGrid"
    required property var model
    property bool posterStyle: model ? model.posterStyle : false
    property real bottomPadding: 80
    // The object name of the grid view, for the tests that drive it.
    property alias viewName: grid.objectName
    readonly property real maxTileWidth: posterStyle ? 280 : 320
    readonly property real ratio: posterStyle ? 0.65 : 1.1
    // The width inside the padding.
    readonly property real innerWidth: width - 40
    readonly property int columns: ContentGridGeometry.columns(innerWidth, maxTileWidth)
    readonly property real tileWidth: ContentGridGeometry.tileWidth(innerWidth, columns)
    readonly property real tileHeight: tileWidth / ratio
    readonly property alias view: grid
    signal opened(int index)
    signal held(int index)

    GridView {
        id: grid
        anchors.fill: parent
        anchors.leftMargin: 20
        // Each cell carries the 20 px gap on its right and bottom; the last column's gap
        // falls into the right padding.
        anchors.rightMargin: 0
        topMargin: 20
        bottomMargin: root.bottomPadding
        focus: true
        activeFocusOnTab: true
        model: root.model
        // Whole pixels, so that the cells of a row always fit the width.
        cellWidth: Math.floor(root.tileWidth + 20)
        cellHeight: root.tileHeight + 20
        cacheBuffer: cellHeight * 2
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        highlightFollowsCurrentItem: false
        reuseItems: true
        ScrollBar.vertical: ScrollBar {}
        onCountChanged: if (currentIndex < 0 && count > 0) currentIndex = 0

        RemoteKeys.onActivated: if (currentIndex >= 0) root.opened(currentIndex)
        RemoteKeys.onLongPressed: if (currentIndex >= 0) root.held(currentIndex)
        // Page Up / Page Down: the remote's page actions, and the keyboard's own keys when the
        // key mapping gives those actions to other controls (the wheel by default).
        RemoteKeys.onAction: (event) => {
            if (event.name === "pageDown" || event.name === "pageUp")
                event.accepted = grid.page(event.name === "pageDown")
        }
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_PageDown || event.key === Qt.Key_PageUp)
                event.accepted = grid.page(event.key === Qt.Key_PageDown)
        }
        function page(down) {
            const perPage = root.columns * Math.max(1, Math.floor(grid.height / grid.cellHeight))
            grid.currentIndex = ContentGridGeometry.pagedIndex(grid.currentIndex, grid.count, perPage, down)
            grid.positionViewAtIndex(grid.currentIndex, GridView.Contain)
            return true
        }

        delegate: Item {
            id: cell
            required property int index
            required property string itemId
            required property string name
            required property string logo
            required property bool favorite
            required property bool selected
            width: grid.cellWidth
            height: grid.cellHeight
            z: tile.active ? 1 : 0

            ContentTile {
                id: tile
                width: root.tileWidth
                height: root.tileHeight
                posterStyle: root.posterStyle
                itemId: cell.itemId
                name: cell.name
                logo: cell.logo
                favorite: cell.favorite
                selected: cell.selected
                current: grid.activeFocus && cell.GridView.isCurrentItem
                onTapped: { grid.currentIndex = cell.index; root.opened(cell.index) }
                onLongPressed: { grid.currentIndex = cell.index; root.held(cell.index) }
            }
        }
    }
}
