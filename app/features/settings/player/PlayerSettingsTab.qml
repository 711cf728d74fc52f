import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelm.Core
import Kelm.Settings

// Tab 1 of the settings screen: the guide's opacity, when the player hides its controls, the
// catch-up format and the media engine's interpolation, hardware decoding and buffer. Every
// control stores at once; surfaces opened afterwards use the engine options.
Flickable {
    id: tab
    readonly property Item firstFocus: opacityLess

    contentWidth: width
    contentHeight: column.implicitHeight + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        x: Math.max(24, (tab.width - width) / 2)
        y: 24
        width: Math.min(tab.width - 48, 820)
        spacing: 16

        SettingsSectionHeader { Layout.fillWidth: true; text: Texts.tr("interface_section") }
        Text {
            text: Texts.tr("epg_opacity")
            color: Theme.text
            font.pixelSize: 15
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            SettingsIconButton {
                id: opacityLess
                objectName: "opacityLess"
                iconName: "chevron_left"
                implicitWidth: 44
                implicitHeight: 44
                onClicked: PlayerSettings.epgOpacity = Math.max(0.3, Math.round((PlayerSettings.epgOpacity - 0.1) * 10) / 10)
            }
            Slider {
                id: opacity
                objectName: "opacitySlider"
                Layout.fillWidth: true
                focusPolicy: Qt.NoFocus
                from: 0.3
                to: 1.0
                stepSize: 0.1
                snapMode: Slider.SnapOnRelease
                value: PlayerSettings.epgOpacity
                onMoved: PlayerSettings.epgOpacity = value
                ToolTip {
                    parent: opacity.handle
                    visible: opacity.pressed
                    text: PlayerSettings.epgOpacityText
                }
            }
            SettingsIconButton {
                objectName: "opacityMore"
                iconName: "chevron_right"
                implicitWidth: 44
                implicitHeight: 44
                onClicked: PlayerSettings.epgOpacity = Math.min(1.0, Math.round((PlayerSettings.epgOpacity + 0.1) * 10) / 10)
            }
            Text {
                objectName: "opacityText"
                Layout.preferredWidth: 56
                horizontalAlignment: Text.AlignRight
                color: Theme.text
                font.pixelSize: 15
                font.bold: true
                text: PlayerSettings.epgOpacityText
            }
        }
        SettingsChoiceField {
            objectName: "controlsHideChoice"
            Layout.fillWidth: true
            label: Texts.tr("hide_controls_label")
            iconName: "timer"
            choices: PlayerSettings.controlsHideChoices
            currentIndex: PlayerSettings.controlsHideIndex
            onChosen: (index) => PlayerSettings.chooseControlsHide(index)
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline }
        SettingsSectionHeader { Layout.fillWidth: true; text: Texts.tr("compatibility_section") }
        SettingsChoiceField {
            objectName: "replayFormatChoice"
            Layout.fillWidth: true
            label: Texts.tr("replay_format_label")
            iconName: "replay"
            choices: PlayerSettings.replayFormatChoices
            currentIndex: PlayerSettings.replayFormatIndex
            onChosen: (index) => PlayerSettings.chooseReplayFormat(index)
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline }
        SettingsSectionHeader { Layout.fillWidth: true; text: Texts.tr("performance_section") }
        SettingsChoiceField {
            objectName: "interpolationChoice"
            Layout.fillWidth: true
            label: Texts.tr("interpolation_label")
            iconName: "speed"
            choices: PlayerSettings.interpolationChoices
            currentIndex: PlayerSettings.interpolationIndex
            onChosen: (index) => PlayerSettings.chooseInterpolation(index)
        }
        Switch {
            id: hwdec
            objectName: "hwdecSwitch"
            Layout.fillWidth: true
            focusPolicy: Qt.StrongFocus
            checked: PlayerSettings.enableHwdec
            onToggled: PlayerSettings.enableHwdec = checked
            text: Texts.tr("hw_dec_label")
            font.bold: true
            font.pixelSize: 15
            contentItem: Text {
                leftPadding: hwdec.indicator.width + 12
                verticalAlignment: Text.AlignVCenter
                text: hwdec.text
                font: hwdec.font
                color: Theme.text
            }
            background: Rectangle {
                radius: 8
                color: Theme.transparent
                border.width: hwdec.activeFocus ? 2 : 0
                border.color: Theme.focus
            }
        }
        SettingsChoiceField {
            objectName: "bufferChoice"
            Layout.fillWidth: true
            label: Texts.tr("buffer_mode_label")
            iconName: "dns"
            choices: PlayerSettings.bufferModeChoices
            currentIndex: PlayerSettings.bufferModeIndex
            onChosen: (index) => PlayerSettings.chooseBufferMode(index)
        }
    }
}
