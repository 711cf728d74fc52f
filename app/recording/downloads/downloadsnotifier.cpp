/*
 * Keeps a list of download jobs and works through it with one ffmpeg child at a time. A new or
 * retried job is published, saved and offered to startNextDownload(), which hands the first queued
 * one to the coroutine runDownloadJob(). That run feeds ffmpeg's output lines to the progress
 * parser, waits for the child's end, records the outcome and calls endRun() to start the next job.
 * Runs, stops and progress lines share m_currentId and m_currentRun, which tell whether a run may
 * still touch the list. loadDownloads() has to come before the first start, since it replaces the
 * whole list.
 */
#include "recording/downloads/downloadsnotifier.h"

#include "catalogue/local/localitem.h"
#include "core/settings/settingskeys.h"
#include "recording/downloads/downloadedfile.h"
#include "recording/ffmpeg/ffmpegcommand.h"
#include "recording/ffmpeg/ffmpegprogram.h"
#include "recording/ffmpeg/ffmpegsource.h"
#include "recording/logging.h"
#include "recording/mediafolders.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace kelm {

const Provider<DownloadsNotifier> downloadsProvider{"downloadsProvider", createDownloadsNotifier};

// The clock is kept by reference, so it must outlive the notifier.
DownloadsNotifier::DownloadsNotifier(Settings settings, const Clock &clock, DownloadOptions options)
    : StateHolder<DownloadJobList>(DownloadJobList{}), m_settings(settings), m_clock(clock),
      m_options(std::move(options))
{
    if (m_options.ffmpeg.isEmpty())
        m_options.ffmpeg = ffmpegProgram();
}

DownloadsNotifier::~DownloadsNotifier()
{
    // Nothing is published while the container takes its holders down.
    m_closing = true;
    // m_process is set only once ffmpeg has started. A child still starting is not in it, but it
    // has this object as parent and its own destructor stops it.
    if (m_process)
        m_process->stopAndWait();
}

void DownloadsNotifier::loadDownloads()
{
    // A failed read and an absent key both end as an empty list.
    const std::optional<BoxValue::List> stored = m_settings.read(SettingsKeys::downloadsList).valueOr(std::nullopt);
    DownloadJobList jobs;
    if (stored) {
        jobs.reserve(stored->size());
        for (size_t i = 0; i < stored->size(); ++i) {
            Result<DownloadJob> job = downloadJobFromValue((*stored)[i]);
            if (!job) {
                // One damaged entry (a hand-edited backup) costs only itself.
                qCWarning(lcRecording).noquote()
                    << QStringLiteral("⚠️ Téléchargement %1 ignoré : %2").arg(i).arg(job.errorMessage());
                continue;
            }
            // startNextDownload() picks queued jobs only, so a job left as downloading would never
            // run again. One stored at 0.6 comes back queued at 0.0, and its next run writes a
            // file from the beginning.
            if (job->status == DownloadStatus::downloading) {
                job->status = DownloadStatus::queued;
                job->progress = 0.0;
            }
            jobs.push_back(std::move(*job));
        }
    }
    publish(std::move(jobs));
}

void DownloadsNotifier::saveDownloads()
{
    BoxValue::List list;
    list.reserve(value().size());
    for (const DownloadJob &job : value())
        list.push_back(downloadJobToValue(job));
    m_settings.write(SettingsKeys::downloadsList, std::move(list));
}

