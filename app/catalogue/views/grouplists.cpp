/*
 * Builds the sidebar's group lists from the index's kind bits, without touching a single item. The
 * list functions depend on their arguments alone; the providers gather index, hidden names and
 * saved order from the container and name them as dependencies. Typed and complete lists share one
 * collecting step and one sort, and differ in their filter, their name for ungrouped items and the
 * header.
 */
#include "catalogue/views/grouplists.h"

#include "catalogue/views/categorytexts.h"
#include "catalogue/views/grouporder.h"
#include "catalogue/views/hiddengroups.h"

namespace kelm {

namespace {

// The group names whose items pass `has`, plus `ungroupedName` for items without a group
// (once, even when a group has that very name).
template <typename Has>
QStringList groupNames(const CatalogueIndex &index, Has has, quint8 ungroupedKinds, quint8 kinds,
                       const QString &ungroupedName)
{
    // `has` receives a group number, not a name. `kinds` is a mask over the ungrouped items'
    // kinds, so one bit asks for one kind and 0xff for whichever is present.
    const QStringList &groups = index.groups();
    QStringList names;
    bool ungroupedListed = false;
    for (int slot = 0; slot < groups.size(); ++slot) {
        if (!has(slot))
            continue;
        names.append(groups.at(slot));
        // A listed group that already bears this name also stands for the ungrouped items, as a
        // second entry would be a duplicate.
        ungroupedListed = ungroupedListed || groups.at(slot) == ungroupedName;
    }
    if ((ungroupedKinds & kinds) && !ungroupedListed)
        names.append(ungroupedName);
    return names;
}

QString headerOf(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Film:
        return AllFilmsCategory;
    case ItemKind::Series:
        return AllSeriesCategory;
    default:
        return AllLiveCategory;
    }
}

QStringList orderOf(StateContainer &c)
{
    // An order that cannot be read counts as none saved, which leaves the names in plain text
    // order.
    Result<GroupOrderNotifier *> order = c.read(groupOrderProvider);
    return order ? (*order)->value() : QStringList();
}

Provider<ComputedHolder<QStringList>> typedProvider(const char *name, ItemKind kind)
{
    // `kind` is captured by value because the function runs long after this call has returned.
    return computedProvider<QStringList>(
        name,
        [kind](StateContainer &c) -> QStringList {
            Result<ComputedHolder<CatalogueIndex> *> index = c.read(catalogueIndexProvider);
            if (!index)
                return {};
            // Without an index there is no list, but unreadable hidden names only mean that
            // nothing is filtered out.
            Result<HiddenGroupsNotifier *> hidden = c.read(hiddenGroupsProvider);
            const QStringList hiddenList = hidden ? (*hidden)->value() : QStringList();
            return typedGroupList((*index)->value(), kind, QSet<QString>(hiddenList.cbegin(), hiddenList.cend()),
                                  orderOf(c));
        },
        catalogueIndexProvider, hiddenGroupsProvider, groupOrderProvider);
}

} // namespace

QStringList typedGroupList(const CatalogueIndex &index, ItemKind kind, const QSet<QString> &hiddenGroups,
                           const QStringList &order)
{
    const quint8 bit = kindBit(kind);
    const QStringList &groups = index.groups();
    // A group can hold several kinds, so testing one bit puts it on the list of each kind it
    // contains.
    QStringList names = groupNames(
        index,
        [&](int slot) { return (index.groupKinds(slot) & bit) && !hiddenGroups.contains(groups.at(slot)); },
        index.ungroupedKinds(), bit, UngroupedTypedName);
    // Return before the header is added, so that the virtual category never stands alone.
    if (names.isEmpty())
        return names;
    sortGroupsByOrder(names, order);
    // Added after the sort, which would otherwise move the header among the groups.
    names.prepend(headerOf(kind));
    return names;
}

QStringList allGroupList(const CatalogueIndex &index, const QStringList &order)
{
    // A group with only local items has no kind bit and stays out, as does one whose items were
    // removed from the index.
    QStringList names = groupNames(
        index, [&](int slot) { return index.groupKinds(slot) != 0; }, index.ungroupedKinds(), 0xff,
        UngroupedAllName);
    return sortGroupsByOrder(names, order);
}

const Provider<ComputedHolder<QStringList>> liveGroupsProvider = typedProvider("liveGroupsProvider", ItemKind::Live);
const Provider<ComputedHolder<QStringList>> movieGroupsProvider = typedProvider("movieGroupsProvider", ItemKind::Film);
const Provider<ComputedHolder<QStringList>> seriesGroupsProvider =
    typedProvider("seriesGroupsProvider", ItemKind::Series);

// The hidden groups are no dependency here: this list shows them too, so hiding one does not
// change it.
const Provider<ComputedHolder<QStringList>> allGroupsProvider = computedProvider<QStringList>(
    "allGroupsProvider",
    [](StateContainer &c) -> QStringList {
        Result<ComputedHolder<CatalogueIndex> *> index = c.read(catalogueIndexProvider);
        return index ? allGroupList((*index)->value(), orderOf(c)) : QStringList();
    },
    catalogueIndexProvider, groupOrderProvider);

} // namespace kelm
