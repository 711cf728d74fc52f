import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelm.Core
import Kelm.Ui
import Kelm.Catalogue
import Kelm.Details

// The page of one series: the cover, name, genre and plot on the left; the season chips and
// the episode rows of the chosen season on the right, each row marked watched, in progress or
// selected from the resume positions (live). Loading, error with retry, and no episodes each
// have their own view. Select on a row plays the season from it (toggles it in multi-select),
// a long press starts multi-select; "LECTURE (n)" plays the selection and "TÉLÉCHARGER (n)"
// downloads it. Right from a row reaches its download button, Left comes back. Back closes
// the page.
FocusScope {
    id: screen
    objectName: "seriesDetailScreen"
    property var series
    readonly property alias controller: controller
    readonly property SeriesDetail detail: controller.detail

    focus: true
    RemoteKeys.onAction: (event) => event.accepted = controller.handleAction(event.action)
    Component.onCompleted: controller.open(series)

    SeriesDetailController { id: controller }

    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceDim
    }

    Rectangle {
        id: appBar
        width: parent.width
        height: 56
        color: Theme.appBar
        CircleIconButton {
            objectName: "seriesBack"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            iconName: "arrow_back"
            color: Theme.onSurface
            onTapped: controller.close()
        }
        Text {
            objectName: "seriesTitle"
            anchors.left: parent.left
            anchors.leftMargin: 64
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: screen.detail ? screen.detail.title : ""
            color: Theme.onSurface
            font.pixelSize: 20
            font.bold: true
            elide: Text.ElideRight
        }
    }

    Loader {
        id: body
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        focus: true
        sourceComponent: !screen.detail || screen.detail.body === SeriesDetail.Loading ? loadingView
                       : screen.detail.body === SeriesDetail.Failed ? failedView : contentView
        // Each view takes the keys as it comes.
        onLoaded: item.forceActiveFocus()
    }

    Component {
        id: loadingView
        Item {
            objectName: "seriesLoading"
            Column {
                anchors.centerIn: parent
                spacing: 16
                BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: true }
                Text {
                    text: Texts.tr("loading")
                    color: Theme.textSecondary
                    font.pixelSize: 16
                }
            }
        }
    }

    Component {
        id: failedView
        FocusScope {
            objectName: "seriesFailed"
            Column {
                anchors.centerIn: parent
                spacing: 16
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    font.family: Icons.family
                    font.pixelSize: 56
                    color: Theme.negative
                    text: Icons.named("error_outline")
                }
                Text {
                    objectName: "seriesError"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: screen.detail.errorText
                    color: Theme.onSurface
                    font.pixelSize: 16
                }
                PillButton {
                    objectName: "retryButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    focus: true
                    iconName: "refresh"
                    label: Texts.tr("try_again")
                    tint: Theme.accent
                    // After the handler: the retry replaces this view (and this button).
                    onActivated: Qt.callLater(screen.detail.retry)
                }
            }
        }
    }

    Component {
        id: contentView
        FocusScope {
            objectName: "seriesContent"

            // Left column: cover, name, genre, plot and the metadata button.
            ColumnLayout {
                id: left
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.margins: 20
                width: 320
                spacing: 12
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(400, left.height * 0.5)
                    radius: 12
                    color: Theme.imageWell
                    NetworkImageBox {
                        anchors.fill: parent
                        source: screen.detail.cover
                        radius: 12
                        cacheWidth: 320
                    }
                }
                Text {
                    objectName: "seriesName"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: screen.detail.title
                    color: Theme.onSurface
                    font.pixelSize: 24
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "seriesGenre"
                    Layout.fillWidth: true
                    text: Texts.tr("genre") + " : " + (screen.detail.genre.length > 0 ? screen.detail.genre : "?")
                    color: Theme.textSecondary
                    font.pixelSize: 14
                }
                Flickable {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    contentWidth: width
                    contentHeight: plot.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    Text {
                        id: plot
                        objectName: "seriesPlot"
                        width: parent.width
                        text: screen.detail.plot.length > 0 ? screen.detail.plot : Texts.tr("no_desc")
                        color: Theme.textSoft
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignJustify
                    }
                }
                PillButton {
                    objectName: "tmdbButton"
                    // The keys start here when no episode is listed.
                    focus: screen.detail.body !== SeriesDetail.Episodes
                    Layout.alignment: Qt.AlignHCenter
                    iconName: "search"
                    label: Texts.tr("tmdb_info")
                    tint: Theme.selection
                    outlined: true
                    onActivated: Qt.callLater(screen.detail.refreshTmdbInfo) // it shows the loading view in place of this one
                }
            }

            // Right column: the season bar, then the rows.
            Item {
                anchors.left: left.right
                anchors.leftMargin: 20
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.top: parent.top
                anchors.bottom: parent.bottom

                Item {
                    id: seasonBar
                    objectName: "seasonBar"
                    width: parent.width
                    height: visible ? 70 : 0
                    visible: screen.detail.seasonKeys.length > 0

                    ListView {
                        id: chips
                        objectName: "seasonChips"
                        anchors.left: parent.left
                        anchors.right: multiButton.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        height: 40
                        orientation: ListView.Horizontal
                        spacing: 8
                        clip: true
                        activeFocusOnTab: true
                        keyNavigationEnabled: false
                        model: screen.detail.seasonKeys
                        currentIndex: screen.detail.seasonKeys.indexOf(screen.detail.selectedSeason)
                        RemoteKeys.onActivated: if (currentIndex >= 0) screen.detail.selectSeason(model[currentIndex])
                        delegate: Rectangle {
                            id: chip
                            required property int index
                            required property string modelData
                            readonly property bool chosen: modelData === screen.detail.selectedSeason
                            objectName: "seasonChip_" + modelData
                            RemoteKeys.onActivated: screen.detail.selectSeason(chip.modelData)
                            RemoteKeys.movesFocus: false
                            width: chipText.implicitWidth + 28
                            height: 40
                            radius: 20
                            color: chosen ? Theme.caution : Theme.chip
                            border.width: chips.activeFocus && ListView.isCurrentItem ? 2 : 0
                            border.color: Theme.onSurface
                            Text {
                                id: chipText
                                anchors.centerIn: parent
                                text: Texts.tr("season") + " " + chip.modelData
                                color: Theme.onSurface
                                font.pixelSize: 14
                                font.bold: chip.chosen
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: screen.detail.selectSeason(chip.modelData)
                            }
                        }
                    }
                    CircleIconButton {
                        id: multiButton
                        objectName: "multiSelectButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        iconName: screen.detail.multiSelect ? "check_circle" : "check"
                        color: screen.detail.multiSelect ? Theme.selection : Theme.textMuted
                        tooltip: Texts.tr("multi_mode_label")
                        onTapped: screen.detail.toggleMultiSelect()
                        RemoteKeys.onActivated: screen.detail.toggleMultiSelect()
                        RemoteKeys.movesFocus: false
                    }
                }

                Column {
                    objectName: "noEpisodes"
                    anchors.centerIn: parent
                    visible: screen.detail.body === SeriesDetail.NoEpisodes
                    spacing: 12
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        font.family: Icons.family
                        font.pixelSize: 56
                        color: Theme.textFaint
                        text: Icons.named("tv")
                    }
                    Text {
                        text: Texts.tr("no_episodes")
                        color: Theme.textSecondary
                        font.pixelSize: 16
                    }
                }

                ListView {
                    id: episodes
                    objectName: "episodeList"
                    anchors.top: seasonBar.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    visible: screen.detail.body === SeriesDetail.Episodes
                    focus: visible
                    activeFocusOnTab: true
                    keyNavigationEnabled: false
                    clip: true
                    spacing: 6
                    bottomMargin: 80
                    boundsBehavior: Flickable.StopAtBounds
                    model: screen.detail.episodes
                    ScrollBar.vertical: ScrollBar {}
                    RemoteKeys.onActivated: if (currentIndex >= 0) screen.detail.tapEpisode(currentIndex)
                    RemoteKeys.onLongPressed: if (currentIndex >= 0) screen.detail.longPressEpisode(currentIndex)
                    // The current row's download button lies to its right; from a button, Left
                    // comes back to the rows (Up and Down go from button to button).
                    RemoteKeys.right: currentItem && currentItem.downloadButton.visible ? currentItem.downloadButton : null
                    delegate: EpisodeRow {
                        width: episodes.width
                        multiSelect: screen.detail.multiSelect
                        current: episodes.activeFocus && ListView.isCurrentItem
                        onTapped: { episodes.currentIndex = index; screen.detail.tapEpisode(index) }
                        onHeld: { episodes.currentIndex = index; screen.detail.longPressEpisode(index) }
                        onDownloadRequested: { episodes.currentIndex = index; controller.requestDownload(index) }
                        onLeftDownload: episodes.forceActiveFocus()
                    }
                }
            }

            Row {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 24
                spacing: 12
                visible: screen.detail.multiSelect && screen.detail.selectedCount > 0
                PillButton {
                    objectName: "downloadSelectionButton"
                    iconName: "download"
                    label: Texts.tr("download_selection") + " (" + screen.detail.selectedCount + ")"
                    tint: Theme.surfaceHigh
                    onActivated: controller.requestSelectionDownload()
                }
                PillButton {
                    objectName: "playSelectionButton"
                    iconName: "play_arrow"
                    label: Texts.tr("play") + " (" + screen.detail.selectedCount + ")"
                    tint: Theme.selection
                    onActivated: screen.detail.playSelected()
                }
            }
        }
    }
}
