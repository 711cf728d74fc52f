/*
 * Holds the rows of one season together with the latest resume positions and selected ids, and
 * serves them to QML by role. showSeason rebuilds the rows under a model reset; setPositions and
 * setSelectedIds keep the new data and let refreshMarks update existing rows in place. As
 * positions and selection outlive a season change, the three calls may come in any order.
 */
#include "catalogue/details/seriesepisodemodel.h"

namespace kelm {

SeriesEpisodeModel::SeriesEpisodeModel(QObject *parent) : QAbstractListModel(parent) {}

int SeriesEpisodeModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SeriesEpisodeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    switch (role) {
    case EpisodeIdRole:
        return row.episode.id;
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case WatchedRole:
        return row.marks.watched;
    case InProgressRole:
        return row.marks.inProgress;
    case SelectedRole:
        return row.selected;
    case RowStateRole:
        return int(stateOf(row));
    default:
        return {};
    }
}

QHash<int, QByteArray> SeriesEpisodeModel::roleNames() const
{
    // QML delegates bind to these names, so renaming one breaks them without a compile error.
    return {{EpisodeIdRole, "episodeId"}, {TitleRole, "title"},       {WatchedRole, "watched"},
            {InProgressRole, "inProgress"}, {SelectedRole, "selected"}, {RowStateRole, "rowState"}};
}

// A row both selected and watched gives Selected, though its WatchedRole still answers true.
SeriesEpisodeModel::RowState SeriesEpisodeModel::stateOf(const Row &row)
{
    if (row.selected)
        return Selected;
    if (row.marks.watched)
        return Watched;
    if (row.marks.inProgress)
        return InProgress;
    return Plain;
}

void SeriesEpisodeModel::showSeason(const SeriesSeason *season)
{
    // The rows may change only between the begin and end of the reset, or views would keep indexes
    // to rows that are gone.
    beginResetModel();
    m_rows.clear();
    m_seasonKey = season ? season->key : QString();
    if (season) {
        m_rows.reserve(season->episodes.size());
        for (const SeriesEpisode &episode : season->episodes) {
            Row row;
            row.episode = episode;
            row.title = formatEpisodeTitle(episode, m_seasonKey);
            const auto position = m_positions.constFind(episode.id);
            row.marks = episodeMarks(position == m_positions.constEnd() ? nullptr : &*position);
            row.selected = m_selected.contains(episode.id);
            m_rows.push_back(std::move(row));
        }
    }
    endResetModel();
}

void SeriesEpisodeModel::setPositions(const ResumeMap &positions)
{
    m_positions = positions;
    refreshMarks();
}

void SeriesEpisodeModel::setSelectedIds(const QSet<QString> &ids)
{
    m_selected = ids;
    refreshMarks();
}

void SeriesEpisodeModel::refreshMarks()
{
    for (int i = 0; i < int(m_rows.size()); ++i) {
        Row &row = m_rows[size_t(i)];
        const auto position = m_positions.constFind(row.episode.id);
        const EpisodeMarks marks = episodeMarks(position == m_positions.constEnd() ? nullptr : &*position);
        const bool selected = m_selected.contains(row.episode.id);
        // Unchanged rows emit nothing, so a position update during playback does not redraw the
        // whole list.
        if (marks.watched == row.marks.watched && marks.inProgress == row.marks.inProgress
            && selected == row.selected)
            continue;
        row.marks = marks;
        row.selected = selected;
        // The title role is left out because titles depend on neither positions nor selection.
        Q_EMIT dataChanged(index(i), index(i), {WatchedRole, InProgressRole, SelectedRole, RowStateRole});
    }
}

// The pointer leads into m_rows and holds until the next showSeason; mark updates do not move
// rows.
const SeriesEpisode *SeriesEpisodeModel::episodeAt(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? &m_rows[size_t(row)].episode : nullptr;
}

} // namespace kelm
