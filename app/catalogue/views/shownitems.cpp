/*
 * Filters the unlocked catalogue by the stored hidden groups and ids. The holders are read from
 * the container at each call, so the result is a plain list that does not follow later changes.
 */
#include "catalogue/views/shownitems.h"

#include "catalogue/views/hiddenchannels.h"
#include "catalogue/views/hiddengroups.h"
#include "catalogue/views/unlockedcatalogue.h"
#include "catalogue/views/visibleitems.h"
#include "core/state/statecontainer.h"

namespace kelm {

namespace {

QSet<QString> setOf(const QStringList &list)
{
    return QSet<QString>(list.cbegin(), list.cend());
}

} // namespace

ContentList shownCatalogueItems(StateContainer &container)
{
    Result<ComputedHolder<CatalogueIndex> *> unlocked = container.read(unlockedCatalogueProvider);
    if (!unlocked)
        return {};
    // The shared snapshot keeps the index alive while its items are walked.
    const std::shared_ptr<const CatalogueIndex> index = (*unlocked)->snapshot();
    if (!index || index->isEmpty())
        return {};
    Result<HiddenGroupsNotifier *> groups = container.read(hiddenGroupsProvider);
    Result<HiddenChannelsNotifier *> ids = container.read(hiddenChannelsProvider);
    // A holder that cannot be made counts as an empty set: it hides nothing, and the list is still
    // returned.
    const QSet<QString> hiddenGroups = groups ? setOf((*groups)->list()) : QSet<QString>();
    const QSet<QString> hiddenIds = ids ? setOf((*ids)->list()) : QSet<QString>();
    ContentList shown;
    shown.reserve(index->items().size());
    for (const ContentItemPtr &item : index->items())
        if (item && !isHiddenItem(*item, hiddenGroups, hiddenIds))
            shown.push_back(item);
    return shown;
}

} // namespace kelm
