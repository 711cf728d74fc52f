/*
 * Filters the shown catalogue down to its live channels and wraps them in a route to the zapping
 * screen.
 */
#include "features/zapping/zappingchannels.h"

#include "catalogue/views/shownitems.h"

namespace kelm {

bool isZappingItem(const ContentItem &item)
{
    const BoxValue *type = item.extra.find(u"type");
    // A missing or null type passes; a type such as "movie" does not.
    return !type || type->isNull() || type->toText() == u"live";
}

std::optional<Route> zappingRoute(StateContainer &container)
{
    ContentList channels = shownCatalogueItems(container);
    std::erase_if(channels, [](const ContentItemPtr &item) { return !isZappingItem(*item); });
    if (channels.empty())
        return std::nullopt;
    return Routes::zapping(std::move(channels));
}

} // namespace kelm
