/*
 * Turns the published schedule list into rows for a QML view. Each change of schedulesProvider
 * runs one update, which takes the holder again and replaces all rows, while a timer only
 * announces that statuses may have changed. A status is not stored: data() works it out from the
 * record's flags and the clock at each request. Deletes and purges go to the notifier, and their
 * effect comes back through its next publish.
 */
#include "recording/schedules/schedulemodel.h"

#include "recording/logging.h"
#include "recording/schedules/schedulestatus.h"

#include <algorithm>

namespace kelm {

namespace {

QString statusName(ScheduleStatus status)
{
    switch (status) {
    case ScheduleStatus::recording:
        return QStringLiteral("recording");
    case ScheduleStatus::missed:
        return QStringLiteral("missed");
    case ScheduleStatus::pending:
        return QStringLiteral("pending");
    case ScheduleStatus::completed:
        return QStringLiteral("completed");
    }
    return QString();
}

} // namespace

ScheduleModel::ScheduleModel(QObject *parent) : QAbstractListModel(parent), m_clock(systemClock())
{
    if (StateContainer *container = StateContainer::current())
        follow(*container);
}

ScheduleModel::ScheduleModel(StateContainer &container, const Clock &clock, QObject *parent)
    : QAbstractListModel(parent), m_clock(clock)
{
    follow(container);
}

void ScheduleModel::follow(StateContainer &container)
{
    // The container is captured by reference, so it must outlive every call of this update. A
    // holder that cannot be read gives an empty list.
    const auto update = [this, &container] {
        Result<SchedulesNotifier *> holder = container.read(schedulesProvider);
        m_notifier = holder ? *holder : nullptr;
        setRecords(m_notifier ? m_notifier->value() : ScheduleList{});
    };
    container.watch(schedulesProvider, this, update);
    // Fills the rows now instead of waiting for the next publish.
    update();
    // A pending record whose window passes turns to missed without any publish.
    m_statusTimer.setInterval(SchedulesNotifier::checkPeriod);
    connect(&m_statusTimer, &QTimer::timeout, this, &ScheduleModel::refreshStatuses);
    m_statusTimer.start();
}

void ScheduleModel::setRecords(const ScheduleList &records)
{
    // Sorts a copy, so the published list keeps its own order. Starts 100, 300, 200 become 300,
    // 200, 100, and equal starts stay in published order.
    ScheduleList rows = records;
    std::stable_sort(rows.begin(), rows.end(), [](const ScheduledRecordingPtr &a, const ScheduledRecordingPtr &b) {
        return a->start.msSinceEpoch > b->start.msSinceEpoch;
    });
    // The records are shared and changed in place, so the old rows already carry the new flags and
    // comparing both lists would not show such a change. Hence the full reset.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    Q_EMIT countsChanged();
}

void ScheduleModel::refreshStatuses()
{
    // With no rows, index(count() - 1) would ask for row -1.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0), index(count() - 1), {StatusRole, StatusTextRole});
}

int ScheduleModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ScheduleModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const ScheduledRecording &record = *m_rows[size_t(index.row())];
    switch (role) {
    case ScheduleIdRole:
        return record.id;
    case Qt::DisplayRole:
    case ChannelNameRole:
        return record.channelName;
    case StartRole:
        return QDateTime::fromMSecsSinceEpoch(record.start.msSinceEpoch);
    case EndRole:
        return QDateTime::fromMSecsSinceEpoch(record.end.msSinceEpoch);
    case StatusRole:
        return statusName(scheduleStatus(record, m_clock.nowMs()));
    case StatusTextRole:
        return scheduleStatusText(scheduleStatus(record, m_clock.nowMs()));
    case DateLineRole:
        return scheduleDateLine(record);
    default:
        return {};
    }
}

QHash<int, QByteArray> ScheduleModel::roleNames() const
{
    return {{ScheduleIdRole, "scheduleId"}, {ChannelNameRole, "channelName"}, {StartRole, "start"},
            {EndRole, "end"},               {StatusRole, "status"},           {StatusTextRole, "statusText"},
            {DateLineRole, "dateLine"}};
}

int ScheduleModel::completedCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const ScheduledRecordingPtr &r) { return r->isCompleted; }));
}

QString ScheduleModel::deleteSchedule(const QString &id)
{
    if (m_notifier) {
        // A QCoro task starts at once and runs on when its returned object is dropped, so the call
        // needs no await here.
        if (ScheduledRecordingPtr record = m_notifier->findById(id))
            m_notifier->deleteScheduledRecording(record); // not awaited
    }
    return QStringLiteral("Programmation supprimée");
}

QString ScheduleModel::purgeQuestion() const
{
    const int count = completedCount();
    return count == 0 ? QString() : kelm::purgeQuestion(count);
}

QString ScheduleModel::noFinishedMessage()
{
    return QStringLiteral("Aucun enregistrement terminé à supprimer.");
}

QString ScheduleModel::purgeFinished()
{
    // Counted first, since the purge starts inside its call and a publish replaces the rows
    // counted here.
    const QString message = purgeDoneMessage(completedCount());
    if (m_notifier)
        m_notifier->purgeFinishedSchedules(); // not awaited
    return message;
}

} // namespace kelm
