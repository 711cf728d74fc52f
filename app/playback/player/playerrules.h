#pragma once

#include "core/records/contentitem.h"

#include <QSet>
#include <QString>

namespace kelm {

// The rules of playing a list that need no screen: what URL an item plays under, what kind
// of item it is, and how two catalogue names are told to mean the same channel.

// The cache-busting parameter is skipped for local files always, and at opening also for
// films and episodes (a server caches those happily); at a switch only local files keep
// their URL.
enum class PlayUrlMoment { Opening, Switch };

// The URL handed to the video surface for `item`: its own URL, or that URL with
// "reload=<nowMs>" (before any "|" header suffix).
QString playUrlFor(const ContentItem &item, PlayUrlMoment moment, qint64 nowMs);

// A live item: a channel (type "live" or none), not a replay. Live items refuse relative
// seeks and keep no resume position.
bool isLivePlayerItem(const ContentItem &item);

// Whether the screen shows the film/episode layout (seek bar, -5/+5 min) for `item` in a
// list of `count` items.
bool isVodLayout(const ContentItem &item, int count);

// A catalogue name reduced to what identifies the channel: upper case, without bracketed
// notes, quality and language marks or separators ("FR: News 24 FHD" gives "NEWS 24").
QString cleanStreamName(const QString &name);

// Where a failing item's namesake was found: at `index` of the list being played, or (index
// -1) only in the catalogue. No item means none was found.
struct BackupSource {
    ContentItemPtr item;
    int index = -1;
};

// The first namesake of `current` (same cleaned name, another id, a URL not in `tried`) in
// `list`, else in `catalogue`, each in its own order.
BackupSource findBackupSource(const ContentItem &current, const ContentList &list, const ContentList &catalogue,
                              const QSet<QString> &tried);

} // namespace kelm
