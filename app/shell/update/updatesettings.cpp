/*
 * Reads and stores the update texts through the settings box, which each read looks up afresh. A
 * box failure reaches the caller as an error for the service host and the last manifest, but
 * becomes an empty text for the publisher.
 */
#include "shell/update/updatesettings.h"

#include "core/settings/settingskeys.h"
#include "core/settings/settingsnotifier.h"

namespace kelm::UpdateSettings {

Result<QString> serviceHost(StateContainer &container)
{
    const Result<Box *> box = settingsBox(container);
    // Kept apart from an empty host, which is a valid stored answer.
    if (!box)
        return box.error();
    return Settings::text(**box, serviceHostKey, QString()).trimmed();
}

QString publisher(StateContainer &container)
{
    const Result<Box *> box = settingsBox(container);
    return box ? Settings::text(**box, publisherKey, QString()).trimmed() : QString();
}

Result<std::optional<QString>> lastManifest(StateContainer &container)
{
    const Result<Box *> box = settingsBox(container);
    if (!box)
        return box.error();
    return Settings::optionalText(**box, lastManifestKey);
}

void storeLastManifest(StateContainer &container, const QString &text)
{
    putSetting(container, lastManifestKey, BoxValue(text));
}

} // namespace kelm::UpdateSettings
