#pragma once

#include <QString>
#include <QStringList>

namespace kelm {

// ".mp4", ".mkv", ".avi" or ".ts", in any case.
bool isLocalMediaFile(const QString &path);

struct LocalMediaListing {
    QStringList files; // video files, depth first, names in case-insensitive order
    QStringList skippedFolders; // folders that could not be read; their content is left out
};

// Lists the video files below `folder`, following links. Blocking: run it off the UI thread.
// A folder reached twice (a link loop, or two links to one folder) is walked once.
// A missing folder gives an empty listing.
LocalMediaListing listLocalMediaFiles(const QString &folder);

} // namespace kelm
