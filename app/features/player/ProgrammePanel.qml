import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui
import Kelm.Playback
import Kelm.Player

// The channel's programmes in the side panel: a spinner while the guide loads, its error, the
// no-guide and no-programme texts, else one card per programme from two hours back, the
// current one tinted with its progress, each coming one with its record button (select on a
// card presses it).
FocusScope {
    id: root
    property PlaybackSession session
    property bool shown: false
    readonly property alias model: programmes
    signal toast(string text)

    ProgrammePanelModel {
        id: programmes
        session: root.session
        active: root.shown
        onToast: (text) => root.toast(text)
        // The current programme in view when the list is (re)built.
        onViewChanged: list.currentIndex = Math.max(0, currentRow)
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: programmes.state === "loading"
        visible: running
    }
    Text {
        objectName: "programmeMessage"
        anchors.centerIn: parent
        width: parent.width - 40
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        visible: text.length > 0
        text: programmes.state === "error" ? "Error EPG"
            : programmes.state === "noGuide" ? Texts.tr("no_guide")
            : programmes.state === "noProgramme" ? Texts.tr("no_program") : ""
        color: programmes.state === "error" ? Theme.negative : Theme.textSecondary
        font.pixelSize: 15
    }

    ListView {
        id: list
        objectName: "programmeList"
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        visible: programmes.state === "list"
        focus: true
        clip: true
        spacing: 8
        model: programmes
        keyNavigationEnabled: false
        RemoteKeys.onActivated: programmes.scheduleRecording(currentIndex)
        delegate: Rectangle {
            id: card
            required property int index
            required property string title
            required property string startText
            required property string endText
            required property string lengthText
            required property string timing
            required property real progress
            readonly property bool current: timing === "current"
            readonly property bool past: timing === "past"
            readonly property bool coming: timing === "coming"
            readonly property bool selected: ListView.isCurrentItem && list.activeFocus
            objectName: "programmeCard_" + index
            width: ListView.view.width
            height: body.implicitHeight + 20
            radius: 8
            color: current ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18)
                 : past ? Qt.rgba(1, 1, 1, 0.03) : Qt.rgba(1, 1, 1, 0.07)
            border.width: current || selected ? 1 : 0
            border.color: selected ? Theme.onSurface : Theme.accent

            Column {
                id: body
                x: 10
                y: 10
                width: parent.width - 20
                spacing: 6
                Row {
                    width: parent.width
                    spacing: 10
                    Text {
                        id: startLabel
                        text: card.startText
                        color: card.current ? Theme.accent : card.past ? Theme.textSecondary : Theme.textDim
                        font.pixelSize: 14
                        font.bold: true
                    }
                    Text {
                        objectName: "programmeTitle"
                        width: parent.width - startLabel.width - 10
                        text: card.title
                        color: card.past ? Theme.textSecondary : Theme.onSurface
                        font.pixelSize: 14
                        font.bold: card.current
                        elide: Text.ElideRight
                    }
                }
                ProgressBar {
                    visible: card.current
                    width: parent.width
                    height: 3
                    from: 0
                    to: 1
                    value: card.progress
                }
                Text {
                    visible: card.current
                    width: parent.width
                    horizontalAlignment: Text.AlignRight
                    text: "Fin : " + card.endText
                    color: Theme.accent
                    font.pixelSize: 12
                    font.bold: true
                }
                Text {
                    objectName: "programmeLength"
                    visible: !card.current
                    leftPadding: startLabel.width + 10
                    text: card.lengthText
                    color: Theme.textSecondary
                    font.pixelSize: 11
                }
                Item {
                    visible: card.coming
                    width: parent.width
                    height: recordButton.height
                    AbstractButton {
                        id: recordButton
                        objectName: "recordProgramme"
                        anchors.right: parent.right
                        focusPolicy: Qt.NoFocus
                        implicitWidth: recordRow.implicitWidth + 16
                        implicitHeight: 28
                        background: Rectangle {
                            radius: 6
                            color: recordButton.hovered ? Qt.rgba(1, 1, 1, 0.08) : Theme.transparent
                        }
                        contentItem: Row {
                            id: recordRow
                            spacing: 6
                            leftPadding: 8
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                font.family: Icons.family
                                font.pixelSize: 16
                                color: Theme.negative
                                text: Icons.named("fiber_manual_record")
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: Texts.tr("record_btn")
                                color: Theme.negative
                                font.pixelSize: 12
                                font.bold: true
                            }
                        }
                        onClicked: programmes.scheduleRecording(card.index)
                    }
                }
            }
        }
    }
}
