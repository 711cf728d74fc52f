#pragma once

// The fixed entries of the settings that are chosen from a list, as the settings screens offer
// them: the value each entry stores and the text it shows, and which entry a stored value
// shows.

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <vector>

namespace kelm {

// One entry of a drop-down: the text shown and the value stored.
struct SettingChoice {
    QString label;
    QVariant value;
};

// General settings.
const std::vector<SettingChoice> &languageChoices();        // "fr" … "zh" with their flags
const std::vector<SettingChoice> &sidebarAutohideChoices(); // "Instant" 0 … "Never" -1
const std::vector<SettingChoice> &recordingFormatChoices(); // "MP4" … "AVI"
// Player settings.
const std::vector<SettingChoice> &controlsHideChoices();   // "3 sec" 3 … "Never" 999999
const std::vector<SettingChoice> &replayFormatChoices();   // "ts", "m3u8"
const std::vector<SettingChoice> &interpolationChoices();  // "off" … "max"
const std::vector<SettingChoice> &bufferModeChoices();     // "small", "normal", "large"

// The entries for QML: a list of {label, value}.
QVariantList choicesForQml(const std::vector<SettingChoice> &choices);
// The value of the entry at `index`; invalid outside the list.
QVariant choiceValueAt(const std::vector<SettingChoice> &choices, int index);

// The entry of `choices` whose value equals `stored`, or `fallback` when none does.
int choiceIndex(const std::vector<SettingChoice> &choices, const QVariant &stored, int fallback);
// The auto-hide entry of a stored delay: a value that is none of the seven shows as "3 sec".
int sidebarAutohideIndex(qint64 stored);

// "95%" for 0.95: the slider's value times 100, rounded down.
QString opacityPercentText(double value);

} // namespace kelm
