import QtQuick
import Kelm.Core
import Kelm.Intro

// The intro's lettering, top to bottom: the logo in two gold halves under a breathing
// glow, "P  R  O", and the tagline block. Each part follows its own timeline (0..1).
Column {
    id: column
    property real reveal: 0
    property real glow: 0
    property real tagline: 0

    readonly property color gold: Theme.introLogo
    // Room for the widest glow around the glyphs; the glows spill over the layout.
    readonly property real glowRoom: 100

    // The logo takes no room until it starts to show.
    Item {
        id: logo
        objectName: "logo"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: column.reveal > 0
        width: leftHalf.textWidth + rightHalf.textWidth
        height: leftHalf.textHeight
        opacity: Math.min(1, Math.max(0, column.reveal))
        scale: 0.8 + 0.2 * column.reveal

        readonly property var shadows: [
            { color: Qt.rgba(0.831, 0.686, 0.216, 0.4 + 0.35 * column.glow), blur: 20 + 30 * column.glow },
            { color: Qt.rgba(0, 0.898, 1, 0.12 + 0.12 * column.glow), blur: 40 + 20 * column.glow },
            { color: Qt.rgba(1, 1, 1, 0.12), blur: 5 }
        ]

        IntroGlowText {
            id: leftHalf
            x: -padding
            y: -padding
            padding: column.glowRoom
            text: "KE"
            font.pixelSize: 110
            font.weight: Font.Black
            font.letterSpacing: 2
            colors: [Theme.introLogoHighlight, Theme.introLogo, Theme.introLogoShadow]
            shadows: logo.shadows
        }
        IntroGlowText {
            id: rightHalf
            x: leftHalf.textWidth - padding
            y: -padding
            padding: column.glowRoom
            text: "LM"
            font: leftHalf.font
            colors: [Theme.introLogoHighlight, Theme.introLogoBright, Theme.introLogo]
            shadows: logo.shadows
        }
    }

    Item { width: 1; height: 8 }

    Text {
        objectName: "proLine"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "P  R  O"
        color: Theme.introSubtitle
        font.pixelSize: 14
        font.weight: Font.Light
        font.letterSpacing: 12
        opacity: 0.6 * column.reveal
    }

    Item { width: 1; height: 40 }

    Column {
        objectName: "taglineBlock"
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 14
        opacity: column.tagline
        transform: Translate { y: 30 * (1 - column.tagline) }

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 180
            height: 1
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(Theme.introLogo.r, Theme.introLogo.g, Theme.introLogo.b, 0) }
                GradientStop { position: 0.5; color: column.gold }
                GradientStop { position: 1; color: Qt.rgba(Theme.introLogo.r, Theme.introLogo.g, Theme.introLogo.b, 0) }
            }
        }
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: taglineText.textWidth
            height: taglineText.textHeight
            IntroGlowText {
                id: taglineText
                x: -padding
                y: -padding
                padding: 40
                text: "it's my game"
                font.pixelSize: 17
                font.weight: Font.Light
                font.italic: true
                font.letterSpacing: 5
                colors: [column.gold]
                shadows: [{ color: Qt.rgba(Theme.introLogo.r, Theme.introLogo.g, Theme.introLogo.b, 0.667), blur: 20 }]
            }
        }
    }
}