Result<QString> DownloadsNotifier::enqueueDownload(const ContentItem &item, const QString &format)
{
    // Only the verdict is used here. The run works the source out again from job.url, because a
    // job loaded from the settings has nothing but its address.
    const Result<FfmpegSource> source = ffmpegSourceFor(item.url);
    if (!source)
        return source.error();
    // A second press on the same episode must not start a second copy of the same stream.
    if (const std::optional<DownloadJob> active = activeJobFor(item))
        return active->id;
    DownloadJob job;
    job.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    job.cid = item.id;
    job.name = item.name;
    if (item.logo && !item.logo->isEmpty())
        job.logo = item.logo;
    job.url = item.url;
    job.ts = m_clock.nowMs();
    job.fmt = safeDownloadFormat(format);
    DownloadJobList next = value();
    next.push_back(job);
    publish(std::move(next));
    saveDownloads();
    qCDebug(lcRecording).noquote() << "⬇️ Téléchargement ajouté : " + job.name;
    // With the runner free, the job runs up to its first wait inside this call. It can therefore
    // already be downloading, or failed for want of a folder, when its id is returned.
    startNextDownload();
    return job.id;
}

std::optional<DownloadJob> DownloadsNotifier::activeJobFor(const ContentItem &item) const
{
    for (const DownloadJob &job : value())
        if (job.isActive() && job.cid == item.id && job.url == item.url)
            return job;
    return std::nullopt;
}

// List order is the queue order: with a completed A, then B and C queued, B is taken. Calling this
// while a job holds the runner does nothing, so callers need not check first.
void DownloadsNotifier::startNextDownload()
{
    if (m_currentId || m_closing)
        return;
    for (const DownloadJob &job : value()) {
        if (job.status == DownloadStatus::queued) {
            // The job goes by value and the loop is left at once, because the run publishes new
            // lists while this loop still refers to the old one.
            runDownloadJob(job); // not awaited; takes the runner before its first wait
            return;
        }
    }
}

// After each wait the run first checks that the notifier and the process still exist, then that it
// still holds the runner, before it changes a job. Every path that gives up while holding the
// runner goes through endRun(), otherwise the queue would stand still.
QCoro::Task<void> DownloadsNotifier::runDownloadJob(DownloadJob job)
{
    // The job id alone cannot identify a run. If run 1 of a job is stopped and the job is retried
    // as run 2, the id is the same, but holdsRunner(1) is false and the late end of run 1 is
    // ignored.
    const quint64 run = ++m_lastRun;
    m_currentRun = run;
    m_currentId = job.id;
    QPointer<DownloadsNotifier> self(this);

    const Result<QString> folder = ensureFolder(downloadFolder());
    if (!folder) {
        failDownload(job.id, folder.errorMessage());
        endRun(run);
        co_return;
    }
    const QString path = mediaFilePath(*folder, QStringLiteral("DL_"), job.name, m_clock.now(),
                                       safeDownloadFormat(job.fmt));
    // Published but not saved: the stored entry may still say queued, and loadDownloads() treats
    // both states alike.
    updateDownloadJob(job.id, {.status = DownloadStatus::downloading, .progress = 0.0});

    const Result<FfmpegSource> source = ffmpegSourceFor(job.url);
    if (!source) {
        failDownload(job.id, source.errorMessage());
        endRun(run);
        co_return;
    }

    QPointer<FfmpegProcess> process = new FfmpegProcess(this);
    process->setStopTimes(m_options.stopTimes);
    m_progress = DownloadProgress();
    m_parsing = true;
    const QString id = job.id;
    // Connected before the start so that no early line is missed. The lambda carries its run
    // number, which lets onProgressLine() drop lines from a run that was stopped.
    connect(process, &FfmpegProcess::lineRead, this, [this, run, id, path](QProcess::ProcessChannel, const QString &line) {
        onProgressLine(run, id, path, line);
    });
    QCoro::Task<Result<void>> starting = process->start(m_options.ffmpeg, downloadArguments(*source, path, safeDownloadFormat(job.fmt)));
    const Result<void> started = co_await std::move(starting);
    if (!self || !process)
        co_return;
    if (!started) {
        process->deleteLater();
        if (holdsRunner(run)) {
            failDownload(id, QStringLiteral("Erreur lancement FFmpeg : ") + started.errorMessage());
            endRun(run);
        }
        co_return;
    }
    // A stop during the start found m_process empty and could only take the runner away, so the
    // child it could not reach is stopped here.
    if (holdsRunner(run)) {
        m_process = process;
        qCDebug(lcRecording).noquote() << "⬇️ Téléchargement démarré : " + path;
    } else {
        // Stopped while it was starting: its ffmpeg is finished and dropped, nothing else.
        process->stop(); // not awaited; the end is awaited below
    }

    QFuture<bool> ending = process->endedWithin(std::nullopt);
    co_await ending;
    // On closing, the job is deliberately left as downloading, neither completed nor failed, so
    // that the next load queues it again.
    if (!self || !process || m_closing)
        co_return;
    // The exit code has the last word. A job that the progress lines already marked completed
    // turns to failed on a non-zero code; on 0 it is completed again, which reads the file size
    // once the child is gone.
    if (holdsRunner(run)) {
        if (process->exitCode() == 0 && !process->crashed()) {
            completeDownload(id, path);
        } else {
            qCWarning(lcRecording).noquote() << "❌ Téléchargement échoué : " + process->endReason();
            failDownload(id, QStringLiteral("FFmpeg code: %1").arg(process->exitCode()));
        }
    }
    process->deleteLater();
    endRun(run);
}

