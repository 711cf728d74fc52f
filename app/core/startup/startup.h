#pragma once

#include "core/result.h"

#include <QStringList>

#include <functional>

namespace kelm {

struct PopoutArguments;

// What the start-up needs from the other areas; the composition layer fills it in.
struct StartupHooks {
    // Prepares the media engine once per process; an error stops the start-up.
    std::function<Result<void>()> initMediaEngine;
    // Runs the pop-out player as the whole UI of this process; returns the exit code.
    std::function<int(const PopoutArguments &)> runPopout;
};

// The module's main: runs the pop-out or the normal start-up and then the event loop.
// Returns the process exit code.
int runApplication(const QStringList &arguments, const StartupHooks &hooks);

} // namespace kelm
