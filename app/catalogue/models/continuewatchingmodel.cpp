/*
 * Serves a shared, immutable list of resume entries as a flat list model and turns their raw
 * seconds and save times into French labels. setEntries swaps the whole list inside a model reset
 * and samples the clock once, so data() measures every age label against the same instant until
 * the next swap. The range check for rows sits in entryAt, which data() also goes through.
 */
#include "catalogue/models/continuewatchingmodel.h"

#include <cmath>

namespace kelm {

QString remainingTimeLabel(const ResumeEntry &entry)
{
    // The negated comparison also turns away a NaN total, which a plain "<= 0" test would let
    // through.
    if (!(entry.total > 0))
        return {};
    const double left = entry.total - entry.seconds;
    if (!(left > 0))
        return {};
    const qint64 whole = qint64(std::trunc(left));
    const qint64 hours = whole / 3600;
    // All the minutes left, not the remainder after the hours: 7500 s gives hours 2 and minutes
    // 125, and 125 % 60 makes it "2h 5min restantes".
    const qint64 minutes = whole / 60;
    if (hours > 0)
        return QStringLiteral("%1h %2min restantes").arg(hours).arg(minutes % 60);
    if (minutes > 0)
        return QStringLiteral("%1 min restantes").arg(minutes);
    return {};
}

QString relativeDayLabel(qint64 savedAtMs, qint64 nowMs)
{
    constexpr qint64 dayMs = 24 * 3600 * 1000;
    const qint64 days = (nowMs - savedAtMs) / dayMs; // truncated towards zero
    if (days == 0)
        return QStringLiteral("Aujourd'hui");
    if (days == 1)
        return QStringLiteral("Hier");
    // Weeks are rounded down, so 7 to 13 days all read as 1 semaine(s).
    if (days > 6)
        return QStringLiteral("Il y a %1 semaine(s)").arg(days / 7);
    return QStringLiteral("Il y a %1 jours").arg(days);
}

ContinueWatchingModel::ContinueWatchingModel(const Clock &clock, QObject *parent)
    : QAbstractListModel(parent), m_clock(clock), m_nowMs(clock.nowMs())
{
}

int ContinueWatchingModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_entries)
        return 0;
    return int(m_entries->size());
}

const ContinueWatchingEntry *ContinueWatchingModel::entryAt(int row) const
{
    if (!m_entries || row < 0 || row >= int(m_entries->size()))
        return nullptr;
    return &(*m_entries)[size_t(row)];
}

QVariant ContinueWatchingModel::data(const QModelIndex &index, int role) const
{
    const ContinueWatchingEntry *e = entryAt(index.row());
    if (!e || !e->item)
        return {};
    switch (role) {
    case ItemIdRole:
        return e->item->id;
    case NameRole:
        return e->item->name;
    case LogoRole:
        return e->item->logo.value_or(QString());
    case ProgressRole:
        return resumeProgress(e->entry);
    case RemainingRole:
        return remainingTimeLabel(e->entry);
    case WatchedRole:
        return relativeDayLabel(e->entry.ts, m_nowMs);
    default:
        return {};
    }
}

QHash<int, QByteArray> ContinueWatchingModel::roleNames() const
{
    return {{ItemIdRole, "itemId"},         {NameRole, "name"},           {LogoRole, "logo"},
            {ProgressRole, "progress"},     {RemainingRole, "remaining"}, {WatchedRole, "watched"}};
}

void ContinueWatchingModel::setEntries(Snapshot entries)
{
    // Compares the pointers, not the contents. Passing the same list again causes no reset and
    // leaves the age labels at their earlier instant.
    if (entries == m_entries)
        return;
    const int before = rowCount();
    beginResetModel();
    m_entries = std::move(entries);
    m_nowMs = m_clock.nowMs();
    endResetModel();
    if (rowCount() != before)
        Q_EMIT countChanged();
}

} // namespace kelm
