#pragma once

#include "catalogue/guide/epgnotifier.h"
#include "core/state/statecontainer.h"

namespace kelm {

// The create step of epgProvider: a notifier on the data folder, reading and writing
// last_epg_update in the container's settingsBox, on the system clock.
Result<std::unique_ptr<EpgNotifier>> createEpgNotifier(StateContainer &container);

// The guide of the whole application. Cache clearing refreshes it: a new, loading notifier.
inline const Provider<EpgNotifier> epgProvider{"epgProvider", createEpgNotifier};

} // namespace kelm
