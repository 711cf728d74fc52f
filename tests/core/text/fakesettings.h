#pragma once

#include "core/text/settingsstorage.h"

#include <QMap>

namespace kelm::test {

// Settings kept in a map; `puts` records every write in order.
class FakeSettings : public SettingsStorage {
public:
    BoxValue get(const QString &key, const BoxValue &fallback) const override
    {
        return values.contains(key) ? values.value(key) : fallback;
    }
    void put(const QString &key, BoxValue value) override
    {
        values.insert(key, value);
        puts << key;
    }

    QMap<QString, BoxValue> values;
    QStringList puts;
};

} // namespace kelm::test
