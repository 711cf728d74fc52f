/*
 * Shows a shared list of content items to Qt views, together with favourite, selection and
 * progress state kept by id beside it. A new snapshot is compared with the current one and
 * announced as changed, removed or inserted rows where that is possible, else as a reset, so views
 * can keep their place. m_rows points into the list that m_snapshot keeps alive, so the two must
 * change together. While rows are removed or inserted, m_transition describes a mix of old and new
 * list, and reads for the views have to go through it. The id index is built on demand and must be
 * invalidated when rows move.
 */
#include "catalogue/models/contentitemmodel.h"

#include <algorithm>
#include <cmath>

namespace kelm {

namespace {

// One shared instance, so that m_rows has a list to point at even without a snapshot.
const ContentList &emptyList()
{
    static const ContentList empty;
    return empty;
}

// Beyond this many separate runs a reset costs the views less than the signals.
constexpr int maxRuns = 64;
// Up to this many changed ids are looked for row by row rather than through the index.
constexpr qsizetype maxScannedIds = 8;

// The runs of longer[begin, end) whose removal leaves shorter[sBegin, sEnd); none when the
// shorter range is no subsequence of the longer one or when it takes too many runs.
std::optional<std::vector<std::pair<int, int>>> missingRuns(const ContentList &longer, int begin, int end,
                                                            const ContentList &shorter, int sBegin, int sEnd)
{
    // Walks both ranges once and matches greedily: with A B C D E against A D, rows 1 to 2 and row
    // 4 stay unmatched, giving the runs [1, 3) and [4, 5).
    std::vector<std::pair<int, int>> runs;
    int j = sBegin;
    for (int i = begin; i < end; ++i) {
        if (j < sEnd && longer[size_t(i)] == shorter[size_t(j)]) {
            ++j;
            continue;
        }
        if (!runs.empty() && runs.back().second == i) {
            runs.back().second = i + 1;
        } else {
            // Checked only when a run is opened; extending the last one is free.
            if (int(runs.size()) == maxRuns)
                return std::nullopt;
            runs.emplace_back(i, i + 1);
        }
    }
    // Rows of the shorter range that were never matched mean it holds something the longer one
    // lacks, or in another order.
    if (j != sEnd)
        return std::nullopt;
    return runs;
}

} // namespace

ContentItemModel::ContentItemModel(QObject *parent) : QAbstractListModel(parent), m_rows(&emptyList()) {}

int ContentItemModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_transition ? m_transition->count : int(m_rows->size());
}

// During a transition, rows from the boundary on still come from the old list, at row + shift;
// those before it come from the new one.
const ContentItem *ContentItemModel::rowItem(int row) const
{
    if (m_transition && row >= m_transition->boundary)
        return (*m_transition->old)[size_t(row + m_transition->shift)].get();
    return (*m_rows)[size_t(row)].get();
}

QVariant ContentItemModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const ContentItem *item = rowItem(index.row());
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return item->name;
    case ItemIdRole:
        return item->id;
    case GroupRole:
        return item->group.value_or(QString());
    case LogoRole:
        return item->logo.value_or(QString());
    case TypeRole:
        return item->type();
    case EpgIdRole:
        return item->epgId.value_or(QString());
    case FavoriteRole:
        return m_favorites.contains(item->id);
    case SelectedRole:
        return m_selected.contains(item->id);
    case ProgressRole:
        // -1 stands for no known progress, which differs from a stored 0.
        return m_progress.value(item->id, -1.0);
    default:
        return {};
    }
}

QHash<int, QByteArray> ContentItemModel::roleNames() const
{
    static const QHash<int, QByteArray> names{
        {ItemIdRole, "itemId"},     {NameRole, "name"},         {GroupRole, "group"},
        {LogoRole, "logo"},         {TypeRole, "type"},         {EpgIdRole, "epgId"},
        {FavoriteRole, "favorite"}, {SelectedRole, "selected"}, {ProgressRole, "progress"},
    };
    return names;
}

ContentItemPtr ContentItemModel::itemAt(int row) const
{
    if (row < 0 || row >= count())
        return nullptr;
    return (*m_rows)[size_t(row)];
}

// With ids a, b, a the hash ends as a=1, b=2, and m_nextSameId as 2, -1, -1: a starts at row 0 and
// goes on at row 2. Null rows are left out.
void ContentItemModel::buildIndex() const
{
    if (m_indexValid)
        return;
    const ContentList &rows = *m_rows;
    m_firstRow.clear();
    m_firstRow.reserve(qsizetype(rows.size()));
    m_nextSameId.assign(rows.size(), -1);
    // Backwards, so that each id ends up at its first row with the later ones chained.
    // Rows are stored one-based in the hash, so that a fresh entry (0) means "none yet".
    for (int row = int(rows.size()) - 1; row >= 0; --row) {
        if (!rows[size_t(row)])
            continue;
        int &first = m_firstRow[rows[size_t(row)]->id];
        m_nextSameId[size_t(row)] = first - 1;
        first = row + 1;
    }
    m_indexValid = true;
}

