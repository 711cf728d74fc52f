#include "catalogue/m3u/filteredexport.h"

#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/m3u/m3uwriter.h"
#include "catalogue/views/hiddenchannels.h"
#include "catalogue/views/hiddengroups.h"

namespace kelm {

ContentList filteredExportItems(StateContainer &container)
{
    Result<ContentListNotifier *> content = container.read(contentListProvider);
    if (!content || !(*content)->value().hasData())
        return {};
    return itemsForM3uExport((*content)->value().list(), heldTextSet(container, hiddenGroupsProvider),
                             heldTextSet(container, hiddenChannelsProvider));
}

} // namespace kelm
