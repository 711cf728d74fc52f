#pragma once

#include "core/records/contentitem.h"

#include <QPointer>
#include <QString>

#include <QCoroTask>

namespace kelm {

class TmdbClient;

// Turns every video file below `folder` into a local film or episode item, with metadata
// from `tmdb` when it finds some. The folder walk runs on a worker thread; the metadata
// lookups are awaited one at a time on the calling thread, so the cache answers repeats.
// `accountKey` scopes the item ids (the account id); the folder path when empty.
// A missing folder gives an empty list; unreadable subfolders are left out.
QCoro::Task<ContentList> scanLocalFolder(QString folder, QPointer<TmdbClient> tmdb,
                                         QString accountKey = {});

} // namespace kelm
