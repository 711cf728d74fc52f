#pragma once

// Every key of settingsBox, with the default its readers use. Each feature reads its own keys
// where it needs them; this is the one list of them all.

#include "core/box/boxvalue.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kelm {

class Box;

namespace SettingsKeys {
// Accounts and sources.
inline const QString xtreamHost = QStringLiteral("xtream_host");   // text, none = no account
inline const QString xtreamUser = QStringLiteral("xtream_user");   // text
inline const QString xtreamPass = QStringLiteral("xtream_pass");   // text
inline const QString m3uUrl = QStringLiteral("m3u_url");           // text, ""
inline const QString epgUrl = QStringLiteral("epg_url");           // text, ""
inline const QString localMediaPath = QStringLiteral("local_media_path"); // text, ""
inline const QString activeProfileIds = QStringLiteral("active_profile_ids"); // list of ids, none
inline const QString lastLoadedProfileId = QStringLiteral("last_loaded_profile_id"); // removed only
// Guide.
inline const QString lastEpgUpdate = QStringLiteral("last_epg_update"); // ms since epoch, 0
// Recording and downloads.
inline const QString recordingPath = QStringLiteral("recording_path");     // text, ""
inline const QString recordingFormat = QStringLiteral("recording_format"); // text, "MP4"
inline const QString downloadPath = QStringLiteral("download_path");       // text, ""
inline const QString downloadsList = QStringLiteral("downloads_list");     // list of maps, none
// Updates.
inline const QString lastUpdateInfo = QStringLiteral("last_update_info"); // text, none
// Player.
inline const QString lastChannelId = QStringLiteral("last_channel_id"); // text, "" / none
inline const QString autoLaunch = QStringLiteral("auto_launch");        // bool, true
inline const QString streamTimeout = QStringLiteral("stream_timeout");  // int seconds, 10
inline const QString replayFormat = QStringLiteral("replay_format");    // text, "ts"
inline const QString interpolationMode = QStringLiteral("interpolation_mode"); // text, "off"
inline const QString controlsHideDelay = QStringLiteral("controls_hide_delay"); // int seconds, 5
inline const QString epgOpacity = QStringLiteral("epg_opacity");        // double, 0.95
inline const QString imagesCacheMb = QStringLiteral("images_cache_mb"); // double, 200.0
inline const QString pipX = QStringLiteral("pip_x");                    // double, none
inline const QString pipY = QStringLiteral("pip_y");
inline const QString pipW = QStringLiteral("pip_w");
inline const QString pipH = QStringLiteral("pip_h");
inline const QString multiviewSlots = QStringLiteral("multiview_slots"); // list of 4, none
inline const QString enableHwdec = QStringLiteral("enable_hwdec");       // bool, true
inline const QString bufferMode = QStringLiteral("buffer_mode");         // text, "normal"
inline const QString keyMapping = QStringLiteral("key_mapping");         // map, none
// Shell.
inline const QString accentColor = QStringLiteral("accent_color");       // ARGB int, none
inline const QString lockedGroups = QStringLiteral("locked_groups");     // texts, []
inline const QString parentalPin = QStringLiteral("parental_pin");       // text, "4826"
inline const QString parentalActive = QStringLiteral("parental_active"); // bool, false
inline const QString appLanguage = QStringLiteral("app_language");       // text, "fr"
inline const QString sidebarAutohideDelay = QStringLiteral("sidebar_autohide_delay"); // int, 3
// Catalogue.
inline const QString contentLang = QStringLiteral("content_lang");           // text, "FR"
inline const QString hiddenChannelIds = QStringLiteral("hidden_channel_ids"); // texts, []
inline const QString hiddenGroupsPrefix = QStringLiteral("hidden_groups_");   // + profile key
inline const QString groupOrderPrefix = QStringLiteral("group_order_");       // + profile key

// The per-profile suffix: the active profile's id, or "default" without one.
QString profileKey(const std::optional<QString> &activeProfileId);
} // namespace SettingsKeys

// Typed readers with the readers' default. A value of another kind counts as absent.
namespace Settings {
QString text(const Box &box, const QString &key, const QString &fallback = {});
std::optional<QString> optionalText(const Box &box, const QString &key);
qint64 integer(const Box &box, const QString &key, qint64 fallback);
double number(const Box &box, const QString &key, double fallback);
std::optional<double> optionalNumber(const Box &box, const QString &key);
bool flag(const Box &box, const QString &key, bool fallback);
QStringList textList(const Box &box, const QString &key);

inline QString recordingFormat(const Box &b) { return text(b, SettingsKeys::recordingFormat, QStringLiteral("MP4")); }
inline bool enableHwdec(const Box &b) { return flag(b, SettingsKeys::enableHwdec, true); }
inline QString bufferMode(const Box &b) { return text(b, SettingsKeys::bufferMode, QStringLiteral("normal")); }
inline QString parentalPin(const Box &b) { return text(b, SettingsKeys::parentalPin, QStringLiteral("4826")); }
inline bool parentalActive(const Box &b) { return flag(b, SettingsKeys::parentalActive, false); }
inline QString appLanguage(const Box &b) { return text(b, SettingsKeys::appLanguage, QStringLiteral("fr")); }
inline QString contentLang(const Box &b) { return text(b, SettingsKeys::contentLang, QStringLiteral("FR")); }
inline qint64 sidebarAutohideDelay(const Box &b) { return integer(b, SettingsKeys::sidebarAutohideDelay, 3); }
inline qint64 lastEpgUpdate(const Box &b) { return integer(b, SettingsKeys::lastEpgUpdate, 0); }
inline QStringList lockedGroups(const Box &b) { return textList(b, SettingsKeys::lockedGroups); }
inline QStringList hiddenChannelIds(const Box &b) { return textList(b, SettingsKeys::hiddenChannelIds); }
} // namespace Settings

} // namespace kelm
