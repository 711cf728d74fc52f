import QtQuick
import Kelm.Core
import Kelm.Ui
import Kelm.Settings

// The accent colour section of the general settings: the eight presets and a preview of the
// current accent on sample elements.
Column {
    id: picker
    readonly property alias controller: controller
    readonly property color accent: controller.accent

    width: parent ? parent.width : 480
    spacing: 12

    AccentPickerController {
        id: controller
    }

    Row {
        spacing: 10
        Text {
            anchors.verticalCenter: parent.verticalCenter
            font.family: Icons.family
            font.pixelSize: 22
            color: picker.accent
            text: Icons.named("palette")
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 16
            font.bold: true
            color: Theme.text
            text: "Couleur d'accent"
        }
    }

    Text {
        font.pixelSize: 12
        color: Qt.rgba(1, 1, 1, 0.54)
        text: "Personnalise la couleur principale de l'interface"
    }

    Flow {
        objectName: "chips"
        width: picker.width
        spacing: 12
        Repeater {
            model: controller.presets
            AccentChip {
                required property var modelData
                objectName: "chip_" + modelData.key
                key: modelData.key
                label: modelData.label
                presetColor: modelData.color
                emoji: modelData.emoji
                tooltip: modelData.tooltip
                current: controller.currentKey === modelData.key
                onChosen: controller.choose(key)
            }
        }
    }

    Rectangle {
        objectName: "preview"
        width: picker.width
        implicitHeight: preview.implicitHeight + 32
        radius: 12
        color: Theme.panel
        border.width: 1
        border.color: Qt.rgba(picker.accent.r, picker.accent.g, picker.accent.b, 0.3)

        Column {
            id: preview
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12

            Row {
                spacing: 6
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: Icons.family
                    font.pixelSize: 16
                    color: picker.accent
                    text: Icons.named("visibility")
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    font.pixelSize: 13
                    font.bold: true
                    color: picker.accent
                    text: "Aperçu"
                }
            }

            Rectangle {
                width: parent.width
                height: 5
                radius: 2.5
                color: Qt.rgba(1, 1, 1, 0.1)
                Rectangle {
                    objectName: "previewProgress"
                    width: parent.width * 0.65
                    height: parent.height
                    radius: 2.5
                    color: picker.accent
                }
            }

            Row {
                spacing: 10
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: playText.implicitWidth + 20
                    height: 24
                    radius: 12
                    color: picker.accent
                    Text {
                        id: playText
                        anchors.centerIn: parent
                        font.pixelSize: 11
                        font.bold: true
                        color: Theme.text
                        text: "LECTURE"
                    }
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: hdText.implicitWidth + 14
                    height: 22
                    radius: 4
                    color: Qt.rgba(picker.accent.r, picker.accent.g, picker.accent.b, 0.15)
                    border.width: 1
                    border.color: Qt.rgba(picker.accent.r, picker.accent.g, picker.accent.b, 0.5)
                    Text {
                        id: hdText
                        anchors.centerIn: parent
                        font.pixelSize: 11
                        font.bold: true
                        color: picker.accent
                        text: "HD"
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: Icons.family
                    font.pixelSize: 20
                    color: picker.accent
                    text: Icons.named("favorite")
                }
            }
        }
    }
}
