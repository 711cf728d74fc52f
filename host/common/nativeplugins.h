#pragma once

#include "engine/kelmengine.h"

#include <array>

namespace kelm::host {

// A native plugin as the host knows it: the name it registers under and its entry.
struct NativePlugin {
    const char *registrationName;
    KelmPluginRegistration registration;
};

// The plugins in the order they join the engine; both hosts register from this one list.
const std::array<NativePlugin, 8> &nativePlugins();

// Gets the engine's registrar for each plugin, in order, and calls the plugin's entry with it;
// announce, when given, hears of each plugin just before it registers.
void registerNativePlugins(KelmEngine *engine, void (*announce)(const NativePlugin &) = nullptr);

} // namespace kelm::host
