#pragma once

#include "core/text/settingsstorage.h"

namespace kelm {

class Box;

// Settings storage over an open box (settingsBox). The box must outlive this object.
class BoxSettingsStorage final : public SettingsStorage {
public:
    explicit BoxSettingsStorage(Box *box) : m_box(box) {}

    BoxValue get(const QString &key, const BoxValue &fallback) const override;
    void put(const QString &key, BoxValue value) override;

private:
    Box *m_box;
};

} // namespace kelm
