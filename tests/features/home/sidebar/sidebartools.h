#pragma once

#include "core/navigation/featuretables.h"

namespace kelm::test {

// The sidebar's tools, as a composition fills them (the app's own list is checked with the
// composition), installed for one test.
struct InstalledSidebarTools {
    InstalledSidebarTools()
    {
        FeatureTables tables;
        tables.sidebarTools = {
            {QStringLiteral("speed_test"), QStringLiteral("speed_test"), QStringLiteral("speed"), Routes::speedTest()},
            {QStringLiteral("settings"), QStringLiteral("settings"), QStringLiteral("settings"), Routes::settings()},
            {QStringLiteral("logout"), QStringLiteral("logout"), QStringLiteral("logout"), Routes::chooseAccount(), true},
        };
        installFeatureTables(std::move(tables));
    }
    ~InstalledSidebarTools() { installFeatureTables({}); }
};

} // namespace kelm::test
