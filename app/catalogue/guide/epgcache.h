#pragma once

#include "catalogue/guide/guidemap.h"
#include "core/result.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <stop_token>

namespace kelm {

inline constexpr char16_t kEpgCacheFileName[] = u"epg_cache.json";

// The compact form of a programme in epg_cache.json: members c, s, e, t, d in that order,
// times in milliseconds since the epoch, d null when there is no description.
nlohmann::ordered_json programmeToCacheMap(const EpgProgramme &programme);
// Fails unless c and t are text, s and e integers within the range of a date, d text or null.
Result<EpgProgramme> programmeFromCacheMap(const nlohmann::ordered_json &json);

// epg_cache.json: one object, channel ids in the map's order, each an array of compact forms
// in list order, no whitespace. Written to a temporary file first and renamed, so a failed or
// stopped write leaves the previous cache in place.
Result<void> writeEpgCacheFile(const QString &path, const GuideMap &guide, std::stop_token stop = {});

// The file is read in pieces of this size and never held whole.
inline constexpr qsizetype kEpgCachePieceBytes = qsizetype(4) << 20;

// Reads it back, one channel at a time, into the guide map. Members that are not arrays are
// skipped; any malformed programme fails the whole read. A stop request ends the read with an
// error within one channel.
Result<GuideMap> readEpgCacheFile(const QString &path, std::stop_token stop = {},
                                  qsizetype pieceBytes = kEpgCachePieceBytes);

} // namespace kelm
