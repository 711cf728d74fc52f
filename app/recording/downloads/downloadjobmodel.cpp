/*
 * Presents the download queue as a list grouped in sections and passes button presses back to it.
 * Data flows one way: a change of downloadsProvider reaches setJobs(), which arranges the jobs
 * into m_rows and tells the view. The buttons act on the notifier and leave m_rows alone, so their
 * effect shows once the provider reports it. Roles and counts read m_rows, while playing looks the
 * job up afresh in the notifier.
 */
#include "recording/downloads/downloadjobmodel.h"

#include "core/navigation/navigator.h"
#include "recording/downloads/downloadedfile.h"
#include "recording/downloads/downloadsnotifier.h"
#include "recording/logging.h"

namespace kelm {

namespace {

// The number is both the section's place on screen and the index into sectionName()'s table, so
// the two must change together.
int sectionOf(DownloadStatus status)
{
    switch (status) {
    case DownloadStatus::queued:
    case DownloadStatus::downloading:
        return 0;
    case DownloadStatus::completed:
        return 1;
    case DownloadStatus::failed:
    case DownloadStatus::cancelled:
        return 2;
    }
    // Reached only by a value outside the enum; it still gives an index the table has.
    return 2;
}

QString sectionName(int section)
{
    static const QString names[] = {QStringLiteral("active"), QStringLiteral("done"), QStringLiteral("failed")};
    // There is no bounds check: the section must be 0, 1 or 2, as sectionOf() gives.
    return names[section];
}

QString statusKey(DownloadStatus status)
{
    switch (status) {
    case DownloadStatus::queued:
        return QStringLiteral("dl_status_queued");
    case DownloadStatus::downloading:
        return QStringLiteral("dl_status_dl");
    case DownloadStatus::completed:
        return QStringLiteral("dl_status_done");
    case DownloadStatus::failed:
        return QStringLiteral("dl_status_failed");
    case DownloadStatus::cancelled:
        return QStringLiteral("dl_status_cancel");
    }
    return QString();
}

bool sameRows(const DownloadJobList &a, const DownloadJobList &b)
{
    // Compares ids in order, and the lengths too. A job that only progressed counts as the same
    // row; one that moved to another place does not.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const DownloadJob &x, const DownloadJob &y) { return x.id == y.id; });
}

void logFailure(const Result<void> &result)
{
    // A button's failure goes to the log only; the model shows no message for it.
    if (!result)
        qCWarning(lcRecording).noquote() << "⚠️ " + result.errorMessage();
}

} // namespace

DownloadJobModel::DownloadJobModel(QObject *parent) : QAbstractListModel(parent)
{
    // Without a current container nothing is followed: the list stays empty and the buttons do
    // nothing.
    if (StateContainer *container = StateContainer::current())
        follow(*container);
}

DownloadJobModel::DownloadJobModel(StateContainer &container, QObject *parent) : QAbstractListModel(parent)
{
    follow(container);
}

void DownloadJobModel::follow(StateContainer &container)
{
    // The container is captured by reference, so it must outlive the watch. The notifier is read
    // again on each change, since the provider may hold another one or an error.
    const auto update = [this, &container] {
        Result<DownloadsNotifier *> holder = container.read(downloadsProvider);
        m_notifier = holder ? *holder : nullptr;
        setJobs(m_notifier ? m_notifier->value() : DownloadJobList{});
    };
    container.watch(downloadsProvider, this, update);
    // The direct call fills the rows before the constructor returns.
    update();
}

DownloadsNotifier *DownloadJobModel::notifier() const
{
    return m_notifier.data();
}

void DownloadJobModel::setJobs(const DownloadJobList &jobs)
{
    DownloadJobList rows;
    rows.reserve(jobs.size());
    // One pass per section keeps the queue order inside each. A completed, B queued, C failed, D
    // downloading come out as B, D, A, C.
    for (int section = 0; section < 3; ++section)
        for (const DownloadJob &job : jobs)
            if (sectionOf(job.status) == section)
                rows.push_back(job);
    if (sameRows(rows, m_rows)) {
        // Progress and states of the same jobs: the delegates stay.
        m_rows = std::move(rows);
        // An empty list has no last row to name in the signal.
        if (!m_rows.empty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
    } else {
        // The rows may change only between these two calls, or the view would read indexes that no
        // longer fit.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    // Sent in both cases, because a job can change section without changing place: a lone job that
    // completes keeps row 0, yet activeCount drops from 1 to 0.
    Q_EMIT countsChanged();
}

int DownloadJobModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a row has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DownloadJobModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const DownloadJob &job = m_rows[size_t(index.row())];
    switch (role) {
    case JobIdRole:
        return job.id;
    case Qt::DisplayRole:
    case NameRole:
        return job.name;
    case LogoRole:
        return job.logo.value_or(QString());
    case StatusRole:
        return int(job.status);
    case StatusKeyRole:
        return statusKey(job.status);
    case SectionRole:
        return sectionName(sectionOf(job.status));
    case SectionKeyRole:
        return QStringLiteral("dl_section_") + sectionName(sectionOf(job.status));
    case ProgressRole:
        return job.progress;
    case SizeTextRole:
        return formatDownloadSize(job.size);
    case FormatRole:
        return job.fmt.toUpper();
    case ErrorRole:
        return job.error.value_or(QString());
    case ActiveRole:
        return job.isActive();
    case CanPlayRole:
        // Asks the notifier the same question as playDownloadedFile(), so the button and its
        // action agree.
        return m_notifier && !m_notifier->fileUrlOf(job).isEmpty();
    default:
        return {};
    }
}

QHash<int, QByteArray> DownloadJobModel::roleNames() const
{
    return {{JobIdRole, "jobId"},       {NameRole, "name"},         {LogoRole, "logo"},
            {StatusRole, "status"},     {StatusKeyRole, "statusKey"}, {SectionRole, "section"},
            {SectionKeyRole, "sectionKey"}, {ProgressRole, "progress"}, {SizeTextRole, "sizeText"},
            {FormatRole, "format"},     {ErrorRole, "error"},       {ActiveRole, "active"},
            {CanPlayRole, "canPlay"}};
}

int DownloadJobModel::activeCount() const
{
    return sectionCount(QStringLiteral("active"));
}

bool DownloadJobModel::hasFinished() const
{
    // A job that is not active is done, failed or cancelled, so 2 active out of 5 means there is
    // something to clean.
    return activeCount() < count();
}

int DownloadJobModel::sectionCount(const QString &section) const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(),
                             [&](const DownloadJob &job) { return sectionName(sectionOf(job.status)) == section; }));
}

void DownloadJobModel::stopDownload(const QString &id)
{
    if (m_notifier)
        logFailure(m_notifier->stopDownload(id));
}

void DownloadJobModel::deleteDownload(const QString &id)
{
    if (m_notifier)
        logFailure(m_notifier->deleteDownload(id));
}

void DownloadJobModel::clearFinishedDownloads()
{
    if (m_notifier)
        m_notifier->clearFinishedDownloads();
}

void DownloadJobModel::retryDownload(const QString &id)
{
    if (m_notifier)
        logFailure(m_notifier->retryDownload(id));
}

void DownloadJobModel::playDownloadedFile(const QString &id)
{
    if (!m_notifier)
        return;
    // The notifier's present record decides, not the row shown: a job that has gone, or has no
    // file to play, ends the call quietly.
    const std::optional<DownloadJob> job = m_notifier->findJob(id);
    if (!job)
        return;
    const QString url = m_notifier->fileUrlOf(*job);
    if (url.isEmpty())
        return;
    navigator().openPlayer({downloadedItem(*job, url)}, 0);
}

} // namespace kelm
