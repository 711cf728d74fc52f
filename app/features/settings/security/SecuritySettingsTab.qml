import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui
import Kelm.Settings

// The security tab of the settings screen (index 5): the parental lock's switch, the PIN
// change and the groups it locks. Self-contained: the settings screen places it as the tab's
// page. While the lock is on, switching it off, changing the PIN and unlocking a group first
// ask for the current PIN.
Flickable {
    id: tab
    readonly property alias controller: controller

    contentWidth: width
    contentHeight: page.implicitHeight + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    SecurityTabController {
        id: controller
        onPinRequired: pinDialog.open()
        onChangePinDialogRequested: changePinDialog.open()
    }

    PinEntryDialog {
        id: pinDialog
        onUnlocked: controller.pinEntered()
        onRefused: controller.pinRefused()
    }
    ChangePinDialog {
        id: changePinDialog
        controller: controller
    }

    Column {
        id: page
        x: 24
        y: 24
        width: tab.width - 48
        spacing: 16

        SectionCard {
            // The lock's switch: no subtitle, red while on.
            Switch {
                id: activeSwitch
                objectName: "parentalSwitch"
                width: parent.width
                focus: true
                checked: controller.active
                onToggled: controller.requestActive(checked)
                Connections {
                    target: controller
                    // A refused PIN or a change elsewhere puts the switch where the lock is.
                    function onChanged() { activeSwitch.checked = Qt.binding(() => controller.active) }
                }
                indicator: Rectangle {
                    x: activeSwitch.width - width - activeSwitch.rightPadding
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 48
                    implicitHeight: 26
                    radius: 13
                    color: activeSwitch.checked ? Theme.negative : Theme.disabled
                    border.width: activeSwitch.activeFocus ? 2 : 0
                    border.color: Theme.focus
                    Rectangle {
                        x: activeSwitch.checked ? parent.width - width - 3 : 3
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        radius: 10
                        color: Theme.text
                        Behavior on x { NumberAnimation { duration: 120 } }
                    }
                }
                contentItem: Text {
                    rightPadding: 60
                    text: Texts.tr("activate_parental")
                    color: Theme.text
                    font.pixelSize: 16
                    font.bold: true
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }

        SectionCard {
            FocusScaleItem {
                id: changePinRow
                objectName: "changePinRow"
                width: parent.width
                height: 56
                activeScale: 1.02
                onTapped: controller.requestChangePin()
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 8
                    spacing: 14
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        font.family: Icons.family
                        font.pixelSize: 24
                        color: Theme.textLabel
                        text: Icons.named("lock")
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            text: Texts.tr("change_pin")
                            color: Theme.text
                            font.pixelSize: 15
                        }
                        Text {
                            objectName: "pinSubtitle"
                            text: "PIN: ••••"
                            color: Theme.textSecondary
                            font.pixelSize: 13
                        }
                    }
                }
                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: Icons.family
                    font.pixelSize: 22
                    color: Theme.textLabel
                    text: Icons.named("edit")
                }
            }
        }

        Text {
            text: Texts.tr("locked_folders")
            color: Theme.negative
            font.pixelSize: 16
            font.bold: true
        }

        Rectangle {
            objectName: "groupsBox"
            width: parent.width
            height: 200
            radius: 10
            color: Theme.transparent
            border.width: 1
            border.color: Theme.outlineStrong
            clip: true

            Text {
                objectName: "noGroups"
                anchors.centerIn: parent
                visible: controller.groups.length === 0
                text: Texts.tr("no_content")
                color: Theme.textSecondary
                font.pixelSize: 14
            }

            ListView {
                id: groupList
                objectName: "groupList"
                anchors.fill: parent
                anchors.margins: 4
                visible: controller.groups.length > 0
                model: controller.groups
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                keyNavigationEnabled: false
                // The remote moves into the list, then from group to group; select ticks.
                activeFocusOnTab: true
                ScrollBar.vertical: ScrollBar {}
                RemoteKeys.onActivated: if (currentItem) currentItem.requestToggle()
                delegate: CheckDelegate {
                    id: row
                    required property string modelData
                    required property int index
                    readonly property bool locked: controller.lockedGroups.indexOf(modelData) >= 0
                    objectName: "group_" + modelData
                    width: ListView.view.width
                    height: 44
                    checked: locked
                    text: modelData
                    highlighted: ListView.isCurrentItem && groupList.activeFocus
                    function requestToggle() { controller.requestToggleGroup(modelData) }
                    // The controller decides; the box follows the lock's list.
                    onClicked: {
                        checked = Qt.binding(() => row.locked)
                        requestToggle()
                    }
                    contentItem: Row {
                        spacing: 12
                        leftPadding: 4
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            font.family: Icons.family
                            font.pixelSize: 20
                            color: row.locked ? Theme.negative : Theme.textSecondary
                            text: Icons.named(row.locked ? "lock" : "lock_open")
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: row.width - 110
                            elide: Text.ElideRight
                            text: row.modelData
                            color: row.locked ? Theme.negative : Theme.text
                            font.pixelSize: 14
                        }
                    }
                    indicator: Rectangle {
                        x: row.width - width - 14
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: 20
                        implicitHeight: 20
                        radius: 4
                        color: row.checked ? Theme.negative : Theme.transparent
                        border.width: 2
                        border.color: row.checked ? Theme.negative : Theme.textSecondary
                        Text {
                            anchors.centerIn: parent
                            visible: row.checked
                            font.family: Icons.family
                            font.pixelSize: 16
                            color: Theme.text
                            text: Icons.named("check")
                        }
                    }
                    background: Rectangle {
                        color: row.highlighted || row.hovered || row.activeFocus ? Theme.cardRaised : Theme.transparent
                        radius: 6
                    }
                }
            }
        }
    }
}
