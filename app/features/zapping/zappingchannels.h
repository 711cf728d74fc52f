#pragma once

#include "core/navigation/route.h"
#include "core/records/contentitem.h"

#include <optional>

namespace kelm {

class StateContainer;

// A channel zapping surfs: a live item, or one without a type.
bool isZappingItem(const ContentItem &item);

// The zapping screen over the channels shown now (locked and hidden ones left out), in
// catalogue order; none while the catalogue loads, failed, or holds no channel.
std::optional<Route> zappingRoute(StateContainer &container);

} // namespace kelm
