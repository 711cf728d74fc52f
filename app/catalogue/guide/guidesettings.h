#pragma once

#include <QtGlobal>

namespace kelm {

// The one setting the guide store reads and writes: last_epg_update, milliseconds since the
// epoch of the last cache save (0 when never saved).
class GuideSettings {
public:
    virtual ~GuideSettings() = default;
    virtual qint64 lastEpgUpdate() const = 0;
    virtual void setLastEpgUpdate(qint64 msSinceEpoch) = 0;
};

} // namespace kelm
