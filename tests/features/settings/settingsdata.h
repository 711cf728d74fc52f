#pragma once

// The data the settings screen works on in tests: a temporary data folder with the app's six
// boxes open, a state container over them, an installed navigator that records routes, and
// what the composition installs for the settings from the update feature: its tab's page.

#include "core/files/filedialogs.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/navigation/featuretables.h"
#include "core/records/recordadapters.h"
#include "core/settings/settingskeys.h"
#include "core/state/statecontainer.h"
#include "support/fakenavigator.h"
#include "support/tempdatafolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace kelm::test {

// Answers the open dialogs with a set path, or cancels when none is set.
class OpenDialog final : public FileDialogs {
public:
    std::optional<QString> answer;
    // A copy: QCoro's Task moves from an lvalue named in co_return (its forwarding
    // return_value), which would empty the answer for the next call.
    QCoro::Task<std::optional<QString>> pickFile(QStringList) override { co_return std::optional<QString>(answer); }
    QCoro::Task<std::optional<QString>> pickFolder() override { co_return std::optional<QString>(answer); }
};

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
        FeatureTables tables;
        tables.settingsTabPages = {{SettingsTab::Update, QUrl(QStringLiteral("qrc:/qt/qml/Kelm/Update/UpdateSettingsTab.qml"))}};
        installFeatureTables(std::move(tables));
    }
    void TearDown() override
    {
        installFeatureTables({});
        container.reset();
        store.reset();
    }
};

} // namespace kelm::test
