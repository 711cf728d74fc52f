import QtQuick
import Kelm.Core
import Kelm.App

// The app's message bar: what a screen asked AppNavigator to show, for four seconds, in the
// colour of its kind. A click hides it early.
Rectangle {
    id: bar
    objectName: "messageBar"
    readonly property string text: AppNavigator.messageText
    // Info, success, error, notice: grey, green, red, amber.
    readonly property var kindColours: [Theme.snackbar, Theme.positive, Theme.negativeStrong, Theme.notice]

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
        // Dark text on the light amber.
        color: AppNavigator.messageKind === 3 ? Theme.background : Theme.text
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
