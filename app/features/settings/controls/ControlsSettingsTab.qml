import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelm.Core
import Kelm.Ui
import Kelm.Settings

// The controls tab of the settings: one row per action with the key or mouse button bound to
// it; a row opens the capture dialog, the reset button brings the defaults back. It follows
// the key mapping, so a change shows at once. Self-contained: the settings screen places it.
FocusScope {
    id: tab
    objectName: "controlsSettingsTab"
    implicitWidth: 720
    implicitHeight: header.height + 16 + rows.contentHeight

    readonly property alias bindings: bindings

    KeyBindingsModel {
        id: bindings
    }

    function openCapture(row) {
        if (row < 0 || row >= rows.count)
            return
        rows.currentIndex = row
        captureComponent.createObject(tab, { bindings: bindings, row: row,
                                             actionText: Texts.tr(rows.currentItem.titleKey) }).open()
    }

    Component {
        id: captureComponent
        KeyCaptureDialog {
            onClosed: { rows.forceActiveFocus(); destroy() }
        }
    }

    RowLayout {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 52
        spacing: 12

        Text {
            objectName: "shortcutsTitle"
            Layout.fillWidth: true
            text: Texts.tr("shortcuts_title")
            color: Theme.text
            font.pixelSize: 20
            font.bold: true
            elide: Text.ElideRight
        }
        Button {
            id: resetButton
            objectName: "resetButton"
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            leftPadding: 14
            rightPadding: 16
            topPadding: 8
            bottomPadding: 8
            onClicked: bindings.resetKeyMapping()
            contentItem: Row {
                spacing: 8
                AccountIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    code: 0xE8B3 // restore
                    size: 20
                    color: Theme.accent
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Texts.tr("reset_btn")
                    color: Theme.accent
                    font.pixelSize: 14
                    font.bold: true
                }
            }
            background: Rectangle {
                radius: 8
                color: resetButton.down ? Theme.surfaceHigh : resetButton.hovered ? Theme.surface : Theme.transparent
                border.width: resetButton.activeFocus ? 2 : 0
                border.color: Theme.focus
            }
        }
    }

    ListView {
        id: rows
        objectName: "bindingRows"
        anchors.top: header.bottom
        anchors.topMargin: 16
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        focus: true
        activeFocusOnTab: true
        keyNavigationEnabled: false
        highlightFollowsCurrentItem: false
        boundsBehavior: Flickable.StopAtBounds
        model: bindings
        currentIndex: 0
        ScrollBar.vertical: ScrollBar {}

        RemoteKeys.onActivated: tab.openCapture(rows.currentIndex)

        delegate: Item {
            id: row
            required property int index
            required property string titleKey
            required property string label
            readonly property bool current: rows.activeFocus && ListView.isCurrentItem

            width: rows.width
            height: 52

            Rectangle {
                anchors.fill: parent
                radius: 8
                color: row.current ? Theme.surfaceHigh : area.containsMouse ? Theme.surface : Theme.transparent
                border.width: row.current ? 2 : 0
                border.color: Theme.focus
            }
            Text {
                objectName: "actionTitle"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: chip.left
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.tr(row.titleKey)
                color: Theme.text
                font.pixelSize: 15
                elide: Text.ElideRight
            }
            Rectangle {
                id: chip
                objectName: "bindingChip"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(64, chipText.implicitWidth + 28)
                height: 32
                radius: 16
                color: Theme.chip
                border.width: 1
                border.color: Theme.accent
                Text {
                    id: chipText
                    objectName: "bindingLabel"
                    anchors.centerIn: parent
                    text: row.label
                    color: Theme.text
                    font.pixelSize: 14
                    font.bold: true
                }
            }
            // The thin divider under every row but the last.
            Rectangle {
                visible: row.index < rows.count - 1
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Theme.hairline
            }
            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: { rows.forceActiveFocus(); tab.openCapture(row.index) }
            }
        }
    }
}
