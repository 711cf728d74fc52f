import QtQuick
import Kelm.Core
import Kelm.Ui

// The update tab's answer when no newer release is offered, or when no check is set up.
SectionCard {
    property bool notSetUp: false

    Row {
        spacing: 12
        Text {
            anchors.verticalCenter: parent.verticalCenter
            font.family: Icons.family
            font.pixelSize: 24
            color: notSetUp ? Theme.textSecondary : Theme.success
            text: Icons.named(notSetUp ? "info" : "check_circle")
        }
        Text {
            objectName: notSetUp ? "notSetUp" : "upToDate"
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.text
            font.pixelSize: 15
            text: Texts.tr(notSetUp ? "update_not_set_up" : "update_up_to_date")
        }
    }
}
