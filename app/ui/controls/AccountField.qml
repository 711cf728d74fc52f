import QtQuick
import QtQuick.Controls
import Kelm.Core

// A labelled text field of the add-account dialog. Up and down leave it, left and right at
// the ends of the text too; select moves on to `next`.
FocusScope {
    id: root
    property alias label: labelText.text
    property alias text: input.text
    property alias echoMode: input.echoMode
    property alias input: input
    property Item next: null
    property color accent: Theme.info

    implicitWidth: 300
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: 6
        Text {
            id: labelText
            width: parent.width
            color: input.activeFocus ? root.accent : Theme.textLabel
            font.pixelSize: 13
            horizontalAlignment: Text.AlignLeft
        }
        TextField {
            id: input
            width: parent.width
            focus: true
            color: Theme.text
            font.pixelSize: 15
            passwordCharacter: "•"
            selectByMouse: true
            leftPadding: 12
            rightPadding: 12
            horizontalAlignment: TextInput.AlignLeft
            RemoteKeys.next: root.next
            background: Rectangle {
                implicitHeight: 44
                radius: 8
                color: Theme.field
                border.width: input.activeFocus ? 2 : 1
                border.color: input.activeFocus ? root.accent : Theme.outlineStrong
            }
        }
    }
}
