/*
 * Reads the CDN host setting, trimmed so that a value of blanks alone counts as empty.
 */
#include "features/speedtest/speedtestsettings.h"

#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"

namespace kelm::SpeedTestSettings {

QString cdnHost(StateContainer &container)
{
    return Settings::of(container).value(SettingsKeys::speedTestHost).trimmed();
}

} // namespace kelm::SpeedTestSettings
