import QtQuick
import Kelm.Core
import Kelm.Intro

// The first screen of every start: stars rush past, particles gather into the logo's
// letters, rings of light turn round the logo, and everything fades to black, 7.8 s in all
// with its own sound. Enter, Escape or Back end it early. When it is over it says
// `finished`, once; the next screen then fades in over `handOverFadeMs`.
Rectangle {
    id: screen
    objectName: "introScreen"
    color: Theme.background

    // False shows one still moment, for pictures and tests: nothing runs or plays, and the
    // timelines below keep whatever progress they are given.
    property bool live: true
    readonly property int handOverFadeMs: controller.handOverFadeMs
    readonly property alias controller: controller
    signal finished()

    Keys.onPressed: (event) => event.accepted = controller.onIntroKey(event.key, event.modifiers)

    // The timelines, each running from 0 to 1; the controller says when each one starts.
    QtObject { id: starsTime; objectName: "starsTime"; property real progress: 0 }
    QtObject { id: particlesTime; objectName: "particlesTime"; property real progress: 0 }
    QtObject { id: spinTime; objectName: "spinTime"; property real progress: 0 }
    QtObject { id: revealTime; objectName: "revealTime"; property real progress: 0 }
    QtObject { id: pulseTime; objectName: "pulseTime"; property real progress: 0 }
    QtObject { id: shakeTime; objectName: "shakeTime"; property real progress: 0 }
    QtObject { id: taglineTime; objectName: "taglineTime"; property real progress: 0 }
    QtObject { id: fadeTime; objectName: "fadeTime"; property real progress: 0 }

    NumberAnimation { id: starsRun; target: starsTime; property: "progress"; from: 0; to: 1; duration: 2200 * controller.timeScale }
    NumberAnimation { id: particlesRun; target: particlesTime; property: "progress"; from: 0; to: 1; duration: 1600 * controller.timeScale }
    NumberAnimation { id: revealRun; target: revealTime; property: "progress"; from: 0; to: 1; duration: 900 * controller.timeScale }
    NumberAnimation { id: shakeRun; target: shakeTime; property: "progress"; from: 0; to: 1; duration: 500 * controller.timeScale }
    NumberAnimation { id: taglineRun; target: taglineTime; property: "progress"; from: 0; to: 1; duration: 900 * controller.timeScale }
    NumberAnimation { id: fadeRun; target: fadeTime; property: "progress"; from: 0; to: 1; duration: 900 * controller.timeScale }
    // The rings' turn and the glow's breath run from the start, for ever.
    NumberAnimation {
        target: spinTime; property: "progress"; from: 0; to: 1; duration: 8000 * controller.timeScale
        loops: Animation.Infinite; running: screen.live
    }
    SequentialAnimation {
        loops: Animation.Infinite; running: screen.live
        NumberAnimation { target: pulseTime; property: "progress"; from: 0; to: 1; duration: 2200 * controller.timeScale }
        NumberAnimation { target: pulseTime; property: "progress"; from: 1; to: 0; duration: 2200 * controller.timeScale }
    }

    IntroController {
        id: controller
        autoStart: screen.live
        window: screen.Window.window
        onStarsStarted: starsRun.start()
        onParticlesStarted: particlesRun.start()
        onLogoRevealStarted: revealRun.start()
        onShakeStarted: shakeRun.start()
        onTaglineStarted: taglineRun.start()
        onFadeOutStarted: fadeRun.start()
        onFinished: screen.finished()
    }

    IntroScene { id: introScene }

    Item {
        id: stage
        objectName: "introStage"
        anchors.fill: parent
        opacity: Math.min(1, Math.max(0, 1 - fadeTime.progress))
        readonly property real glow: pulseTime.progress * revealTime.progress

        IntroBackdropPainter { anchors.fill: parent }
        StarfieldPainter {
            anchors.fill: parent
            scene: introScene
            progress: starsTime.progress
        }
        // Each glow is painted at a quarter of the resolution under the sharp layer.
        Repeater {
            model: [true, false]
            LogoParticlePainter {
                required property bool modelData
                anchors.fill: parent
                visible: particlesTime.progress > 0
                glow: modelData
                textureSize: glow ? Qt.size(Math.ceil(width / 4), Math.ceil(height / 4)) : Qt.size(width, height)
                scene: introScene
                progress: particlesTime.progress
            }
        }
        // The rings reach about 430 px from the centre, the glow 340 px.
        Repeater {
            model: [true, false]
            LightRingPainter {
                required property bool modelData
                objectName: glow ? "ringGlow" : "rings"
                anchors.centerIn: parent
                width: 880
                height: 880
                visible: revealTime.progress > 0
                glow: modelData
                textureSize: glow ? Qt.size(220, 220) : Qt.size(width, height)
                scene: introScene
                angle: 2 * Math.PI * spinTime.progress
                ringOpacity: revealTime.progress
            }
        }
        CentreGlowPainter {
            anchors.centerIn: parent
            width: 680
            height: 680
            visible: stage.glow > 0
            radius: 280 + 60 * stage.glow
            intensity: stage.glow
            color: Theme.introRing
        }

        // The lettering shakes once: two faint copies slide apart and back.
        Item {
            id: shaker
            anchors.fill: parent
            readonly property real offset: 6 * Math.sin(Math.PI * shakeTime.progress)

            Repeater {
                model: [{ shift: -1, opacity: 0.25 }, { shift: 1, opacity: 0.2 }, { shift: 0, opacity: 1 }]
                IntroLogoColumn {
                    required property var modelData
                    objectName: modelData.shift === 0 ? "logoColumn" : "logoCopy"
                    anchors.centerIn: parent
                    anchors.horizontalCenterOffset: modelData.shift * shaker.offset
                    opacity: modelData.opacity
                    visible: modelData.shift === 0 || shaker.offset >= 0.5
                    reveal: revealTime.progress
                    glow: stage.glow
                    tagline: taglineTime.progress
                }
            }
        }

        Text {
            objectName: "versionLabel"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 24
            text: "v4.0"
            color: Theme.introTagline
            font.pixelSize: 12
            opacity: 0.25 * taglineTime.progress
        }
    }
}
