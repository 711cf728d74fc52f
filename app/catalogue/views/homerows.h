#pragma once

#include "catalogue/views/catalogueindex.h"
#include "core/resume/resumeentry.h"
#include "core/state/computedholder.h"

#include <QString>

#include <vector>

namespace kelm {

// A film or episode to take up again: the item with its saved position.
struct ContinueWatchingEntry {
    ContentItemPtr item;
    ResumeEntry entry;

    friend bool operator==(const ContinueWatchingEntry &, const ContinueWatchingEntry &) = default;
};
using ContinueWatchingList = std::vector<ContinueWatchingEntry>;

inline constexpr int RecentRowLength = 50;
inline constexpr int ContinueWatchingLength = 20;

// Finished: marked so (seconds -1), or watched beyond 95 %.
bool isResumeFinished(const ResumeEntry &entry);

// The last `limit` items of the content list of this kind (films: "movie" or "vod"; series:
// "series") whose group matches the content language, the last one first. Hidden and local
// items count too: the rows work on the whole list the parental lock lets through.
ContentList recentItems(const CatalogueIndex &index, ItemKind kind, const QString &languageCode,
                        int limit = RecentRowLength);

// The unfinished positions, most recently saved first (equal times by item id), each with the
// first item of that id; positions of unknown ids, of live items and of items of another
// language are skipped. At most `limit` entries.
ContinueWatchingList computeContinueWatching(const CatalogueIndex &index, const ResumeMap &positions,
                                             const QString &languageCode, int limit = ContinueWatchingLength);

// The three home rows, out of what the parental lock lets through (unlockedCatalogueProvider);
// empty while the content list loads or failed.
extern const Provider<ComputedHolder<ContentList>> recentMoviesProvider;
extern const Provider<ComputedHolder<ContentList>> recentSeriesProvider;
extern const Provider<ComputedHolder<ContinueWatchingList>> continueWatchingProvider;

} // namespace kelm
