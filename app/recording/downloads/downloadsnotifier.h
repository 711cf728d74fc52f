#pragma once

#include "core/clock.h"
#include "core/records/contentitem.h"
#include "core/result.h"
#include "core/settings/settings.h"
#include "core/state/statecontainer.h"
#include "recording/downloads/downloadjob.h"
#include "recording/downloads/downloadprogress.h"
#include "recording/ffmpeg/ffmpegprocess.h"

#include <QPointer>

#include <QCoroTask>

#include <optional>

namespace kelm {

// How the queue runs ffmpeg; the defaults are the application's.
struct DownloadOptions {
    // The program; empty means ffmpegProgram() (next to the executable, else on the PATH).
    QString ffmpeg;
    FfmpegProcess::StopTimes stopTimes;
};

// The download queue: the jobs of settings key downloads_list, run one at a time as ffmpeg
// copies into the download folder, with their progress. Every change publishes a new list;
// the list is saved after every change of a job's outcome (not after progress).
//
// One job holds the runner from its pick until its run ends or a stop takes it away; a run
// that lost the runner changes nothing any more, and its ffmpeg is finished and dropped.
class DownloadsNotifier : public StateHolder<DownloadJobList> {
    Q_OBJECT
public:
    explicit DownloadsNotifier(Settings settings, const Clock &clock = systemClock(), DownloadOptions options = {});
    // A download still running is finished (blocking) and its job stays queued.
    ~DownloadsNotifier() override;

    // The stored list; a job stored as downloading is queued again at 0. Entries that break
    // the reading rules are skipped, one by one. Does not start the queue.
    void loadDownloads();
    // Writes the whole list to downloads_list, without waiting.
    void saveDownloads();

    // A new queued job for `item` (its id, name, logo and stream URL) in the container
    // `format` ("mp4" unless told; a format that is not one to five letters or digits is
    // "mp4"): saved, then the queue runs. Gives the job's id; a URL ffmpeg must not be given
    // is refused here. An item already waiting or downloading (same id, same address) is not
    // queued twice: its job's id is given back and nothing changes.
    Result<QString> enqueueDownload(const ContentItem &item, const QString &format = QStringLiteral("mp4"));
    // The queued or running job of an item (same id, same address), if any.
    std::optional<DownloadJob> activeJobFor(const ContentItem &item) const;
    // Runs the first queued job when the runner is free.
    void startNextDownload();
    // Cancels a queued or running job (a running ffmpeg finishes its file, which stays) and
    // runs the next one at once.
    Result<void> stopDownload(const QString &id);
    // Removes a job; its file goes with it when the queue produced it.
    Result<void> deleteDownload(const QString &id);
    // Keeps only the active jobs; no file is deleted.
    void clearFinishedDownloads();
    // A failed or cancelled job goes back to the queue, as new.
    Result<void> retryDownload(const QString &id);

    std::optional<DownloadJob> findJob(const QString &id) const;
    const std::optional<QString> &currentJobId() const { return m_currentId; }
    // The folder downloads go to (not created here).
    QString downloadFolder() const;
    // The file URL of a completed job whose file the queue produced; empty otherwise.
    QString fileUrlOf(const DownloadJob &job) const;

    // The application is closing: the running download is finished now, blocking; its job
    // stays queued for the next start.
    void stopAndWait();

private:
    QCoro::Task<void> runDownloadJob(DownloadJob job);
    void endRun(quint64 run);
    bool holdsRunner(quint64 run) const { return m_currentRun == run && m_currentId.has_value(); }
    void onProgressLine(quint64 run, const QString &id, const QString &path, const QString &line);
    void updateDownloadJob(const QString &id, const DownloadJobUpdate &update);
    void failDownload(const QString &id, const QString &text);
    void completeDownload(const QString &id, const QString &path);
    void replaceJob(const DownloadJob &job);
    void deleteQueueFile(const std::optional<QString> &path);

    Settings m_settings;
    const Clock &m_clock;
    DownloadOptions m_options;
    std::optional<QString> m_currentId;
    quint64 m_currentRun = 0;
    quint64 m_lastRun = 0;
    QPointer<FfmpegProcess> m_process;
    DownloadProgress m_progress;
    bool m_parsing = false;
    bool m_closing = false;
};

// Created on its first read: loads the stored list, then starts the jobs it left queued.
Result<std::unique_ptr<DownloadsNotifier>> createDownloadsNotifier(StateContainer &container);

extern const Provider<DownloadsNotifier> downloadsProvider;

} // namespace kelm
