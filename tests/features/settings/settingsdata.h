#pragma once

// The data the settings screen works on in tests: a temporary data folder with the app's six
// boxes open, a state container over them, an installed navigator that records routes, and
// what the composition installs for the settings from the update feature: its tab's page and
// the restore check of its stored manifest.

#include "core/backup/restorechecks.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/navigation/featuretables.h"
#include "core/records/recordadapters.h"
#include "core/settings/settingskeys.h"
#include "core/state/statecontainer.h"
#include "features/update/updateinfo.h"
#include "support/fakenavigator.h"
#include "support/tempdatafolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace kelm::test {

struct SettingsData : ::testing::Test {
    TempDataFolder data;
    InstalledNavigator nav;
    std::unique_ptr<BoxStore> store = std::make_unique<BoxStore>();
    std::unique_ptr<StateContainer> container;

    void SetUp() override
    {
        store->initialise(data.dataFolder());
        ASSERT_TRUE(registerRecordAdapters(*store).ok());
        for (const QString &name : {BoxNames::channels, BoxNames::favorites, BoxNames::settings, BoxNames::schedules,
                                    BoxNames::resume, BoxNames::profiles})
            ASSERT_TRUE(store->open(name).ok());
        container = std::make_unique<StateContainer>();
        container->setBoxStore(store.get());
        installFeatureRestoreChecks({{SettingsKeys::lastUpdateInfo.name, &checkStoredUpdateManifest}});
        FeatureTables tables;
        tables.settingsTabPages = {{SettingsTab::Update, QUrl(QStringLiteral("qrc:/qt/qml/Kelm/Update/UpdateSettingsTab.qml"))}};
        installFeatureTables(std::move(tables));
    }
    void TearDown() override
    {
        installFeatureTables({});
        installFeatureRestoreChecks({});
        container.reset();
        store.reset();
    }
};

} // namespace kelm::test
