#pragma once

#include "catalogue/local/episodetag.h"
#include "catalogue/metadata/tmdbresult.h"
#include "core/records/contentitem.h"

#include <QString>

#include <optional>

namespace kelm {

// The last path segment, whichever separator the path uses.
QString localFileName(const QString &path);

// "file:///" and the path with forward slashes: file:///C:/Films/a.mkv, file:///home/a.mkv.
QString localFileUrl(const QString &path);

// A UUID text derived from the scanned account (or folder) and the file URL, so favourites,
// hidden items and resume positions keyed by it survive a rescan.
QString localItemId(const QString &accountKey, const QString &url);

// The series a file belongs to when nothing better is known: the file name before its
// episode tag with dots and underscores as spaces ("Show.S01E02.mkv" gives "Show").
QString seriesNameFromFileName(const QString &fileName, const EpisodeTag &tag);

// The film or episode item of one scanned file.
ContentItemPtr buildLocalItem(const QString &path, const std::optional<TmdbResult> &metadata,
                              const QString &accountKey);

} // namespace kelm
