import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelm.Core
import Kelm.Ui
import Kelm.Home

// The home view of the category "All": "Reprendre la lecture", "Films Récents" and "Séries
// Récentes" over a backdrop of the poster under the pointer; "Aucun contenu trouvé." when
// all three are empty.
FocusScope {
    id: root
    objectName: "homeRows"
    required property HomeController controller

    // The backdrop: two layers cross-fading over 500 ms, keyed by the address; the newest
    // address goes to the layer behind, which then fades in as the other fades out.
    Item {
        id: backdrop
        objectName: "homeBackdrop"
        anchors.fill: parent
        readonly property string url: root.controller.backdropUrl
        property bool frontIsA: true
        onUrlChanged: {
            if (frontIsA) layerB.source = url
            else layerA.source = url
            frontIsA = !frontIsA
        }
        NetworkImageBox {
            id: layerA
            anchors.fill: parent
            fit: NetworkImage.Cover
            cacheWidth: 1280
            opacity: backdrop.frontIsA && source !== "" ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 500 } }
        }
        NetworkImageBox {
            id: layerB
            anchors.fill: parent
            fit: NetworkImage.Cover
            cacheWidth: 1280
            opacity: !backdrop.frontIsA && source !== "" ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 500 } }
        }
        // Darkened with black at 80 %.
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.8)
            visible: layerA.visible || layerB.visible
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 100
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: scroller.width
            spacing: 24
            Item { Layout.preferredHeight: 0 }

            HomeRow {
                id: continueRow
                objectName: "continueRow"
                title: "Reprendre la lecture"
                colour: Theme.accent
                model: root.controller.continueWatching
                delegate: ContinueWatchingCard {
                    required property int index
                    activeFocusOnTab: false
                    focus: ListView.isCurrentItem
                    onOpen: root.controller.openRowItem(HomeController.ContinueRow, index)
                    onRemove: root.controller.removeContinueWatchingEntry(itemId)
                }
                onActivated: (index) => root.controller.openRowItem(HomeController.ContinueRow, index)
            }
            HomeRow {
                id: moviesRow
                objectName: "moviesRow"
                title: "Films Récents"
                colour: Theme.filmsRow
                model: root.controller.recentMovies
                delegate: rowPoster
                property int rowKind: HomeController.MoviesRow
                onActivated: (index) => root.controller.openRowItem(rowKind, index)
                onHeld: (index) => root.controller.holdRowItem(rowKind, index)
            }
            HomeRow {
                id: seriesRow
                objectName: "seriesRow"
                title: "Séries Récentes"
                colour: Theme.seriesRow
                model: root.controller.recentSeries
                delegate: rowPoster
                property int rowKind: HomeController.SeriesRow
                onActivated: (index) => root.controller.openRowItem(rowKind, index)
                onHeld: (index) => root.controller.holdRowItem(rowKind, index)
            }
        }
    }

    // With nothing to show, the keys rest on this text: a row that emptied is hidden and
    // would leave them nowhere, and from here up and left still lead out.
    Text {
        id: emptyText
        objectName: "homeRowsEmpty"
        anchors.centerIn: parent
        visible: root.controller.rowsEmpty
        text: "Aucun contenu trouvé."
        color: Theme.textMuted
        font.pixelSize: 16
    }

    // The keys on one tile of a row (a Row of HomeController).
    function focusTile(row, index) {
        const view = [continueRow, moviesRow, seriesRow][row].view
        view.currentIndex = index
        view.forceActiveFocus()
    }

    // Focus lands on the first row that has something, also when the rows fill after the
    // focus came.
    function firstRow() {
        for (const r of [continueRow, moviesRow, seriesRow])
            if (r.view.count > 0)
                return r.view
        return null
    }
    function focusFirstRow() {
        if (!activeFocus)
            return
        const r = firstRow()
        for (const row of [continueRow, moviesRow, seriesRow])
            if (row.view.activeFocus && row.view.count > 0)
                return
        if (r)
            r.forceActiveFocus()
        else if (!emptyText.activeFocus)
            emptyText.forceActiveFocus()
    }
    onActiveFocusChanged: focusFirstRow()
    Connections { target: continueRow.view; function onCountChanged() { root.focusFirstRow() } }
    Connections { target: moviesRow.view; function onCountChanged() { root.focusFirstRow() } }
    Connections { target: seriesRow.view; function onCountChanged() { root.focusFirstRow() } }

    Component {
        id: rowPoster
        PosterCard {
            id: poster
            required property int index
            readonly property var rowView: ListView.view
            // The row moves its current card; the card only shows it.
            activeFocusOnTab: false
            focus: ListView.isCurrentItem
            onTapped: { rowView.currentIndex = index; rowView.parent.activated(index) }
            onLongPressed: { rowView.currentIndex = index; rowView.parent.held(index) }
            onHoverReported: (url) => root.controller.setHomeBackdrop(url)
        }
    }
}
