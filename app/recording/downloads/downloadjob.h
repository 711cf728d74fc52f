#pragma once

#include "core/box/boxvalue.h"
#include "core/result.h"

#include <QString>

#include <optional>
#include <vector>

namespace kelm {

// The stored index of each status is its value.
enum class DownloadStatus { queued = 0, downloading = 1, completed = 2, failed = 3, cancelled = 4 };

// The changes a copy of a job may carry; a copy never clears a path or an error.
struct DownloadJobUpdate {
    std::optional<DownloadStatus> status{};
    std::optional<double> progress{};
    std::optional<QString> path{};
    std::optional<qint64> size{};
    std::optional<QString> error{};
};

// One download of the queue: an immutable record, changed by copies (updated()).
struct DownloadJob {
    QString id;
    QString cid;  // the downloaded ContentItem's id
    QString name; // shown; the base of the file name
    std::optional<QString> logo;
    QString url;
    DownloadStatus status = DownloadStatus::queued;
    double progress = 0.0; // 0.0 to 1.0
    std::optional<QString> path; // the output file, once completed
    std::optional<QString> error;
    qint64 ts = 0;    // creation, milliseconds since the epoch
    qint64 size = -1; // bytes of the output file; -1 when unknown
    QString fmt = QStringLiteral("mp4");

    // Queued or downloading.
    bool isActive() const { return status == DownloadStatus::queued || status == DownloadStatus::downloading; }
    DownloadJob updated(const DownloadJobUpdate &update) const;

    friend bool operator==(const DownloadJob &, const DownloadJob &) = default;
};

using DownloadJobList = std::vector<DownloadJob>;

// A container name as it may reach a file name and ffmpeg: one to five letters or digits;
// anything else is "mp4".
QString safeDownloadFormat(const QString &format);

// The stored map of a job: all twelve keys in their order (id, cid, name, logo, url, status,
// progress, path, error, ts, size, fmt), null for a missing logo, path or error.
BoxValue downloadJobToValue(const DownloadJob &job);
// A stored map read back; an entry that breaks a reading rule is an error naming why.
Result<DownloadJob> downloadJobFromValue(const BoxValue &value);

} // namespace kelm
