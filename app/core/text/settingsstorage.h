#pragma once

#include "core/box/boxvalue.h"

#include <QString>

namespace kelm {

// The two operations of the settings box that the UI language needs. The app passes the
// real settingsBox (BoxSettingsStorage); tests pass a map.
class SettingsStorage {
public:
    virtual ~SettingsStorage() = default;
    // The stored value, or `fallback` when the key is absent; answered from memory at once.
    virtual BoxValue get(const QString &key, const BoxValue &fallback) const = 0;
    // Starts the write without waiting for it; the next get sees the new value at once.
    virtual void put(const QString &key, BoxValue value) = 0;
};

} // namespace kelm
