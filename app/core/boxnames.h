#pragma once

#include <QString>

namespace kelm::BoxNames {

// The six boxes opened at start-up, in opening order.
inline const QString channels = QStringLiteral("channelsBox");
inline const QString favorites = QStringLiteral("favoritesBox");
inline const QString settings = QStringLiteral("settingsBox");
inline const QString schedules = QStringLiteral("schedulesBox");
inline const QString resume = QStringLiteral("resumeBox");
inline const QString profiles = QStringLiteral("profilesBox");

// Opened when first needed.
inline const QString tmdbCache = QStringLiteral("tmdb_cache");
// Followed by a profile id: one account's cached catalogue.
inline const QString profileCachePrefix = QStringLiteral("storage_profile_");
// Followed by seconds since the epoch: a temporary per-account cache.
inline const QString profileTempPrefix = QStringLiteral("storage_profile_temp_");

} // namespace kelm::BoxNames
