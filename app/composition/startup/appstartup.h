#pragma once

#include "core/startup/startup.h"

namespace kelm {

// The start-up hooks of the application: the media engine and the pop-out window of the
// playback area, the root window of the composition, and what the composition installs for
// the screens (the navigator, account activation).
StartupHooks appStartupHooks();

} // namespace kelm