int ContentItemModel::rowOf(const QString &id) const
{
    buildIndex();
    // An unknown id reads as 0 and so gives -1.
    return m_firstRow.value(id, 0) - 1;
}

void ContentItemModel::setItems(Snapshot items)
{
    if (items == m_snapshot)
        return;
    const int before = count();
    const ContentList &next = items ? *items : emptyList();
    // Nothing to announce between two empty lists, but the new snapshot is still kept for the
    // identity test above.
    if (m_rows->empty() && next.empty()) {
        m_snapshot = std::move(items);
        m_rows = &next;
        return;
    }
    // When this returns false it has changed nothing, so the reset starts from the intact old
    // list.
    if (!applyLocalChange(items)) {
        beginResetModel();
        m_snapshot = std::move(items);
        m_rows = &next;
        m_indexValid = false;
        endResetModel();
    }
    if (count() != before)
        Q_EMIT countChanged();
    updatePosterStyle();
}

// Narrows both lists to the part that differs by skipping the items they share at the start and at
// the end. Items are compared by pointer, so a newer copy of an item counts as different.
bool ContentItemModel::applyLocalChange(const Snapshot &nextSnapshot)
{
    const ContentList &old = *m_rows;
    const ContentList &next = nextSnapshot ? *nextSnapshot : emptyList();
    if (old.empty() || next.empty())
        return false;
    const int oldSize = int(old.size());
    const int newSize = int(next.size());
    int prefix = 0;
    while (prefix < oldSize && prefix < newSize && old[size_t(prefix)] == next[size_t(prefix)])
        ++prefix;
    int suffix = 0;
    // The bounds keep the suffix from overlapping the prefix: from [a, a] to [a] the prefix takes
    // 1 row and the suffix none.
    while (suffix < oldSize - prefix && suffix < newSize - prefix
           && old[size_t(oldSize - 1 - suffix)] == next[size_t(newSize - 1 - suffix)])
        ++suffix;
    const int oldEnd = oldSize - suffix;
    const int newEnd = newSize - suffix;

    if (oldSize == newSize) {
        // The same items in the same places, some of them replaced by newer copies.
        for (int row = prefix; row < oldEnd; ++row) {
            const ContentItemPtr &a = old[size_t(row)];
            const ContentItemPtr &b = next[size_t(row)];
            if (!a || !b || a->id != b->id)
                return false;
        }
        // Each row keeps its id, so the index stays valid. The old list may be freed by this
        // assignment and must not be read after it.
        m_snapshot = nextSnapshot;
        m_rows = &next;
        if (prefix < oldEnd)
            Q_EMIT dataChanged(index(prefix), index(oldEnd - 1));
        return true;
    }

    // With different sizes, the shorter list must be what remains of the longer one after taking
    // runs out. An update that both adds and removes items fails this and ends in a reset.
    const bool removal = newSize < oldSize;
    const auto runs = removal ? missingRuns(old, prefix, oldEnd, next, prefix, newEnd)
                              : missingRuns(next, prefix, newEnd, old, prefix, oldEnd);
    if (!runs)
        return false;
    std::vector<Run> steps;
    steps.reserve(runs->size());
    for (const auto &[begin, end] : *runs)
        steps.push_back({begin, end});
    stepThroughRuns(steps, nextSnapshot, removal);
    return true;
}

void ContentItemModel::stepThroughRuns(const std::vector<Run> &runs, const Snapshot &next, bool removal)
{
    // Front to back, one run a step: removed runs are given in old rows, inserted ones in
    // new rows. After each step the views see the new list up to the run and the old one,
    // shifted, after it.
    const Snapshot previous = m_snapshot;
    // The transition holds a raw pointer, which the local copy of the old snapshot keeps valid. A
    // boundary of 0 and a shift of 0 make every row come from the old list until the first step.
    m_transition = Transition{previous.get(), 0, 0, int(previous->size())};
    m_snapshot = next;
    m_rows = next.get();
    m_indexValid = false;
    int moved = 0;
    for (const Run &run : runs) {
        const int length = run.end - run.begin;
        if (removal) {
            // Earlier removals have moved the later rows up. For A B C D E to A D, the run [1, 3)
            // removes rows 1 to 2 and leaves boundary 1, shift 2, count 3; the run [4, 5) then
            // starts at row 4 - 2 = 2.
            const int first = run.begin - moved;
            beginRemoveRows({}, first, first + length - 1);
            moved += length;
            m_transition->boundary = first;
            m_transition->shift = moved;
            m_transition->count -= length;
            endRemoveRows();
        } else {
            // New rows need no correction, as everything before the run is already in place. The
            // transition must be updated between begin and end, because views may read the model
            // as soon as the end call signals them.
            beginInsertRows({}, run.begin, run.end - 1);
            moved += length;
            m_transition->boundary = run.end;
            m_transition->shift = -moved;
            m_transition->count += length;
            endInsertRows();
        }
    }
    // The count now equals the new list's size and no old row is left below it, so dropping the
    // transition changes nothing for the views.
    m_transition.reset();
}

