#include "catalogue/m3u/filteredexport.h"

#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/m3u/m3uwriter.h"
#include "catalogue/views/hiddenchannels.h"
#include "catalogue/views/hiddengroups.h"
#include "catalogue/views/unlockedcatalogue.h"

namespace kelm {

ContentList filteredExportItems(StateContainer &container)
{
    Result<ContentListNotifier *> content = container.read(contentListProvider);
    if (!content || !(*content)->value().hasData())
        return {};
    // What the parental lock keeps out does not leave the app in a playlist either.
    Result<ComputedHolder<CatalogueIndex> *> unlocked = container.read(unlockedCatalogueProvider);
    if (!unlocked)
        return {};
    return itemsForM3uExport((*unlocked)->value().items(), heldTextSet(container, hiddenGroupsProvider),
                             heldTextSet(container, hiddenChannelsProvider));
}

} // namespace kelm
