#pragma once

#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/profiles/profilesnotifier.h"
#include "core/records/recordadapters.h"
#include "core/state/statecontainer.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kelm::test {

// A box write (or clear) as a task, for runTask.
template <typename T>
QCoro::Task<T> awaited(QFuture<T> future)
{
    co_return co_await future;
}

// A real box store in a temporary folder with profilesBox open, and a state container over it.
// reopen() closes everything and starts again on the same files, as a new process would.
struct ProfileStoreFixture : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        open();
    }
    void TearDown() override { close(); }

    void open()
    {
        store = std::make_unique<BoxStore>();
        store->initialise(dir.path());
        ASSERT_TRUE(registerRecordAdapters(*store).ok());
        ASSERT_TRUE(store->open(BoxNames::profiles).ok());
        ASSERT_TRUE(store->open(BoxNames::settings).ok());
        container = std::make_unique<StateContainer>();
        container->setBoxStore(store.get());
    }
    void close()
    {
        container.reset();
        store.reset();
    }
    void reopen()
    {
        close();
        open();
    }

    ProfilesNotifier &profiles() { return container->get(profilesProvider); }
    Box &profilesBox() { return *store->box(BoxNames::profiles).value(); }

    QTemporaryDir dir;
    std::unique_ptr<BoxStore> store;
    std::unique_ptr<StateContainer> container;
};

} // namespace kelm::test
