/*
 * Keeps a working copy of the group names for the user to arrange, beside a cached set of the
 * hidden ones. load() fills the copy from the stored order and the catalogue; moves and sorts
 * change only that copy until save() hands it to the group order provider. Hiding runs the other
 * way: the hidden-groups provider is changed first, then restyle() brings the cache and the rows
 * up to date, called both directly after a change and by the watch on the provider.
 */
#include "catalogue/organiser/grouporganizer.h"

#include "catalogue/m3u/filteredexport.h"
#include "catalogue/views/grouplists.h"
#include "catalogue/views/grouporder.h"
#include "catalogue/views/hiddenchannels.h"
#include "catalogue/views/hiddengroups.h"

#include <algorithm>

namespace kelm {

GroupOrganizer::GroupOrganizer(StateContainer &container, QObject *parent)
    : QAbstractListModel(parent), m_container(container)
{
    m_hidden = hiddenGroups();
    m_container.watch(hiddenGroupsProvider, this, [this] { restyle(); });
    m_container.watch(hiddenChannelsProvider, this, [this] { Q_EMIT hiddenItemCountChanged(); });
}

int GroupOrganizer::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant GroupOrganizer::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_names.size())
        return {};
    const QString &name = m_names[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return name;
    case GroupVisibleRole:
        return !m_hidden.contains(name);
    default:
        return {};
    }
}

QHash<int, QByteArray> GroupOrganizer::roleNames() const
{
    return {{NameRole, "name"}, {GroupVisibleRole, "groupVisible"}};
}

int GroupOrganizer::hiddenItemCount() const
{
    // A failed read counts as nothing hidden.
    Result<HiddenChannelsNotifier *> hidden = m_container.read(hiddenChannelsProvider);
    return hidden ? (*hidden)->count() : 0;
}

QSet<QString> GroupOrganizer::hiddenGroups() const
{
    return heldTextSet(m_container, hiddenGroupsProvider);
}

void GroupOrganizer::load()
{
    Result<ComputedHolder<QStringList> *> all = m_container.read(allGroupsProvider);
    const QStringList groups = all ? (*all)->value() : QStringList();
    Result<GroupOrderNotifier *> order = m_container.read(groupOrderProvider);
    const QStringList saved = order ? (*order)->value() : QStringList();

    // Merges the two lists by name. With B, X, A saved and A, B, C in the catalogue the rows
    // become B, A, C: X no longer exists and is dropped, and C, which has no saved place, goes to
    // the end.
    const QSet<QString> existing(groups.cbegin(), groups.cend());
    QSet<QString> placed;
    QStringList names;
    names.reserve(groups.size());
    for (const QString &name : saved) {
        if (existing.contains(name) && !placed.contains(name)) {
            names << name;
            placed.insert(name);
        }
    }
    for (const QString &name : groups) {
        // Also drops repeats within the catalogue's own list, so each name gets one row.
        if (!placed.contains(name)) {
            names << name;
            placed.insert(name);
        }
    }

    beginResetModel();
    m_names = std::move(names);
    // Refreshed within the reset, so views that reread the rows afterwards get names and
    // visibility from the same load.
    m_hidden = hiddenGroups();
    m_loaded = true;
    endResetModel();
    Q_EMIT loadedChanged();
}

void GroupOrganizer::reorderGroup(int oldIndex, int newIndex)
{
    const int n = int(m_names.size());
    if (oldIndex < 0 || oldIndex >= n || newIndex < 0 || newIndex > n)
        return;
    // The slot is counted with the row still in place.
    const int target = oldIndex < newIndex ? newIndex - 1 : newIndex;
    // Dropping a row in the slot just before or just after itself moves nothing. Such a move must
    // stop here, because beginMoveRows refuses it and endMoveRows may not follow a refusal.
    if (target == oldIndex)
        return;
    // Qt counts the destination with the row still in place, while QList::move wants the final
    // index. Moving row 1 to slot 4 therefore passes 4 here and 3 below.
    beginMoveRows({}, oldIndex, oldIndex, {}, newIndex);
    m_names.move(oldIndex, target);
    endMoveRows();
}

void GroupOrganizer::sortVisibleFirst()
{
    const QSet<QString> hidden = hiddenGroups();
    QStringList visible;
    QStringList rest;
    for (const QString &name : std::as_const(m_names))
        (hidden.contains(name) ? rest : visible) << name;
    std::sort(visible.begin(), visible.end(), plainTextLess);
    std::sort(rest.begin(), rest.end(), plainTextLess);
    beginResetModel();
    m_names = visible + rest;
    endResetModel();
    Q_EMIT notice(QStringLiteral("Tri effectué"), 1000);
}

void GroupOrganizer::toggleHiddenGroup(int row)
{
    if (row < 0 || row >= m_names.size())
        return;
    m_container.get(hiddenGroupsProvider).toggleHiddenGroup(m_names[row]);
    restyle(); // at once, not at the next turn of the event loop
}

void GroupOrganizer::hideAll()
{
    // Passes the names held at this moment, so before load() the list is empty.
    m_container.get(hiddenGroupsProvider).hideAllGroups(m_names);
    restyle();
}

void GroupOrganizer::showAll()
{
    m_container.get(hiddenGroupsProvider).showAllGroups();
    restyle();
}

void GroupOrganizer::restyle()
{
    QSet<QString> hidden = hiddenGroups();
    // When the watch reports a change that a direct call has already handled, the sets are equal
    // and the rows are not announced a second time.
    if (hidden == m_hidden)
        return;
    m_hidden = std::move(hidden);
    // An empty list has no first or last index to report, so only the cached set changes.
    if (!m_names.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_names.size()) - 1), {GroupVisibleRole});
}

void GroupOrganizer::save()
{
    m_container.get(groupOrderProvider).saveGroupOrder(m_names);
}

ContentList GroupOrganizer::exportItems() const
{
    return filteredExportItems(m_container);
}

Result<M3uExport> GroupOrganizer::exportTo(const QString &path) const
{
    return exportM3uFile(path, exportItems());
}

} // namespace kelm
