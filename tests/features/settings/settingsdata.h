#pragma once

// The data the settings screen works on in tests: a temporary data folder with the app's six
// boxes open, a state container over them and an installed navigator that records routes.

#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/records/recordadapters.h"
#include "core/state/statecontainer.h"
#include "../../core/accounts/fakenavigator.h"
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
    }
    void TearDown() override
    {
        container.reset();
        store.reset();
    }
};

} // namespace kelm::test
