import QtQuick
import Kelm.Core
import Kelm.Ui

// The update tab's answer when no newer release is offered.
SectionCard {
    Row {
        spacing: 12
        Text {
            anchors.verticalCenter: parent.verticalCenter
            font.family: Icons.family
            font.pixelSize: 24
            color: Theme.success
            text: Icons.named("check_circle")
        }
        Text {
            objectName: "upToDate"
            anchors.verticalCenter: parent.verticalCenter
            color: "white"
            font.pixelSize: 15
            text: Texts.tr("update_up_to_date")
        }
    }
}
