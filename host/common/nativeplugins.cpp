#include "nativeplugins.h"

namespace kelm::host {

namespace {

// The services behind these names are the toolkit's own inside the module on every platform
// built today (key store, libmpv, screens, URLs, volume, the window); each entry announces its
// plugin to the engine so the module sees the same set, in the same order, under either host.
void activate(KelmPluginRegistrar *registrar)
{
    if (registrar)
        kelmPluginRegistrarActivate(registrar);
}

void registerSecureStorage(KelmPluginRegistrar *registrar) { activate(registrar); }
void registerMediaEngineLibraries(KelmPluginRegistrar *registrar) { activate(registrar); }
void registerMediaEngineVideoOutput(KelmPluginRegistrar *registrar) { activate(registrar); }
void registerPermissionHandler(KelmPluginRegistrar *registrar) { activate(registrar); }
void registerScreenInformation(KelmPluginRegistrar *registrar) { activate(registrar); }
void registerUrlLauncher(KelmPluginRegistrar *registrar) { activate(registrar); }
void registerSystemVolume(KelmPluginRegistrar *registrar) { activate(registrar); }
void registerWindowManager(KelmPluginRegistrar *registrar) { activate(registrar); }

} // namespace

const std::array<NativePlugin, 8> &nativePlugins()
{
    static const std::array<NativePlugin, 8> plugins = {{
        {"SecureStoragePlugin", &registerSecureStorage},
        {"MediaEngineLibrariesPlugin", &registerMediaEngineLibraries},
        {"MediaEngineVideoOutputPlugin", &registerMediaEngineVideoOutput},
        {"PermissionHandlerPlugin", &registerPermissionHandler},
        {"ScreenInformationPlugin", &registerScreenInformation},
        {"UrlLauncherPlugin", &registerUrlLauncher},
        {"SystemVolumePlugin", &registerSystemVolume},
        {"WindowManagerPlugin", &registerWindowManager},
    }};
    return plugins;
}

void registerNativePlugins(KelmEngine *engine, void (*announce)(const NativePlugin &))
{
    for (const NativePlugin &plugin : nativePlugins()) {
        if (announce)
            announce(plugin);
        plugin.registration(kelmEngineGetPluginRegistrar(engine, plugin.registrationName));
    }
}

} // namespace kelm::host
