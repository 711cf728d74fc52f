import QtQuick
import Kelm.Core
import Kelm.App

// The app's message bar: what a screen asked AppNavigator to show, for four seconds, in the
// colour of its kind. A click hides it early.
Rectangle {
    id: bar
    objectName: "messageBar"
    readonly property string text: AppNavigator.messageText
    // Info, success, error: grey, green, red.
    readonly property var kindColours: [Theme.snackbar, Theme.green, Theme.redDark]

    visible: AppNavigator.messageVisible
    height: messageText.implicitHeight + 28
    color: kindColours[AppNavigator.messageKind]

    Text {
        id: messageText
        objectName: "messageText"
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        text: bar.text
        color: "white"
        font.family: Theme.fontFamily
        font.pixelSize: 15
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.Wrap
    }
    MouseArea {
        anchors.fill: parent
        onClicked: AppNavigator.dismissMessage()
    }
}
