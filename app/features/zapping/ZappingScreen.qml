import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui
import Kelm.Playback
import Kelm.Zapping

// Full-screen surfing of live channels. What plays and what the keys do live in the
// controller; this file lays out the picture and its overlays and forwards input.
Item {
    id: root
    objectName: "zappingScreen"
    // Given by the navigator: the channels to surf.
    property var channels
    readonly property alias controller: controller

    focus: true
    Component.onCompleted: forceActiveFocus()

    ZappingController {
        id: controller
        channels: root.channels
        surface: view
        onFocusRequested: root.forceActiveFocus()
    }

    Keys.onPressed: (event) => {
        event.accepted = controller.onZappingKey(event.key, event.modifiers, event.isAutoRepeat)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    // 1. The picture: one surface for every channel.
    StreamView {
        id: view
        objectName: "zappingSurface"
        anchors.fill: parent
        httpUserAgent: controller.session.httpUserAgent
        httpReferrer: controller.session.httpReferrer
        url: controller.session.url
        volume: controller.session.volume
        fit: VideoFit.Contain
    }

    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: controller.showZapInfo()
    }
    DragHandler {
        target: null
        onActiveChanged: {
            if (active)
                return
            const v = centroid.velocity
            if (Math.abs(v.x) > Math.abs(v.y))
                controller.onHorizontalFling(v.x)
            else
                controller.onVerticalFling(v.y)
        }
    }

    // 2. Loading.
    BusyIndicator {
        objectName: "zappingSpinner"
        anchors.centerIn: parent
        width: 48
        height: 48
        running: controller.loading
        visible: running
    }

    // 3. The info bar.
    Rectangle {
        id: infoBar
        objectName: "zappingInfo"
        x: 32
        y: 32
        // A fixed share of the screen: its content fills it, eliding what is too long.
        width: Math.min(parent.width * 0.6, 620)
        height: infoRow.implicitHeight + 24
        radius: 12
        color: Qt.rgba(0, 0, 0, 0.72)
        opacity: controller.infoVisible ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 400 } }

        Row {
            id: infoRow
            x: 16
            y: 12
            spacing: 14
            width: infoBar.width - 32

            Item {
                visible: controller.channelLogo !== ""
                width: 48
                height: 48
                anchors.verticalCenter: parent.verticalCenter
                Image {
                    id: logo
                    anchors.fill: parent
                    source: controller.channelLogo
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    sourceSize: Qt.size(96, 96)
                }
                Text {
                    anchors.centerIn: parent
                    visible: logo.status === Image.Error
                    font.family: Icons.family
                    font.pixelSize: 36
                    color: Theme.textSecondary
                    text: Icons.named("tv")
                }
            }

            Column {
                spacing: 6
                width: infoRow.width - (controller.channelLogo !== "" ? 62 : 0)
                Row {
                    spacing: 10
                    width: parent.width
                    Rectangle {
                        objectName: "zappingNumber"
                        width: numberLabel.implicitWidth + 16
                        height: numberLabel.implicitHeight + 6
                        radius: 6
                        color: Theme.accent
                        Text {
                            id: numberLabel
                            anchors.centerIn: parent
                            text: controller.channelNumber
                            color: Theme.onAccent
                            font.pixelSize: 18
                            font.bold: true
                        }
                    }
                    Text {
                        objectName: "zappingName"
                        width: parent.width - numberLabel.implicitWidth - 26
                        anchors.verticalCenter: parent.verticalCenter
                        text: controller.channelName
                        elide: Text.ElideRight
                        color: Theme.onSurface
                        font.pixelSize: 22
                        font.bold: true
                    }
                }
                Column {
                    visible: controller.hasProgramme
                    spacing: 4
                    width: parent.width
                    Text {
                        objectName: "zappingProgramme"
                        width: parent.width
                        text: controller.programmeTitle
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.textSecondary
                        font.pixelSize: 16
                    }
                    Row {
                        spacing: 10
                        Text {
                            text: controller.programmeTimes
                            color: Theme.textMuted
                            font.pixelSize: 13
                        }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 120
                            height: 4
                            radius: 2
                            color: Theme.sliderInactive
                            Rectangle {
                                width: parent.width * controller.programmeProgress
                                height: parent.height
                                radius: 2
                                color: Theme.accent
                            }
                        }
                    }
                }
                Text {
                    objectName: "zappingNext"
                    visible: controller.nextProgrammeText !== ""
                    width: parent.width
                    text: "▸ " + controller.nextProgrammeText
                    elide: Text.ElideRight
                    color: Theme.textMuted
                    font.pixelSize: 13
                }
            }
        }
    }

    // 4. The number being typed.
    Rectangle {
        objectName: "zappingTypedNumber"
        visible: controller.typedNumber !== ""
        anchors.centerIn: parent
        width: typed.implicitWidth + 64
        height: typed.implicitHeight + 32
        radius: 16
        color: Qt.rgba(0, 0, 0, 0.75)
        border.width: 2
        border.color: Theme.accent
        Text {
            id: typed
            anchors.centerIn: parent
            text: controller.typedNumber
            color: Theme.accent
            font.pixelSize: 72
            font.weight: Font.Black
        }
    }

    // 5. Key hints.
    Column {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 32
        spacing: 8
        opacity: controller.infoVisible ? 0.5 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 400 } }
        Repeater {
            model: [{ "chip": "↑↓", "text": "zap_change_channel" },
                    { "chip": "0-9", "text": "zap_enter_number" },
                    { "chip": "Echap", "text": "zap_quit" }]
            delegate: Row {
                required property var modelData
                spacing: 10
                Rectangle {
                    width: 56
                    height: chipText.implicitHeight + 6
                    radius: 4
                    color: Theme.chip
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: modelData.chip
                        color: Theme.onSurface
                        font.pixelSize: 13
                        font.bold: true
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Texts.tr(modelData.text)
                    color: Theme.onSurface
                    font.pixelSize: 14
                }
            }
        }
    }

    // 6. Close, tappable even faded out.
    CircleIconButton {
        objectName: "zappingClose"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 24
        iconName: "close"
        opacity: controller.infoVisible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 400 } }
        onTapped: controller.close()
    }

    // 7. The next-channel strip along the right edge.
    Rectangle {
        objectName: "zappingNextStrip"
        visible: controller.infoVisible
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 84
        width: 60
        color: Qt.rgba(0, 0, 0, 0.15)
        Text {
            anchors.centerIn: parent
            font.family: Icons.family
            font.pixelSize: 32
            color: Theme.onSurface
            text: Icons.named("expand_less")
        }
        TapHandler {
            onTapped: controller.nextChannel()
        }
    }
}
