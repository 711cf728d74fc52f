import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui

// A drop-down of the settings tabs that a remote drives: select opens the list of choices,
// up and down move in it, select chooses, back closes it. `choices` is a list of
// {label, value}; `currentIndex` -1 shows `fallbackText`.
Button {
    id: field
    property string label
    property string iconName
    property var choices: []
    property int currentIndex: -1
    property string fallbackText
    signal chosen(int index)

    implicitHeight: 58
    focusPolicy: Qt.StrongFocus
    onClicked: popup.open()

    contentItem: Item {
        Text {
            id: icon
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            visible: field.iconName !== ""
            font.family: Icons.family
            font.pixelSize: 22
            color: Theme.textSecondary
            text: field.iconName !== "" ? Icons.named(field.iconName) : ""
        }
        Column {
            anchors.left: icon.visible ? icon.right : parent.left
            anchors.leftMargin: icon.visible ? 12 : 0
            anchors.right: arrow.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                text: field.label
                color: Theme.textSecondary
                font.pixelSize: 12
                elide: Text.ElideRight
            }
            Text {
                objectName: "choiceValue"
                width: parent.width
                text: field.currentIndex >= 0 && field.currentIndex < field.choices.length
                      ? field.choices[field.currentIndex].label : field.fallbackText
                color: Theme.text
                font.pixelSize: 16
                elide: Text.ElideRight
            }
        }
        Text {
            id: arrow
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            font.family: Icons.family
            font.pixelSize: 22
            color: Theme.textSecondary
            text: Icons.named("expand_more")
        }
    }
    background: Rectangle {
        radius: 8
        color: Theme.field
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Theme.focus : Theme.outline
    }

    Popup {
        id: popup
        objectName: "choicePopup"
        parent: Overlay.overlay
        modal: true
        focus: true
        x: Math.round((parent.width - width) / 2)
        y: Math.round((parent.height - height) / 2)
        width: Math.min(420, parent.width - 48)
        height: Math.min(list.contentHeight + 24, parent.height - 48)
        padding: 12
        background: Rectangle { radius: 12; color: Theme.cardRaised; border.color: Theme.outline }
        onOpened: {
            list.currentIndex = Math.max(0, field.currentIndex)
            list.forceActiveFocus()
        }
        onClosed: field.forceActiveFocus()

        ListView {
            id: list
            objectName: "choiceList"
            anchors.fill: parent
            clip: true
            model: field.choices
            keyNavigationEnabled: false
            RemoteKeys.onActivated: list.choose(list.currentIndex)
            RemoteKeys.onAction: (event) => {
                if (event.action === 5) { // back
                    popup.close()
                    event.accepted = true
                }
            }
            function choose(index) {
                popup.close()
                if (index >= 0)
                    field.chosen(index)
            }
            delegate: Rectangle {
                required property int index
                required property var modelData
                width: ListView.view.width
                height: 44
                radius: 6
                color: ListView.isCurrentItem ? Theme.surfaceHigh : Theme.transparent
                border.width: ListView.isCurrentItem && list.activeFocus ? 2 : 0
                border.color: Theme.focus
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.label
                    color: index === field.currentIndex ? Theme.accent : Theme.text
                    font.pixelSize: 16
                    font.bold: index === field.currentIndex
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: list.choose(index)
                }
            }
        }
    }
}
