#pragma once

#include "catalogue/guide/guidesettings.h"

namespace kelm {

class Box;

// last_epg_update in settingsBox. Writes are not awaited, as every settings write.
class BoxGuideSettings : public GuideSettings {
public:
    explicit BoxGuideSettings(Box *settingsBox) : m_box(settingsBox) {}
    qint64 lastEpgUpdate() const override;
    void setLastEpgUpdate(qint64 msSinceEpoch) override;

private:
    Box *m_box;
};

// Without a settings box: the date lives for the process only, so every start refreshes.
class MemoryGuideSettings : public GuideSettings {
public:
    qint64 lastEpgUpdate() const override { return m_value; }
    void setLastEpgUpdate(qint64 msSinceEpoch) override { m_value = msSinceEpoch; }

private:
    qint64 m_value = 0;
};

} // namespace kelm