// Announces a change of one role for every row that carries one of the ids, repeated ids included.
// Neighbouring rows are merged to keep the number of signals low.
void ContentItemModel::emitRowsChanged(const QSet<QString> &ids, int role)
{
    if (ids.isEmpty() || m_rows->empty())
        return;
    std::vector<int> rows;
    if (!m_indexValid && ids.size() <= maxScannedIds) {
        // A few ids (a favourite toggled, a tile selected): comparing them with every row
        // costs far less than hashing every id for the index.
        const QList<QString> wanted(ids.cbegin(), ids.cend());
        const ContentList &list = *m_rows;
        for (size_t row = 0; row < list.size(); ++row) {
            if (list[row] && wanted.contains(list[row]->id))
                rows.push_back(int(row));
        }
    } else {
        buildIndex();
        for (const QString &id : ids) {
            for (int row = m_firstRow.value(id, 0) - 1; row >= 0; row = m_nextSameId[size_t(row)])
                rows.push_back(row);
        }
    }
    if (rows.empty())
        return;
    // The index yields rows in hash order, and merging needs them ascending: rows 2, 3 and 7
    // become [2, 4) and [7, 8).
    std::sort(rows.begin(), rows.end());
    std::vector<Run> runs;
    for (int row : rows) {
        if (!runs.empty() && runs.back().end == row)
            ++runs.back().end;
        else
            runs.push_back({row, row + 1});
    }
    const QList<int> roles{role};
    // Too scattered for single signals: one range from the first to the last changed row is sent,
    // which also covers unchanged rows between them.
    if (int(runs.size()) > maxRuns) {
        Q_EMIT dataChanged(index(runs.front().begin), index(runs.back().end - 1), roles);
        return;
    }
    for (const Run &run : runs)
        Q_EMIT dataChanged(index(run.begin), index(run.end - 1), roles);
}

namespace {

// The ids in exactly one of the two sets.
QSet<QString> flipped(const QSet<QString> &before, const QSet<QString> &after)
{
    QSet<QString> changed = after;
    changed.subtract(before);
    QSet<QString> gone = before;
    gone.subtract(after);
    return changed.unite(gone);
}

} // namespace

void ContentItemModel::setFavoriteIds(const QStringList &ids)
{
    QSet<QString> next(ids.cbegin(), ids.cend());
    // The difference needs the old set, so it is taken before the assignment; the signal comes
    // after it, so views that read back at once get the new state.
    const QSet<QString> changed = flipped(m_favorites, next);
    m_favorites = std::move(next);
    emitRowsChanged(changed, FavoriteRole);
}

void ContentItemModel::setSelectedIds(const QStringList &ids)
{
    QSet<QString> next(ids.cbegin(), ids.cend());
    const QSet<QString> changed = flipped(m_selected, next);
    m_selected = std::move(next);
    emitRowsChanged(changed, SelectedRole);
}

void ContentItemModel::setProgress(const QHash<QString, qreal> &progressById)
{
    // Values are brought into 0 to 1, with NaN as 0. A NaN kept here would differ even from itself
    // and be reported as changed on each call.
    QHash<QString, qreal> next;
    next.reserve(progressById.size());
    for (auto it = progressById.cbegin(); it != progressById.cend(); ++it)
        next.insert(it.key(), std::clamp(std::isnan(it.value()) ? 0.0 : it.value(), 0.0, 1.0));
    QSet<QString> changed;
    for (auto it = next.cbegin(); it != next.cend(); ++it)
        if (m_progress.value(it.key(), -1.0) != it.value())
            changed.insert(it.key());
    // Ids that lost their progress changed too: their rows fall back to -1.
    for (auto it = m_progress.cbegin(); it != m_progress.cend(); ++it)
        if (!next.contains(it.key()))
            changed.insert(it.key());
    m_progress = std::move(next);
    emitRowsChanged(changed, ProgressRole);
}

// An empty list or a null first row counts as Other and so gives no poster style. The signal is
// sent only when the style really flips.
void ContentItemModel::updatePosterStyle()
{
    const ContentItemPtr first = m_rows->empty() ? nullptr : m_rows->front();
    // The first item decides for the whole grid.
    const ItemKind kind = first ? first->kind() : ItemKind::Other;
    const bool poster = kind == ItemKind::Series || (kind == ItemKind::Film && !isOlderFilmSpelling(first->extra));
    if (poster == m_posterStyle)
        return;
    m_posterStyle = poster;
    Q_EMIT posterStyleChanged();
}

} // namespace kelm