// Also called by runs that lost the runner. They leave the fields of the current run alone, and
// the start below does nothing while another job is running.
void DownloadsNotifier::endRun(quint64 run)
{
    if (holdsRunner(run)) {
        m_currentId.reset();
        m_process = nullptr;
        m_parsing = false;
    }
    startNextDownload();
}

// Once the end has been seen, m_parsing is false and further lines cannot move the progress of a
// completed job.
void DownloadsNotifier::onProgressLine(quint64 run, const QString &id, const QString &path, const QString &line)
{
    if (!holdsRunner(run) || !m_parsing || m_closing)
        return;
    const DownloadProgress::Event event = m_progress.readLine(line);
    if (event.progress)
        updateDownloadJob(id, {.progress = *event.progress});
    if (event.ended)
        completeDownload(id, path);
}

// Works on a copy and publishes it whole. An unknown id changes no job, but the list is published
// all the same.
void DownloadsNotifier::updateDownloadJob(const QString &id, const DownloadJobUpdate &update)
{
    DownloadJobList next = value();
    for (DownloadJob &job : next)
        if (job.id == id)
            job = job.updated(update);
    publish(std::move(next));
}

void DownloadsNotifier::failDownload(const QString &id, const QString &text)
{
    updateDownloadJob(id, {.status = DownloadStatus::failed, .error = text});
    saveDownloads();
}

// May run twice for one job, first from the progress lines and then from the child's end. The
// second call repeats the update with the size found then; a missing file gives -1.
void DownloadsNotifier::completeDownload(const QString &id, const QString &path)
{
    if (m_currentId == id)
        m_parsing = false;
    const QFileInfo file(path);
    const qint64 size = file.exists() ? file.size() : -1;
    updateDownloadJob(id, {.status = DownloadStatus::completed, .progress = 1.0, .path = path, .size = size});
    saveDownloads();
}

void DownloadsNotifier::replaceJob(const DownloadJob &replacement)
{
    DownloadJobList next = value();
    for (DownloadJob &job : next)
        if (job.id == replacement.id)
            job = replacement;
    publish(std::move(next));
}

// The path comes from stored settings, which can be edited by hand, so a file is removed only when
// isQueueOutput() accepts it for the current download folder.
void DownloadsNotifier::deleteQueueFile(const std::optional<QString> &path)
{
    if (!path)
        return;
    if (!isQueueOutput(*path, downloadFolder())) {
        qCWarning(lcRecording) << "⚠️ Fichier laissé en place : il n'est pas dans le dossier des téléchargements";
        return;
    }
    QFile::remove(QDir::fromNativeSeparators(*path));
}

