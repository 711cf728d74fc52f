import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelm.Core
import Kelm.Ui
import Kelm.Settings

// Tab 0 of the settings screen: language, the rescue M3U and extra guide addresses, the local
// media folder, auto-launch, accent colour, sidebar auto-hide, the delay before the automatic
// backup source, the recording folder and format, and the save button. The four addresses and
// folders are stored by the save; every other control stores at once.
Flickable {
    id: tab
    required property SettingsScreenController controller
    readonly property Item firstFocus: languageChoice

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

        SectionCard {
            Layout.fillWidth: true
            backgroundColor: Qt.rgba(Theme.selection.r, Theme.selection.g, Theme.selection.b, 0.12)
            Column {
                width: parent.width
                spacing: 10
                Text {
                    text: Texts.tr("language_label")
                    color: Theme.text
                    font.pixelSize: 16
                    font.bold: true
                }
                SettingsChoiceField {
                    id: languageChoice
                    objectName: "languageChoice"
                    width: parent.width
                    label: Texts.tr("language_label")
                    iconName: "language"
                    choices: GeneralSettings.languageChoices
                    currentIndex: GeneralSettings.languageIndex
                    onChosen: (index) => GeneralSettings.chooseLanguage(index)
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            AccountField {
                id: m3uField
                objectName: "m3uField"
                Layout.fillWidth: true
                label: Texts.tr("m3u_rescue_label")
                accent: Theme.accent
                text: tab.controller.m3uUrl
                next: epgField
                Connections {
                    target: m3uField.input
                    function onTextEdited() { tab.controller.m3uUrl = m3uField.text }
                }
            }
            SettingsIconButton {
                objectName: "pickM3u"
                Layout.alignment: Qt.AlignBottom
                implicitHeight: 44
                iconName: "folder_open"
                onClicked: tab.controller.pickM3uFile()
            }
        }

        AccountField {
            id: epgField
            objectName: "epgField"
            Layout.fillWidth: true
            label: Texts.tr("epg_custom_label")
            accent: Theme.accent
            text: tab.controller.epgUrl
            Connections {
                target: epgField.input
                function onTextEdited() { tab.controller.epgUrl = epgField.text }
            }
        }

        SettingsSectionHeader { Layout.fillWidth: true; text: Texts.tr("local_media_label") }
        SettingsPathRow {
            objectName: "localMediaRow"
            Layout.fillWidth: true
            label: Texts.tr("local_media_label")
            path: tab.controller.localMediaPath
            SettingsIconButton {
                objectName: "pickLocalMedia"
                iconName: "folder_open"
                tooltip: Texts.tr("choose_folder_tooltip")
                onClicked: tab.controller.pickLocalMediaFolder()
            }
            SettingsIconButton {
                objectName: "clearLocalMedia"
                iconName: "delete"
                fillColor: Theme.negative
                tooltip: Texts.tr("clear_tooltip")
                onClicked: tab.controller.clearLocalMediaField()
            }
        }

        Switch {
            id: autoLaunch
            objectName: "autoLaunchSwitch"
            Layout.fillWidth: true
            focusPolicy: Qt.StrongFocus
            checked: GeneralSettings.autoLaunch
            onToggled: GeneralSettings.autoLaunch = checked
            text: Texts.tr("auto_launch")
            font.bold: true
            font.pixelSize: 15
            palette.highlight: Theme.positive
            contentItem: Text {
                leftPadding: autoLaunch.indicator.width + 12
                verticalAlignment: Text.AlignVCenter
                text: autoLaunch.text
                font: autoLaunch.font
                color: Theme.text
            }
            background: Rectangle {
                radius: 8
                color: Theme.transparent
                border.width: autoLaunch.activeFocus ? 2 : 0
                border.color: Theme.focus
            }
        }

        AccentColorPicker {
            Layout.fillWidth: true
        }

        SettingsChoiceField {
            objectName: "autohideChoice"
            Layout.fillWidth: true
            label: Texts.tr("sidebar_autohide")
            iconName: "timer"
            choices: GeneralSettings.sidebarAutohideChoices
            currentIndex: GeneralSettings.sidebarAutohideIndex
            onChosen: (index) => GeneralSettings.chooseSidebarAutohide(index)
        }

        SectionCard {
            Layout.fillWidth: true
            backgroundColor: Theme.surfaceHigh
            Column {
                width: parent.width
                spacing: 8
                Row {
                    spacing: 10
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        font.family: Icons.family
                        font.pixelSize: 22
                        color: Theme.caution
                        text: Icons.named("timer")
                    }
                    Text {
                        objectName: "sosHeading"
                        anchors.verticalCenter: parent.verticalCenter
                        color: Theme.text
                        font.pixelSize: 16
                        font.bold: true
                        text: Texts.tr("delay_sos") + " : " + GeneralSettings.streamTimeout + "s"
                    }
                }
                RowLayout {
                    width: parent.width
                    spacing: 8
                    SettingsIconButton {
                        objectName: "sosLess"
                        iconName: "chevron_left"
                        fillColor: Theme.caution
                        implicitWidth: 44
                        implicitHeight: 44
                        onClicked: GeneralSettings.streamTimeout = Math.max(3, Math.min(20, GeneralSettings.streamTimeout - 1))
                    }
                    Slider {
                        id: sos
                        objectName: "sosSlider"
                        Layout.fillWidth: true
                        focusPolicy: Qt.NoFocus
                        from: 3
                        to: 20
                        stepSize: 1
                        snapMode: Slider.SnapAlways
                        value: GeneralSettings.streamTimeout
                        palette.dark: Theme.caution
                        onMoved: GeneralSettings.streamTimeout = Math.round(value)
                        ToolTip {
                            parent: sos.handle
                            visible: sos.pressed
                            text: Math.round(sos.value) + " s"
                        }
                    }
                    SettingsIconButton {
                        objectName: "sosMore"
                        iconName: "chevron_right"
                        fillColor: Theme.caution
                        implicitWidth: 44
                        implicitHeight: 44
                        onClicked: GeneralSettings.streamTimeout = Math.max(3, Math.min(20, GeneralSettings.streamTimeout + 1))
                    }
                }
            }
        }

        SettingsSectionHeader { Layout.fillWidth: true; text: Texts.tr("recording_path_label") }
        SettingsPathRow {
            objectName: "recordingRow"
            Layout.fillWidth: true
            label: Texts.tr("recording_path_label")
            path: tab.controller.recordingPath
            SettingsIconButton {
                objectName: "pickRecording"
                iconName: "folder_open"
                tooltip: Texts.tr("choose_folder_tooltip")
                onClicked: tab.controller.pickRecordingFolder()
            }
        }

        SettingsChoiceField {
            objectName: "formatChoice"
            Layout.fillWidth: true
            label: Texts.tr("video_format_label")
            iconName: "movie"
            choices: GeneralSettings.recordingFormatChoices
            currentIndex: GeneralSettings.recordingFormatIndex
            fallbackText: GeneralSettings.recordingFormat
            onChosen: (index) => GeneralSettings.chooseRecordingFormat(index)
        }

        SettingsSaveButton {
            objectName: "generalSave"
            Layout.fillWidth: true
            controller: tab.controller
        }
    }
}
