/*
 * Reads the trimmed host from the settings box; a box that cannot be had gives the same empty text
 * as an unset key.
 */
#include "shell/speedtest/speedtestsettings.h"

#include "core/settings/settingskeys.h"
#include "core/settings/settingsnotifier.h"

namespace kelm::SpeedTestSettings {

QString cdnHost(StateContainer &container)
{
    const Result<Box *> box = settingsBox(container);
    return box ? Settings::text(**box, cdnHostKey, QString()).trimmed() : QString();
}

} // namespace kelm::SpeedTestSettings
