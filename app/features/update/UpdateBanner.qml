import QtQuick
import QtQuick.Layouts
import Kelm.Core
import Kelm.Ui
import Kelm.Update

// The slim strip at the top of the home screen's body that announces a newer release. It
// slides down over 350 ms when it is first built; an answer that comes later shows it at
// once. An optional release can be closed (it folds up and stays away for the life of this
// banner); a mandatory one can't.
//
// The composition places it in the home screen's banner slot and opens the settings screen
// on the update tab on openUpdateTab.
Item {
    id: banner
    signal openUpdateTab()

    readonly property alias controller: controller
    // 0 folded, 1 open: drives the height, anchored at the top edge.
    property real reveal: 0
    readonly property bool folding: foldAnimation.running

    width: parent ? parent.width : implicitWidth
    implicitWidth: 640
    implicitHeight: controller.shown ? Math.round(body.implicitHeight * reveal) : 0
    height: implicitHeight
    Layout.fillWidth: true
    Layout.preferredHeight: implicitHeight
    clip: true

    UpdateBannerController {
        id: controller
    }

    Component.onCompleted: slideIn.start()

    NumberAnimation {
        id: slideIn
        target: banner
        property: "reveal"
        from: 0
        to: 1
        duration: 350
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.0, 0.0, 0.58, 1.0, 1.0, 1.0]
    }

    SequentialAnimation {
        id: foldAnimation
        NumberAnimation {
            target: banner
            property: "reveal"
            to: 0
            duration: 350
            easing.type: Easing.Bezier
            easing.bezierCurve: [0.0, 0.0, 0.58, 1.0, 1.0, 1.0]
        }
        ScriptAction { script: controller.markDismissed() }
    }

    // The close control: fold up, then stay dismissed.
    function close() {
        if (controller.mandatory || foldAnimation.running)
            return
        slideIn.stop()
        foldAnimation.start()
    }

    Rectangle {
        id: body
        objectName: "bannerBody"
        width: parent.width
        anchors.top: parent.top
        implicitHeight: row.implicitHeight + 20
        height: implicitHeight
        radius: 10
        color: Qt.rgba(panel.r, panel.g, panel.b, 0.92)
        border.width: 1
        border.color: controller.mandatory ? Theme.negativeOutline : Theme.infoStrong
        readonly property color panel: controller.mandatory ? Theme.negativeBanner : Theme.infoBanner

        RowLayout {
            id: row
            x: 14
            y: 10
            width: parent.width - 28
            spacing: 12

            Rectangle {
                Layout.alignment: Qt.AlignVCenter
                width: 34
                height: 34
                radius: 17
                color: Qt.rgba(1, 1, 1, 0.15)
                Text {
                    anchors.centerIn: parent
                    font.family: Icons.family
                    font.pixelSize: 20
                    color: Theme.text
                    text: Icons.named("system_update")
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "bannerTitle"
                    Layout.fillWidth: true
                    color: Theme.text
                    font.bold: true
                    font.pixelSize: 14
                    elide: Text.ElideRight
                    text: Texts.tr("update_available") + " — v" + controller.version
                }
                Text {
                    objectName: "bannerNotes"
                    Layout.fillWidth: true
                    visible: controller.notes.length > 0
                    color: Qt.rgba(1, 1, 1, 0.8)
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    text: controller.notesPreview
                }
            }

            Rectangle {
                id: installButton
                objectName: "bannerInstall"
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: installLabel.implicitWidth + 28
                implicitHeight: 32
                radius: 16
                color: installArea.containsMouse || installButton.activeFocus ? Theme.infoHover : Theme.focus
                activeFocusOnTab: true
                Text {
                    id: installLabel
                    anchors.centerIn: parent
                    font.bold: true
                    font.pixelSize: 13
                    color: body.panel
                    text: Texts.tr("update_install_btn")
                }
                MouseArea {
                    id: installArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: banner.openUpdateTab()
                }
                RemoteKeys.onActivated: banner.openUpdateTab()
                RemoteKeys.movesFocus: false
            }

            CloseBadge {
                objectName: "bannerClose"
                Layout.alignment: Qt.AlignVCenter
                visible: !controller.mandatory
                size: 24
                backgroundColor: Qt.rgba(1, 1, 1, 0.15)
                onTapped: banner.close()
            }
        }
    }
}
