#pragma once

#include "core/records/contentitem.h"

#include <QString>

namespace kelm {

struct DownloadJob;

// Whether a path read from the stored job list names a file this queue produced: a
// "DL_….<format>" file directly inside the download folder. The list may come from a restored
// backup, so any other path is never deleted nor played.
bool isQueueOutput(const QString &path, const QString &downloadFolder);

// The size of a finished download for its card: "" below one byte, whole "Ko" below one
// MiB, "Go" with two decimals from one GiB on, "Mo" with one decimal between.
QString formatDownloadSize(qint64 bytes);

// The item the player opens for a completed download: id the job's cid, group "Downloads",
// the file's URL, the job's logo, a local film.
ContentItemPtr downloadedItem(const DownloadJob &job, const QString &fileUrl);

} // namespace kelm
