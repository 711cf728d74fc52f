#pragma once

#include "core/result.h"

namespace kelm {

// Prepares the media engine once per process; later calls return the first call's result.
// Fails, with an installation hint in the log, when libmpv cannot create a player.
Result<void> initMediaEngine();

} // namespace kelm