Result<void> DownloadsNotifier::stopDownload(const QString &id)
{
    const std::optional<DownloadJob> job = findJob(id);
    if (!job)
        return makeError(QStringLiteral("Téléchargement introuvable : ") + id);
    // The runner is released before ffmpeg is told to quit. When the child then ends with code 0,
    // its run no longer holds the runner and cannot mark the cancelled job as completed.
    if (m_currentId == id) {
        // The runner is free at once; the stopped ffmpeg finishes its file in its own time
        // and its run changes nothing more.
        m_parsing = false;
        m_currentId.reset();
        m_currentRun = 0;
        if (QPointer<FfmpegProcess> process = std::exchange(m_process, nullptr))
            process->stop(); // not awaited
    }
    deleteQueueFile(job->path);
    // The status must change before the next start, or a job cancelled while queued could be
    // picked again.
    updateDownloadJob(id, {.status = DownloadStatus::cancelled});
    saveDownloads();
    qCDebug(lcRecording).noquote() << "⏹️ Téléchargement annulé : " + job->name;
    startNextDownload();
    return Result<void>{};
}

Result<void> DownloadsNotifier::deleteDownload(const QString &id)
{
    const std::optional<DownloadJob> job = findJob(id);
    if (!job)
        return makeError(QStringLiteral("Téléchargement introuvable : ") + id);
    // The running job is refused because its run still reports to this id and ffmpeg is still
    // writing the file.
    if (m_currentId == id)
        return makeError(QStringLiteral("Téléchargement en cours : arrêtez-le d'abord"));
    DownloadJobList next;
    for (const DownloadJob &j : value())
        if (j.id != id)
            next.push_back(j);
    publish(std::move(next));
    saveDownloads();
    deleteQueueFile(job->path);
    return Result<void>{};
}

void DownloadsNotifier::clearFinishedDownloads()
{
    DownloadJobList next;
    for (const DownloadJob &job : value())
        if (job.isActive())
            next.push_back(job);
    publish(std::move(next));
    saveDownloads();
}

Result<void> DownloadsNotifier::retryDownload(const QString &id)
{
    const std::optional<DownloadJob> job = findJob(id);
    if (!job)
        return makeError(QStringLiteral("Téléchargement introuvable : ") + id);
    if (job->status != DownloadStatus::failed && job->status != DownloadStatus::cancelled)
        return makeError(QStringLiteral("Ce téléchargement n'a ni échoué ni été annulé"));
    // The job keeps its id and its place in the list, so it runs ahead of queued jobs that stand
    // after it. Path, error and size are cleared because they describe the previous attempt.
    DownloadJob fresh = *job;
    fresh.status = DownloadStatus::queued;
    fresh.progress = 0.0;
    fresh.path.reset();
    fresh.error.reset();
    fresh.size = -1;
    replaceJob(fresh);
    saveDownloads();
    startNextDownload();
    return Result<void>{};
}

std::optional<DownloadJob> DownloadsNotifier::findJob(const QString &id) const
{
    for (const DownloadJob &job : value())
        if (job.id == id)
            return job;
    return std::nullopt;
}

QString DownloadsNotifier::downloadFolder() const
{
    return downloadFolderPath(m_settings);
}

QString DownloadsNotifier::fileUrlOf(const DownloadJob &job) const
{
    if (job.status != DownloadStatus::completed || !job.path || !isQueueOutput(*job.path, downloadFolder()))
        return QString();
    return localFileUrl(*job.path);
}

void DownloadsNotifier::stopAndWait()
{
    // Set before the blocking stop, so that the end of this child neither records an outcome nor
    // starts the next job.
    m_closing = true;
    if (QPointer<FfmpegProcess> process = m_process)
        process->stopAndWait();
}

Result<std::unique_ptr<DownloadsNotifier>> createDownloadsNotifier(StateContainer &container)
{
    auto notifier = std::make_unique<DownloadsNotifier>(Settings::of(container));
    notifier->loadDownloads();
    // Jobs an earlier run left in the queue go on from here.
    notifier->startNextDownload();
    return notifier;
}

} // namespace kelm
