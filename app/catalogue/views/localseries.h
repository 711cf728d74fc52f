#pragma once

#include "core/records/contentitem.h"

#include <QString>

namespace kelm {

// The series name of local episodes that carry none.
inline const QString UnknownSeriesName = QStringLiteral("Série Inconnue");

// A stable 30-bit hash of a series name (never 0), so that the id of a local series item names
// the same series in every run: a one-at-a-time hash over the UTF-16 code units.
quint32 localSeriesHash(const QString &text);

// "loc_ser_" followed by the decimal hash of the series name.
QString localSeriesId(const QString &seriesName);

// Episode order: season, then episode number, ascending; a number is extra "season" or
// "episode" read as a decimal integer, 0 when absent or not one.
bool compareEpisodeOrder(const ContentItem &a, const ContentItem &b);

// One item standing for a local series, made fresh from its episodes (sorted here, equal
// numbers keeping their order) and never stored. The episodes are shared, not copied.
ContentItemPtr buildLocalSeriesItem(const QString &seriesName, ContentList episodes);

// Local episodes folded into one series item per extra "series_name", the series in the order
// of their first episode.
ContentList groupLocalSeries(const ContentList &episodes);

} // namespace kelm
