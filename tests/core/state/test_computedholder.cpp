#include "core/state/computedholder.h"

#include "support/waitfor.h"

#include <QPointer>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

const Provider<StateHolder<int>> numberProvider{
    "number", [](StateContainer &) -> Result<std::unique_ptr<StateHolder<int>>> {
        return std::make_unique<StateHolder<int>>(1);
    }};

const Provider<StateHolder<int>> factorProvider{
    "factor", [](StateContainer &) -> Result<std::unique_ptr<StateHolder<int>>> {
        return std::make_unique<StateHolder<int>>(10);
    }};

const auto productProvider = computedProvider<int>(
    "product", [](StateContainer &c) { return c.get(numberProvider).value() * c.get(factorProvider).value(); },
    numberProvider, factorProvider);

// Parity of the product: a second computed holder on top of the first.
const auto parityProvider = computedProvider<QString>(
    "parity", [](StateContainer &c) { return c.get(productProvider).value() % 2 ? u"odd"_s : u"even"_s; },
    productProvider);

} // namespace

TEST(ComputedHolder, ReadsAreNeverStaleAndABurstNotifiesOnceFromTheEventLoop)
{
    StateContainer c;
    ComputedHolder<int> &product = c.get(productProvider);
    EXPECT_EQ(product.value(), 10);

    QObject context;
    int notified = 0;
    int seenAtNotification = 0;
    c.watch(productProvider, &context, [&] {
        ++notified;
        seenAtNotification = c.get(productProvider).value();
    });

    c.get(numberProvider).publish(2);
    EXPECT_EQ(product.value(), 20) << "a read right after a change sees it";
    c.get(numberProvider).publish(3);
    c.get(factorProvider).publish(7);
    c.get(numberProvider).publish(4);
    EXPECT_EQ(notified, 0) << "watchers hear of a burst from the event loop, not inside it";

    ASSERT_TRUE(waitFor([&] { return notified > 0; }));
    spinFor(20ms);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(seenAtNotification, 28);
    EXPECT_EQ(product.computeCount(), 3) << "first read, the read after the first change, then the burst";
}

TEST(ComputedHolder, AnEqualResultKeepsItsSnapshotAndTellsNobody)
{
    StateContainer c;
    ComputedHolder<int> &product = c.get(productProvider);
    ComputedHolder<QString> &parity = c.get(parityProvider);
    EXPECT_EQ(parity.value(), u"even"_s);
    const auto before = parity.snapshot();

    QObject context;
    int notified = 0;
    c.watch(parityProvider, &context, [&] { ++notified; });
    c.get(numberProvider).publish(4); // 40: still even
    ASSERT_TRUE(waitFor([&] { return product.value() == 40; }));
    spinFor(20ms);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(parity.snapshot(), before);
    EXPECT_EQ(parity.computeCount(), 2);

    c.get(factorProvider).publish(3); // 12: even
    c.get(numberProvider).publish(5); // 15: odd
    ASSERT_TRUE(waitFor([&] { return notified == 1; }));
    EXPECT_EQ(parity.value(), u"odd"_s);
}

TEST(ComputedHolder, AChainStaysConsistentWhateverOrderWatchersRunIn)
{
    StateContainer c;
    // This watcher is registered before either computed holder exists, so it runs before they
    // hear of the change; what it reads must already be current all the same.
    QObject context;
    QStringList seen;
    c.watch(numberProvider, &context, [&] { seen << c.get(parityProvider).value(); });
    EXPECT_EQ(c.get(parityProvider).value(), u"even"_s);

    c.get(factorProvider).publish(1);
    c.get(numberProvider).publish(3);
    c.get(numberProvider).publish(6);
    EXPECT_EQ(seen, (QStringList{u"odd"_s, u"even"_s}));
}

TEST(ComputedHolder, FollowsASourceThatIsRefreshed)
{
    StateContainer c;
    ComputedHolder<int> &product = c.get(productProvider);
    c.get(numberProvider).publish(5);
    EXPECT_EQ(product.value(), 50);

    c.refresh(numberProvider); // a fresh holder starts at 1 again
    EXPECT_EQ(product.value(), 10);
    c.get(numberProvider).publish(2);
    EXPECT_EQ(product.value(), 20) << "it must watch the new holder";
}

// A holder replaced while its change notice is queued goes with its container at the latest: the
// notice never runs against a container that is gone.
TEST(ComputedHolder, AReplacedHolderNeverOutlivesItsContainer)
{
    auto c = std::make_unique<StateContainer>();
    QPointer<ComputedHolder<int>> old = &c->get(productProvider);
    EXPECT_EQ(old->value(), 10);
    c->get(numberProvider).publish(2); // queues the product's notice
    c->refresh(productProvider);
    ASSERT_TRUE(old) << "deleted later, not from inside a signal";
    c.reset();
    EXPECT_FALSE(old);
    spinFor(20ms); // nothing queued may run now
}
