import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Ui

// One line of the home sidebar's list, drawn by its kind: a top entry (All, favourites), a
// section title, a section's icon in the narrow sidebar, or a category row.
FocusScaleItem {
    id: entry
    required property string kind
    required property string key
    required property string label
    required property string shortLabel
    required property int count
    required property string section
    required property string icon
    required property bool selected
    required property bool locked
    required property bool open
    property bool expanded: true
    property bool favoritesAmber: true
    property color sectionColor: Theme.textSecondary
    signal activated()

    objectName: "entry_" + kind + "_" + key
    height: kind === "row" ? 38 : 48
    activeScale: 1.02
    frameRadius: 6
    onTapped: activated()

    readonly property bool isFavorites: kind === "top" && count >= 0
    readonly property color topColor: selected ? Theme.accent
                                               : (isFavorites && favoritesAmber ? Theme.favourite : Theme.textSecondary)

    // Top entries.
    Item {
        anchors.fill: parent
        visible: entry.kind === "top"
        Rectangle {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            radius: 8
            visible: entry.selected
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.15)
            Rectangle {
                width: 4
                height: parent.height - 12
                anchors.verticalCenter: parent.verticalCenter
                radius: 2
                color: Theme.accent
            }
        }
        Text {
            id: topIcon
            objectName: "topIcon"
            x: entry.expanded ? 24 : (parent.width - width) / 2
            anchors.verticalCenter: parent.verticalCenter
            font.family: Icons.family
            font.pixelSize: 22
            color: entry.topColor
            text: Icons.named(entry.icon)
            ToolTip.visible: !entry.expanded && entry.hovered
            ToolTip.text: entry.label
            // The count as a red badge in the narrow form, when there is something to count.
            Rectangle {
                objectName: "countBadge"
                visible: !entry.expanded && entry.count > 0
                x: parent.width - width / 2
                y: parent.height - height / 2
                width: Math.max(16, badgeText.implicitWidth + 6)
                height: 16
                radius: 8
                color: Theme.negative
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: entry.count
                    color: Theme.text
                    font.pixelSize: 10
                    font.bold: true
                }
            }
        }
        Text {
            anchors.left: topIcon.right
            anchors.leftMargin: 14
            anchors.right: countText.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            visible: entry.expanded
            text: entry.label
            elide: Text.ElideRight
            color: entry.selected ? Theme.accent : Theme.textDim
            font.pixelSize: 15
            font.bold: entry.selected
        }
        Text {
            id: countText
            objectName: "countText"
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            visible: entry.expanded && entry.count >= 0
            text: entry.count >= 0 ? entry.count : ""
            color: Theme.textMuted
            font.pixelSize: 12
        }
    }

    // Section titles (wide) and section icons (narrow).
    Item {
        anchors.fill: parent
        visible: entry.kind === "section" || entry.kind === "sectionIcon"
        Text {
            id: sectionIcon
            x: entry.kind === "section" ? 24 : (parent.width - width) / 2
            anchors.verticalCenter: parent.verticalCenter
            font.family: Icons.family
            font.pixelSize: 22
            color: entry.sectionColor
            text: Icons.named(entry.icon)
            ToolTip.visible: entry.kind === "sectionIcon" && entry.hovered
            ToolTip.text: entry.label
        }
        Text {
            anchors.left: sectionIcon.right
            anchors.leftMargin: 14
            anchors.right: arrow.left
            anchors.verticalCenter: parent.verticalCenter
            visible: entry.kind === "section"
            text: entry.label
            elide: Text.ElideRight
            color: Theme.text
            font.pixelSize: 14
            font.bold: true
        }
        Text {
            id: arrow
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            visible: entry.kind === "section"
            font.family: Icons.family
            font.pixelSize: 20
            color: Theme.textSecondary
            text: Icons.named(entry.open ? "expand_less" : "expand_more")
        }
    }

    // Category rows.
    Item {
        anchors.fill: parent
        visible: entry.kind === "row"
        Rectangle {
            anchors.fill: parent
            visible: entry.selected
            color: Qt.rgba(1, 1, 1, 0.08)
        }
        TextMetrics {
            id: rowMetrics
            font: rowText.font
            text: rowText.text
        }
        Text {
            id: rowText
            objectName: "rowText"
            x: entry.expanded ? (entry.section.length > 0 ? 60 : 24) : 0
            // Measured apart: an elided text's implicit width follows its width.
            width: entry.expanded ? Math.min(Math.ceil(rowMetrics.advanceWidth), parent.width - x - 40) : parent.width
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: entry.expanded ? Text.AlignLeft : Text.AlignHCenter
            text: entry.expanded ? entry.label : entry.shortLabel
            elide: Text.ElideRight
            maximumLineCount: 1
            color: entry.expanded ? (entry.selected ? Theme.text : Theme.textDim)
                                  : (entry.selected ? Theme.selection : Theme.textSecondary)
            font.pixelSize: entry.expanded ? 14 : 13
            font.bold: entry.selected
        }
        Text {
            objectName: "lockMark"
            anchors.left: rowText.right
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            visible: entry.expanded && entry.locked
            font.family: Icons.family
            font.pixelSize: 14
            color: Theme.negative
            text: Icons.named("lock")
        }
    }
}
