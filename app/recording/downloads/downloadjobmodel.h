#pragma once

#include "recording/downloads/downloadjob.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace kelm {

class DownloadsNotifier;
class StateContainer;

// The download queue for the downloads screen: the jobs in three sections, in this order
// and in queue order inside each (active: queued or downloading; done: completed; failed:
// failed or cancelled), and the actions of its buttons. Follows downloadsProvider.
class DownloadJobModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countsChanged)
    // Queued and downloading jobs, for the top bar's badge.
    Q_PROPERTY(int activeCount READ activeCount NOTIFY countsChanged)
    // Some job is done, failed or cancelled: the clean button shows.
    Q_PROPERTY(bool hasFinished READ hasFinished NOTIFY countsChanged)

public:
    enum Role {
        JobIdRole = Qt::UserRole + 1,
        NameRole,
        LogoRole,        // "" without an image
        StatusRole,      // the DownloadStatus index
        StatusKeyRole,   // the chip's text key: "dl_status_queued", "dl_status_dl"...
        SectionRole,     // "active", "done" or "failed"
        SectionKeyRole,  // the section title's text key: "dl_section_active"...
        ProgressRole,    // 0.0 to 1.0
        SizeTextRole,    // "12.5 Mo"; "" without a size
        FormatRole,      // the container in upper case
        ErrorRole,       // "" without an error
        ActiveRole,      // queued or downloading: the stop button; otherwise delete
        CanPlayRole,     // completed, with a file the queue produced
    };
    Q_ENUM(Role)

    explicit DownloadJobModel(QObject *parent = nullptr);
    DownloadJobModel(StateContainer &container, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    int activeCount() const;
    bool hasFinished() const;
    // The number of jobs in one section ("active", "done", "failed").
    Q_INVOKABLE int sectionCount(const QString &section) const;

    // The buttons; each acts on the holder without waiting.
    Q_INVOKABLE void stopDownload(const QString &id);
    Q_INVOKABLE void deleteDownload(const QString &id);
    Q_INVOKABLE void clearFinishedDownloads();
    Q_INVOKABLE void retryDownload(const QString &id);
    // Opens the player on the completed job's file; nothing when there is none.
    Q_INVOKABLE void playDownloadedFile(const QString &id);

Q_SIGNALS:
    void countsChanged();

private:
    void follow(StateContainer &container);
    void setJobs(const DownloadJobList &jobs);
    DownloadsNotifier *notifier() const;

    QPointer<DownloadsNotifier> m_notifier;
    DownloadJobList m_rows;
};

} // namespace kelm
