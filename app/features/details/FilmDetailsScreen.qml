import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelm.Core
import Kelm.Ui
import Kelm.Catalogue
import Kelm.Details

// The film details dialog over a black barrier: picture, name, year and rating (wide layout
// only), the description (completed from the metadata service when the item has none), the
// "Chercher TMDB" button and the main button (play a film, open a series' episodes). The wide
// layout is for windows wider than 600 px. The main button has the keys first; back closes.
FocusScope {
    id: screen
    objectName: "filmDetailsScreen"
    property var playlist
    property int startIndex: 0
    readonly property alias controller: controller
    readonly property FilmDetails details: controller.details
    readonly property bool wide: controller.wideLayout(width)

    focus: true
    RemoteKeys.onAction: (event) => event.accepted = controller.handleAction(event.action)
    Component.onCompleted: controller.open(playlist, startIndex)

    FilmDetailsController { id: controller }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
        opacity: 0.8
        MouseArea {
            anchors.fill: parent
            onClicked: controller.close()
        }
    }

    Rectangle {
        id: panel
        objectName: "filmDetailsPanel"
        anchors.centerIn: parent
        width: Math.min(screen.wide ? 1100 : 500, screen.width - 40)
        height: Math.min(750, screen.height - 40)
        radius: 16
        color: Theme.panel
        clip: true
        // Taps inside the panel stay there.
        MouseArea { anchors.fill: parent }

        Loader {
            id: layout
            anchors.fill: parent
            focus: true
            active: screen.details !== null
            sourceComponent: screen.wide ? wideLayout : narrowLayout
        }
    }

    Component {
        id: narrowLayout
        FocusScope {
            objectName: "narrowLayout"
            focus: true
            Flickable {
                anchors.fill: parent
                contentWidth: width
                contentHeight: column.implicitHeight + 40
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ColumnLayout {
                    id: column
                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 16
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: width * 9 / 16
                        color: Theme.background
                        radius: 10
                        NetworkImageBox {
                            anchors.fill: parent
                            visible: screen.details.image.length > 0
                            source: screen.details.image
                            radius: 10
                            cacheWidth: 500
                        }
                    }
                    Text {
                        objectName: "detailsName"
                        Layout.fillWidth: true
                        text: screen.details.name
                        color: Theme.onSurface
                        font.pixelSize: 22
                        font.bold: true
                        wrapMode: Text.Wrap
                    }
                    Text {
                        objectName: "description"
                        Layout.fillWidth: true
                        text: screen.details.description
                        color: Theme.textSoft
                        font.pixelSize: 15
                        wrapMode: Text.Wrap
                    }
                    PillButton {
                        objectName: "searchTmdbButton"
                        iconName: "search"
                        label: "Chercher TMDB"
                        tint: Theme.selection
                        outlined: true
                        onActivated: screen.details.searchTmdb()
                        Layout.alignment: Qt.AlignHCenter
                    }
                    PillButton {
                        objectName: "downloadButton"
                        visible: !screen.details.isSeries
                        iconName: "download"
                        label: Texts.tr("download_action")
                        tint: Theme.selection
                        outlined: true
                        onActivated: controller.requestDownload()
                        Layout.alignment: Qt.AlignHCenter
                    }
                    PillButton {
                        objectName: "mainButton"
                        iconName: screen.details.isSeries ? "view_list" : "play_arrow"
                        label: screen.details.mainButtonText(screen.wide)
                        tint: Theme.accent
                        onActivated: controller.activate()
                        Layout.fillWidth: true
                        Layout.preferredHeight: 50
                        focus: true
                    }
                }
            }
        }
    }

    Component {
        id: wideLayout
        FocusScope {
            objectName: "wideLayout"
            focus: true
            Rectangle {
                id: picture
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: parent.width * 0.4
                color: Theme.background
                NetworkImageBox {
                    anchors.fill: parent
                    visible: screen.details.image.length > 0
                    source: screen.details.image
                    cacheWidth: 440
                }
                Text {
                    anchors.centerIn: parent
                    visible: screen.details.image.length === 0
                    font.family: Icons.family
                    font.pixelSize: 64
                    color: Theme.textFaint
                    text: Icons.named("movie")
                }
            }
            ColumnLayout {
                anchors.left: picture.right
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.margins: 30
                spacing: 16
                Text {
                    objectName: "detailsName"
                    Layout.fillWidth: true
                    text: screen.details.name
                    color: Theme.onSurface
                    font.pixelSize: 28
                    font.bold: true
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                }
                Row {
                    spacing: 10
                    Rectangle {
                        objectName: "yearChip"
                        visible: screen.details.year.length > 0
                        width: yearText.implicitWidth + 20
                        height: 28
                        radius: 6
                        color: Theme.chip
                        Text {
                            id: yearText
                            anchors.centerIn: parent
                            text: screen.details.year
                            color: Theme.onSurface
                            font.pixelSize: 13
                        }
                    }
                    Rectangle {
                        objectName: "ratingChip"
                        visible: screen.details.rating.length > 0
                        width: ratingText.implicitWidth + 20
                        height: 28
                        radius: 6
                        color: Theme.favourite
                        Text {
                            id: ratingText
                            anchors.centerIn: parent
                            text: "IMDb " + screen.details.rating
                            color: Theme.background
                            font.pixelSize: 13
                            font.bold: true
                        }
                    }
                }
                Flickable {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    contentWidth: width
                    contentHeight: descriptionText.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    Text {
                        id: descriptionText
                        objectName: "description"
                        width: parent.width
                        text: screen.details.description
                        color: Theme.textSoft
                        font.pixelSize: 15
                        wrapMode: Text.Wrap
                        lineHeight: 1.3
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    PillButton {
                        objectName: "searchTmdbButton"
                        iconName: "search"
                        label: "Chercher TMDB"
                        tint: Theme.selection
                        outlined: true
                        onActivated: screen.details.searchTmdb()
                    }
                    PillButton {
                        objectName: "downloadButton"
                        visible: !screen.details.isSeries
                        iconName: "download"
                        label: Texts.tr("download_action")
                        tint: Theme.selection
                        outlined: true
                        onActivated: controller.requestDownload()
                    }
                    Item { Layout.fillWidth: true }
                    PillButton {
                        objectName: "mainButton"
                        iconName: screen.details.isSeries ? "view_list" : "play_arrow"
                        label: screen.details.mainButtonText(screen.wide)
                        tint: Theme.accent
                        onActivated: controller.activate()
                        focus: true
                    }
                }
            }
        }
    }
}
