#pragma once

// The fixed choices of the settings tabs and the pure rules behind the screen: which entry a
// stored value shows, the tab a screen opens on, and the guide address of a server account.

#include <QString>
#include <QVariant>

#include <vector>

namespace kelm {

// One entry of a drop-down: the text shown and the value stored.
struct SettingChoice {
    QString label;
    QVariant value;
};

// The tab a screen asked to open on shows (SettingsTab's order); outside them, the nearest.
int clampSettingsTab(int initialTab);

// General tab.
const std::vector<SettingChoice> &languageChoices();        // "fr" … "zh" with their flags
const std::vector<SettingChoice> &sidebarAutohideChoices(); // "Instant" 0 … "Never" -1
const std::vector<SettingChoice> &recordingFormatChoices(); // "MP4" … "AVI"
// Player tab.
const std::vector<SettingChoice> &controlsHideChoices();   // "3 sec" 3 … "Never" 999999
const std::vector<SettingChoice> &replayFormatChoices();   // "ts", "m3u8"
const std::vector<SettingChoice> &interpolationChoices();  // "off" … "max"
const std::vector<SettingChoice> &bufferModeChoices();     // "small", "normal", "large"

// The entry of `choices` whose value equals `stored`, or `fallback` when none does.
int choiceIndex(const std::vector<SettingChoice> &choices, const QVariant &stored, int fallback);
// The auto-hide entry of a stored delay: a value that is none of the seven shows as "3 sec".
int sidebarAutohideIndex(qint64 stored);

// The XMLTV guide address of a server account: one trailing "/" taken off the server, "http://"
// put in front unless it starts with "http", then "/xmltv.php?username=…&password=…" with the
// user name and password percent-encoded, so that "&", "#" or a blank in them stays theirs.
QString xmltvUrlFor(const QString &server, const QString &username, const QString &password);

// "95%" for 0.95: the slider's value times 100, rounded down.
QString opacityPercentText(double value);

} // namespace kelm
