#pragma once

// Every key of settingsBox: the one list of them all, each with its kind, its readers' default
// and how strictly it is read. Features read and write them through Settings (settings.h).
//
// Strict keys are those a wrong kind must not slip through: the sixteen of SettingsState (a
// value of another kind fails its creation) and the parental lock (a damaged PIN must not fall
// back to the well-known default one). Every other reader takes a value of another kind as
// absent.

#include "core/settings/setting.h"

namespace kelm::SettingsKeys {

using enum SettingRead;

// ---- accounts and sources ----
// None means no account; guide replay reads "" instead (withDefault).
inline const Setting<std::optional<QString>> xtreamHost{QStringLiteral("xtream_host"), std::nullopt, Lenient};
inline const Setting<std::optional<QString>> xtreamUser{QStringLiteral("xtream_user"), std::nullopt, Lenient};
inline const Setting<std::optional<QString>> xtreamPass{QStringLiteral("xtream_pass"), std::nullopt, Lenient};
inline const Setting<QString> m3uUrl{QStringLiteral("m3u_url"), QString(), Strict};
inline const Setting<QString> epgUrl{QStringLiteral("epg_url"), QString(), Strict};
// Removed when the settings save finds the field empty.
inline const Setting<QString> localMediaPath{QStringLiteral("local_media_path"), QString(), Strict};
inline const Setting<std::optional<QStringList>> activeProfileIds{QStringLiteral("active_profile_ids"), std::nullopt,
                                                                  Lenient};
// Nothing writes it any more; cache clearing removes what older versions left.
inline const Setting<BoxValue> lastLoadedProfileId{QStringLiteral("last_loaded_profile_id"), BoxValue(), Lenient};

// ---- guide ----
// Milliseconds since the epoch of the last guide cache save.
inline const Setting<qint64> lastEpgUpdate{QStringLiteral("last_epg_update"), 0, Lenient};

// ---- movie metadata, supplied with the deployment (environment variables win) ----
inline const Setting<QString> tmdbApiBase{QStringLiteral("tmdb_api_base"), QString(), Lenient};
inline const Setting<QString> tmdbImageBase{QStringLiteral("tmdb_image_base"), QString(), Lenient};
inline const Setting<QString> tmdbApiKey{QStringLiteral("tmdb_api_key"), QString(), Lenient};

// ---- recording and downloads ----
inline const Setting<QString> recordingPath{QStringLiteral("recording_path"), QString(), Strict};
inline const Setting<QString> recordingFormat{QStringLiteral("recording_format"), QStringLiteral("MP4"), Lenient};
inline const Setting<QString> downloadPath{QStringLiteral("download_path"), QString(), Lenient};
// A list of maps, one per download job; anything else leaves the queue empty.
inline const Setting<std::optional<BoxValue::List>> downloadsList{QStringLiteral("downloads_list"), std::nullopt,
                                                                  Lenient};

// ---- updates ----
// The raw body of the last update manifest.
inline const Setting<std::optional<QString>> lastUpdateInfo{QStringLiteral("last_update_info"), std::nullopt,
                                                            Lenient};
// The update service's host ("name[:port]"); none is built in, so no check runs without it.
inline const Setting<QString> updateHost{QStringLiteral("update_host"), QString(), Lenient};
// The publisher an installer must be signed by (Windows).
inline const Setting<QString> updatePublisher{QStringLiteral("update_publisher"), QString(), Lenient};

// ---- speed test ----
// The host of the public download endpoint ("name[:port]"); none is built in.
inline const Setting<QString> speedTestHost{QStringLiteral("speedtest_host"), QString(), Lenient};

// ---- player ----
// "" in SettingsState; none (no auto-launch) where it is read directly.
inline const Setting<std::optional<QString>> lastChannelId{QStringLiteral("last_channel_id"), std::nullopt, Strict};
inline const Setting<bool> autoLaunch{QStringLiteral("auto_launch"), true, Strict};
inline const Setting<qint64> streamTimeout{QStringLiteral("stream_timeout"), 10, Strict}; // seconds
// The file extension of replay URLs.
inline const Setting<QString> replayFormat{QStringLiteral("replay_format"), QStringLiteral("ts"), Strict};
// "off" for the state and the engine; the settings control shows "smooth" while it is absent.
inline const Setting<QString> interpolationMode{QStringLiteral("interpolation_mode"), QStringLiteral("off"), Strict};
inline const Setting<qint64> controlsHideDelay{QStringLiteral("controls_hide_delay"), 5, Strict}; // seconds
// Opacity of the guide screen's background.
inline const Setting<double> epgOpacity{QStringLiteral("epg_opacity"), 0.95, Strict};
inline const Setting<double> imagesCacheMb{QStringLiteral("images_cache_mb"), 200.0, Strict};
// The mini player's window, in logical pixels; absent until it was first left.
inline const Setting<std::optional<double>> pipX{QStringLiteral("pip_x"), std::nullopt, Strict};
inline const Setting<std::optional<double>> pipY{QStringLiteral("pip_y"), std::nullopt, Strict};
inline const Setting<std::optional<double>> pipW{QStringLiteral("pip_w"), std::nullopt, Strict};
inline const Setting<std::optional<double>> pipH{QStringLiteral("pip_h"), std::nullopt, Strict};
// Four slots, each null or a slot map; none means four empty slots.
inline const Setting<std::optional<BoxValue::List>> multiviewSlots{QStringLiteral("multiview_slots"), std::nullopt,
                                                                   Lenient};
inline const Setting<bool> enableHwdec{QStringLiteral("enable_hwdec"), true, Lenient};
inline const Setting<QString> bufferMode{QStringLiteral("buffer_mode"), QStringLiteral("normal"), Lenient};
// "AppAction." + action name to a key code; none means the default bindings.
inline const Setting<std::optional<BoxValue::Map>> keyMapping{QStringLiteral("key_mapping"), std::nullopt, Lenient};

// ---- shell ----
// ARGB; none (or anything but an integer) means the default blue.
inline const Setting<std::optional<qint64>> accentColor{QStringLiteral("accent_color"), std::nullopt, Lenient};
inline const Setting<QStringList> lockedGroups{QStringLiteral("locked_groups"), QStringList(), Strict};
// The salted digest of the PIN (a plain four-digit PIN in older files). No default here: the
// PIN used while none is stored comes from the build configuration (shell/parental), and a
// value that cannot be read opens nothing.
inline const Setting<QString> parentalPin{QStringLiteral("parental_pin"), QString(), Strict};
inline const Setting<bool> parentalActive{QStringLiteral("parental_active"), false, Strict};
// Wrong PINs in a row, and when the next PIN may be compared (ms since the epoch): the wait
// after too many wrong PINs outlives a restart. This device's own; never in a backup.
inline const Setting<qint64> parentalWrongPins{QStringLiteral("parental_wrong_pins"), 0, Lenient};
inline const Setting<qint64> parentalRetryAt{QStringLiteral("parental_retry_at"), 0, Lenient};
// The UI language code; a code without texts shows French.
inline const Setting<QString> appLanguage{QStringLiteral("app_language"), QStringLiteral("fr"), Lenient};
inline const Setting<qint64> sidebarAutohideDelay{QStringLiteral("sidebar_autohide_delay"), 3, Lenient}; // seconds

// ---- catalogue ----
inline const Setting<QString> contentLang{QStringLiteral("content_lang"), QStringLiteral("FR"), Lenient};
inline const Setting<QStringList> hiddenChannelIds{QStringLiteral("hidden_channel_ids"), QStringList(), Lenient};
// Per profile: hiddenGroups.forProfile(activeId) is "hidden_groups_" + the id, or + "default".
inline const SettingFamily<QStringList> hiddenGroups{QStringLiteral("hidden_groups_"), QStringList(), Lenient};
inline const SettingFamily<QStringList> groupOrder{QStringLiteral("group_order_"), QStringList(), Lenient};

} // namespace kelm::SettingsKeys
