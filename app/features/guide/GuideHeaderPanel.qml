import QtQuick
import Kelm.Core
import Kelm.Ui
import Kelm.Playback
import Kelm.Guide

// The top of the guide: the back button, the selected programme and the live preview, which,
// tapped, hands its channel back (or plays it).
Item {
    id: panel
    required property GuideController controller

    Rectangle {
        anchors.fill: parent
        color: Theme.panel
        opacity: panel.controller.backgroundOpacity
    }

    CircleIconButton {
        id: back
        objectName: "guideBack"
        x: 16
        y: 16
        iconName: "arrow_back"
        color: Theme.text
        onTapped: panel.controller.close()
    }

    Column {
        id: details
        objectName: "guideDetails"
        anchors.left: back.right
        anchors.leftMargin: 20
        anchors.right: previewFrame.visible ? previewFrame.left : parent.right
        anchors.rightMargin: 24
        anchors.top: parent.top
        anchors.topMargin: 16
        spacing: 8

        Text {
            objectName: "guidePickProgramme"
            visible: !panel.controller.hasSelection
            color: Theme.textSecondary
            font.pixelSize: 18
            text: Texts.tr("guide_pick_programme")
        }
        Text {
            objectName: "guideSelectedTitle"
            visible: panel.controller.hasSelection
            width: parent.width
            color: Theme.text
            font.pixelSize: 24
            font.bold: true
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            text: panel.controller.selectedTitle
        }
        Text {
            objectName: "guideSelectedTimes"
            visible: panel.controller.hasSelection
            color: Theme.accent
            font.pixelSize: 15
            text: panel.controller.selectedTimes
        }
        Text {
            objectName: "guideSelectedDescription"
            visible: panel.controller.hasSelection
            width: parent.width
            color: Theme.textSecondary
            font.pixelSize: 14
            wrapMode: Text.Wrap
            maximumLineCount: 8
            elide: Text.ElideRight
            // What is left under the title and times.
            height: Math.min(implicitHeight, panel.height - y - 40)
            clip: true
            text: panel.controller.selectedDescription
        }
        Text {
            objectName: "guideReplayHint"
            visible: panel.controller.hasSelection
            color: Theme.caution
            font.pixelSize: 12
            font.italic: true
            text: Texts.tr("guide_hold_for_replay")
        }
    }

    // The preview: a small live picture of the channel, fitted inside its frame.
    Rectangle {
        id: previewFrame
        objectName: "guidePreview"
        visible: panel.controller.hasPreview
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        // Narrow windows get a smaller frame of the same shape.
        width: Math.min(400, panel.width * 0.4)
        height: width * 225 / 400
        color: Theme.video
        border.color: Theme.hairline
        border.width: 1
        clip: true

        StreamView {
            id: previewView
            objectName: "guidePreviewSurface"
            anchors.fill: parent
            anchors.margins: 1
            timeoutSeconds: 10
            fit: VideoFit.Contain
            url: panel.controller.previewSession.url
            volume: panel.controller.previewSession.volume
            httpUserAgent: panel.controller.previewSession.httpUserAgent
            httpReferrer: panel.controller.previewSession.httpReferrer
            Component.onCompleted: panel.controller.previewSession.surface = previewView
        }
        Text {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 8
            color: Theme.text
            font.pixelSize: 13
            style: Text.Outline
            styleColor: Theme.video
            text: panel.controller.previewName
        }
        TapHandler {
            onTapped: panel.controller.choosePreview()
        }
    }
}
