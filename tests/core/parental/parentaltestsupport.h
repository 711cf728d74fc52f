/*
 * Gives the parental tests settings kept in real files that they can break, close and load again.
 * open() builds a BoxStore and a StateContainer on top of it, close() takes them down in the
 * opposite order, and reopen() chains the two. The folder and the failure control outlive a
 * reopening, so what was written before it can be read after it.
 */
#pragma once

#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/records/recordadapters.h"
#include "core/settings/settings.h"
#include "core/state/statecontainer.h"

#include "core/box/boxtesthelpers.h"
#include "support/tempdatafolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace kelm::parentaltest {

// settingsBox in a temporary data folder, behind a file whose writes can be made to fail;
// reopen() starts again on the same files, as a new process would.
struct SettingsStoreTest : ::testing::Test {
    test::TempDataFolder data;
    std::shared_ptr<test::FailureControl> disk = std::make_shared<test::FailureControl>();
    std::unique_ptr<BoxStore> store;
    std::unique_ptr<StateContainer> container;

    void SetUp() override
    {
        ASSERT_TRUE(data.isValid());
        open();
    }
    void TearDown() override { close(); }

    void open()
    {
        store = std::make_unique<BoxStore>();
        store->initialise(data.dataFolder());
        store->setFileFactory([c = disk] { return std::make_unique<test::FailingBoxFile>(c); });
        ASSERT_TRUE(registerRecordAdapters(*store).ok());
        for (const QString &name : {BoxNames::favorites, BoxNames::settings, BoxNames::resume})
            ASSERT_TRUE(store->open(name).ok()) << name.toStdString();
        container = std::make_unique<StateContainer>();
        container->setBoxStore(store.get());
    }
    void close()
    {
        // The container holds a raw pointer to the store, so it goes first. The store is null here
        // when SetUp() stopped at the folder check, since TearDown() still runs then.
        container.reset();
        if (store)
            store->waitForWrites();
        store.reset();
    }
    void reopen()
    {
        close();
        open();
    }
    Settings settings() const { return Settings(store.get()); }
    Box &settingsBox() { return *store->box(BoxNames::settings).value(); }
};

} // namespace kelm::parentaltest
