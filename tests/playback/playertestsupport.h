#pragma once

// Shared pieces of the player and playback session tests: a data folder with the settings and
// resume boxes, the state container over them, a recording navigator, and content items.

#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/records/contentitem.h"
#include "core/records/recordadapters.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"
#include "core/state/statecontainer.h"
#include "support/fakenavigator.h"
#include "support/tempdatafolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace kelm::test {

// A content item; `extra` as key/value texts ("type", "live").
ContentItemPtr playerItem(const QString &id, const QString &name, const QString &url,
                          std::initializer_list<std::pair<QString, BoxValue>> extra = {});

struct PlayerFixture : ::testing::Test {
    TempDataFolder data;
    std::unique_ptr<BoxStore> store;
    std::unique_ptr<StateContainer> container;
    InstalledNavigator navigator;

    void SetUp() override;
    void TearDown() override;
    Settings settings() const { return Settings::of(*container); }
    Box &resumeBox() { return *store->box(BoxNames::resume).value(); }
};

} // namespace kelm::test
