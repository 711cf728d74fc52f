/*
 * Derives the catalogue without locked groups from the content index and the parental lock, and
 * computes it again when either changes. Group names become slot numbers here;
 * CatalogueIndex::without does the removal.
 */
#include "catalogue/views/unlockedcatalogue.h"

#include "catalogue/views/categorytexts.h"
#include "core/parental/parentalnotifier.h"

namespace kelm {

CatalogueIndex withoutLockedGroups(const CatalogueIndex &index, const QStringList &lockedGroups)
{
    if (lockedGroups.isEmpty() || index.isEmpty())
        return index;
    std::vector<int> groupSlots;
    groupSlots.reserve(size_t(lockedGroups.size()));
    // A locked name this index lacks gives a negative slot and is skipped, so it removes nothing.
    for (const QString &group : lockedGroups)
        if (const int slot = index.slotOf(group); slot >= 0)
            groupSlots.push_back(slot);
    // Items without a group cannot be named by a slot, hence the separate flag.
    return index.without(groupSlots, lockedGroups.contains(UngroupedAllName));
}

const Provider<ComputedHolder<CatalogueIndex>> unlockedCatalogueProvider = computedProvider<CatalogueIndex>(
    "unlockedCatalogueProvider",
    [](StateContainer &c) -> CatalogueIndex {
        Result<ComputedHolder<CatalogueIndex> *> index = c.read(catalogueIndexProvider);
        if (!index)
            return {};
        Result<ParentalNotifier *> lock = c.read(parentalProvider);
        // Without a readable lock nothing is known to be locked.
        if (!lock)
            return (*index)->value();
        return withoutLockedGroups((*index)->value(), (*lock)->value().groupsLockedNow());
    },
    catalogueIndexProvider, parentalProvider);

} // namespace kelm
