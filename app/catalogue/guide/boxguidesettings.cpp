/*
 * Keeps the guide's update time in a box, read through Settings but written straight to the box.
 */
#include "catalogue/guide/boxguidesettings.h"

#include "core/box/box.h"
#include "core/settings/settingskeys.h"

namespace kelm {

qint64 BoxGuideSettings::lastEpgUpdate() const
{
    return Settings::lastEpgUpdate(*m_box);
}

// The result of put is dropped, so callers get no word of a failed write.
void BoxGuideSettings::setLastEpgUpdate(qint64 msSinceEpoch)
{
    (void)m_box->put(SettingsKeys::lastEpgUpdate, BoxValue(msSinceEpoch));
}

} // namespace kelm
