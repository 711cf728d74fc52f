#pragma once

#include "core/records/contentitem.h"
#include "core/result.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QSet>
#include <QString>

namespace kelm {

// The file name the export proposes.
inline constexpr QLatin1StringView kM3uExportFileName{"playlist_clean.m3u"};

// The filtered export: every item whose group is not hidden and whose id is not hidden,
// in list order, whatever its kind.
ContentList itemsForM3uExport(const ContentList &items, const QSet<QString> &hiddenGroups,
                              const QSet<QString> &hiddenIds);

// "#EXTM3U", then an #EXTINF line and a URL line per item, UTF-8 with LF line ends.
// An item without a group is written with an empty group-title. Line breaks inside a
// value become spaces and double quotes inside an attribute become single quotes, so
// that no value can add a line or an attribute of its own.
QByteArray writeM3u(const ContentList &items);

// The chosen path, with ".m3u" appended unless it already ends so (in any case).
QString withM3uExtension(const QString &path);

struct M3uExport {
    QString path;  // the path written, extension included
    int count = 0; // items written
};

// Writes the items to path (extension added as above), replacing any previous content.
// The old file stays as it was when the write fails.
Result<M3uExport> exportM3uFile(const QString &path, const ContentList &items);

// The message bar texts of the export: nothing to export, then the written count or the error.
QString m3uExportNothingMessage();
QString m3uExportMessage(const Result<M3uExport> &result);

} // namespace kelm
