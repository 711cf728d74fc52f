/*
 * Passes the update check's stored values through the Settings of the container it is given and
 * keeps no state of its own.
 */
#include "features/update/updatesettings.h"

#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"

namespace kelm::UpdateSettings {

Result<QString> serviceHost(StateContainer &container)
{
    Result<QString> host = Settings::of(container).read(SettingsKeys::updateHost);
    if (!host)
        return host.error();
    return host->trimmed();
}

QString publisher(StateContainer &container)
{
    // Unlike serviceHost, this reads with value(), so the caller gets a plain text and has no
    // error to handle.
    return Settings::of(container).value(SettingsKeys::updatePublisher).trimmed();
}

Result<std::optional<QString>> lastManifest(StateContainer &container)
{
    return Settings::of(container).read(SettingsKeys::lastUpdateInfo);
}

void storeLastManifest(StateContainer &container, const QString &text)
{
    (void)Settings::of(container).write(SettingsKeys::lastUpdateInfo, text);
}

} // namespace kelm::UpdateSettings
