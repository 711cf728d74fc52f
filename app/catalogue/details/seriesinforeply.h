#pragma once

#include "catalogue/details/seriesdata.h"
#include "core/result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kelm {

// Season keys by whole-number value, ascending; a key that is no whole number counts as 999.
// Negative, zero or positive like a three-way comparison.
int compareSeasonKeys(const QString &a, const QString &b);

// Episodes by their "episode_num" read as a whole number (absent or not a number: 0).
int compareEpisodeNumbers(const SeriesEpisode &a, const SeriesEpisode &b);

// What one get_series_info reply gives the series page.
struct SeriesInfoReply {
    // Seasons in the order their keys first appear, each sorted by episode number.
    SeriesSeasons seasons;
    // The season listed first: the smallest key by compareSeasonKeys; "" without seasons.
    QString selectedSeason;
    // The reply's "info" when it is an object (with `fallback`'s name and cover where it has
    // none); none otherwise.
    std::optional<SeriesInfo> info;
};

// Reads the body of a get_series_info reply (status 200), in the charset the reply declares
// (UTF-8 for JSON, Latin-1 for anything else without one):
// - an error when the body is no JSON (an HTML page, a cut or empty body) or a JSON value
//   that is neither an object nor null;
// - no seasons and no info for null, an empty object, or an object without "episodes" and
//   "seasons";
// - otherwise the episodes found anywhere under "episodes", then under "seasons": an object
//   with "container_extension", or with both "id" and "season", is an episode; its season key
//   is its "season" as text ("1" when absent, "0", "null" or blank); a second episode with
//   the same id in one season is dropped; "info" and "cast" members are never searched.
// Deep nesting is walked without recursion: a hostile reply cannot exhaust the stack.
Result<SeriesInfoReply> readSeriesInfoReply(const QByteArray &body, const QByteArray &contentType,
                                            const SeriesInfo &fallback);

} // namespace kelm
