import QtQuick
import Kelm.Core

// A bold heading between the controls of a settings tab.
Text {
    width: parent ? parent.width : implicitWidth
    color: Theme.accent
    font.pixelSize: 15
    font.bold: true
    font.letterSpacing: 1
    topPadding: 8
}
