#pragma once

#include "core/result.h"

namespace kelm {

// Prepares the media engine once per process (and OpenGL for the scene graph, which the
// video surfaces draw into); later calls return the first call's result.
// Fails, with an installation hint in the log, when libmpv cannot create a player.
Result<void> initMediaEngine();

} // namespace kelm
