#pragma once

#include "catalogue/local/episodetag.h"
#include "catalogue/metadata/tmdbresult.h"
#include "core/records/contentitem.h"

#include <QString>

#include <optional>

namespace kelm {

// The last path segment, whichever separator the path uses.
QString localFileName(const QString &path);

// The file URL of a path, with forward slashes and percent-encoded as QUrl::fromLocalFile
// encodes: file:///C:/Films/a.mkv, file:///m/100%25%20Pure%20%231.mp4. Windows paths keep
// their form whatever the platform running this.
QString localFileUrl(const QString &path);

// A UUID text derived from the scanned account (or folder) and the file URL (its encoded
// form), so favourites, hidden items and resume positions keyed by it survive a rescan.
QString localItemId(const QString &accountKey, const QString &url);

// The series a file belongs to when nothing better is known: the file name before its
// episode tag with dots and underscores as spaces ("Show.S01E02.mkv" gives "Show").
QString seriesNameFromFileName(const QString &fileName, const EpisodeTag &tag);

// The film or episode item of one scanned file.
ContentItemPtr buildLocalItem(const QString &path, const std::optional<TmdbResult> &metadata,
                              const QString &accountKey);

} // namespace kelm
