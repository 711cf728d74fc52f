/*
 * Checks how StateContainer creates, shares, replaces and watches holders. counterProvider counts
 * its creations in a global and can be made to fail, which lets a test tell a remembered holder or
 * error from a new one; doubledProvider is computed from it. The first read creates a holder,
 * publish gives it a new value and refresh drops it for a fresh one. Watchers belong to the
 * provider, not to one holder, so they outlast a refresh.
 */
#include "core/state/statecontainer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace kelm;

namespace {

int g_creations = 0;
bool g_failCreation = false;

const Provider<StateHolder<int>> counterProvider{
    "counter", [](StateContainer &) -> Result<std::unique_ptr<StateHolder<int>>> {
        // Counted before the failure check, so failed attempts show up in the count too.
        ++g_creations;
        if (g_failCreation)
            return makeError(QStringLiteral("box not open"));
        return std::make_unique<StateHolder<int>>(1);
    }};

// The source is fetched through the container at each computation, so after a refresh the new
// holder is read. The last argument names the provider to follow.
const auto doubledProvider = derivedProvider<int>(
    "doubled", [](StateContainer &c) { return c.get(counterProvider).value() * 2; }, counterProvider);

struct StateContainerTest : ::testing::Test {
    void SetUp() override
    {
        g_creations = 0;
        g_failCreation = false;
    }
};

} // namespace

TEST_F(StateContainerTest, CreatesOnFirstReadOnlyOnce)
{
    StateContainer c;
    EXPECT_FALSE(c.isCreated(counterProvider));
    EXPECT_EQ(c.get(counterProvider).value(), 1);
    EXPECT_EQ(&c.get(counterProvider), &c.get(counterProvider));
    EXPECT_EQ(g_creations, 1);
    EXPECT_EQ(StateContainer::current(), &c);
}

TEST_F(StateContainerTest, PublishKeepsOldSnapshotsAndNotifiesWatchers)
{
    StateContainer c;
    QObject context;
    int calls = 0;
    c.watch(counterProvider, &context, [&] { ++calls; });
    auto &holder = c.get(counterProvider);
    auto before = holder.snapshot();
    holder.publish(5);
    EXPECT_EQ(*before, 1) << "a published value is never changed in place";
    EXPECT_EQ(holder.value(), 5);
    EXPECT_EQ(calls, 1);
}

TEST_F(StateContainerTest, DerivedValueFollowsItsSourceAcrossRefresh)
{
    StateContainer c;
    auto &doubled = c.get(doubledProvider);
    EXPECT_EQ(doubled.value(), 2);
    c.get(counterProvider).publish(21);
    EXPECT_EQ(doubled.value(), 42);

    c.refresh(counterProvider); // a fresh holder starts at 1 again
    EXPECT_EQ(doubled.value(), 2);
    c.get(counterProvider).publish(4);
    EXPECT_EQ(doubled.value(), 8) << "the derived value must keep watching the new holder";
}

TEST_F(StateContainerTest, CreationErrorIsRememberedUntilRefresh)
{
    StateContainer c;
    g_failCreation = true;
    auto first = c.read(counterProvider);
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.errorMessage(), QStringLiteral("box not open"));
    // This second read gets the stored error: the creation count stays at 1.
    EXPECT_FALSE(c.read(counterProvider).ok());
    EXPECT_EQ(g_creations, 1);

    g_failCreation = false;
    c.refresh(counterProvider);
    ASSERT_TRUE(c.read(counterProvider).ok());
    EXPECT_EQ(g_creations, 2);
}

TEST_F(StateContainerTest, WatcherDiesWithItsContext)
{
    StateContainer c;
    int calls = 0;
    {
        // The context dies at the end of this block and takes the watch with it, before anything
        // is published.
        QObject context;
        c.watch(counterProvider, &context, [&] { ++calls; });
    }
    c.get(counterProvider).publish(3);
    EXPECT_EQ(calls, 0);
}

TEST_F(StateContainerTest, OldHolderPublishingAfterRefreshDoesNotNotify)
{
    StateContainer c;
    QObject context;
    int calls = 0;
    // Kept to publish through after the refresh. The replaced holder is deleted later, not at
    // once, so the pointer still works at that point.
    auto *old = &c.get(counterProvider);
    c.watch(counterProvider, &context, [&] { ++calls; });
    c.refresh(counterProvider);
    // The refresh itself notifies once.
    EXPECT_EQ(calls, 1);
    old->publish(9); // e.g. a load that finished after a cache clear
    EXPECT_EQ(calls, 1);
    // Carries out the pending deletion; old must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
