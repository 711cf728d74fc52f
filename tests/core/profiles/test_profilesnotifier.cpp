/*
 * Runs the profile list against a real box and checks that the list in memory and the stored
 * records stay in step. Each change is a coroutine that runTask drives to its end; the tests then
 * read the list, the box directly, or both after a reopen. The list is a snapshot: writes that go
 * straight to the box show up only after a reload or refresh. Failure cases use a box that was
 * never opened and a file made to fail.
 */
#include "core/profiles/activeprofile.h"
#include "core/profiles/profileid.h"

#include "core/box/boxattachment.h"
#include "profiles/profilestorefixture.h"
#include "support/waitfor.h"

#include "box/boxtesthelpers.h"

#include <QCoroFuture>
#include <QStringList>

using namespace kelm;
using namespace kelm::test;

namespace {

using ProfileStore = ProfileStoreFixture;

// An empty host also leaves user and password empty, as for a playlist profile. A failed add is
// recorded but doesn't stop the test, and the caller gets null.
ProfilePtr add(ProfilesNotifier &n, const QString &name, const QString &host = {},
               std::optional<QString> m3u = std::nullopt)
{
    Result<ProfilePtr> added = runTask(n.addProfile(name, host, host.isEmpty() ? QString() : QStringLiteral("user"),
                                                    host.isEmpty() ? QString() : QStringLiteral("pass"), m3u,
                                                    std::nullopt));
    EXPECT_TRUE(added.ok()) << (added ? "" : added.errorMessage().toStdString());
    return added ? *added : nullptr;
}

QStringList names(const ProfileList &list)
{
    QStringList out;
    for (const ProfilePtr &p : list)
        out << p->name;
    return out;
}

// Reads the box without going through the notifier, so a test can tell a change of the list from a
// change of the store. Each value must be a record, because the cast result is dereferenced
// unchecked.
QStringList storedNames(const Box &box)
{
    QStringList out;
    for (const BoxValue &v : box.values().value())
        out << std::static_pointer_cast<Profile>(*v.as<BoxValue::RecordPtr>())->name;
    return out;
}

TEST_F(ProfileStore, AddsToAnEmptyBoxWithAFreshUuidAndKeepsValuesAsTyped)
{
    EXPECT_TRUE(profiles().value().empty());
    int published = 0;
    QObject watcher;
    container->watch(profilesProvider, &watcher, [&] { ++published; });

    ProfilePtr p = add(profiles(), "  Salon ", "host.example:8080/");
    ASSERT_TRUE(p);
    ASSERT_EQ(profiles().value().size(), 1u);
    // Compares pointers, not contents: a copy with equal fields would fail here.
    EXPECT_EQ(profiles().value()[0], p) << "the list holds the box's own record";
    EXPECT_EQ(p->box(), &profilesBox());
    EXPECT_EQ(p->id.size(), 36);
    EXPECT_TRUE(isValidProfileId(p->id));
    // The groups before it take 8 + 1 + 4 + 1 = 14 characters, so index 14 is the first digit of
    // the third group, which holds the UUID version.
    EXPECT_EQ(p->id[14], u'4') << "version 4";
    EXPECT_EQ(p->name, "  Salon ");
    EXPECT_EQ(p->host, "host.example:8080/");
    EXPECT_GE(published, 1);

    ProfilePtr second = add(profiles(), "Autre");
    EXPECT_NE(second->id, p->id);
}

TEST_F(ProfileStore, OrderOfAdditionSurvivesARestart)
{
    add(profiles(), "Un", "a.example");
    add(profiles(), "Deux", {}, QStringLiteral("http://b.example/list.m3u"));
    add(profiles(), "Trois", {}, QStringLiteral("/home/me/videos"));
    EXPECT_EQ(names(profiles().value()), (QStringList{"Un", "Deux", "Trois"}));

    reopen();
    // Fetched after reopen(), which destroys the old container and with it the list an earlier
    // reference would point to.
    const ProfileList &list = profiles().value();
    EXPECT_EQ(names(list), (QStringList{"Un", "Deux", "Trois"}));
    EXPECT_EQ(list[1]->m3uUrl, QStringLiteral("http://b.example/list.m3u"));
    EXPECT_EQ(list[1]->epgUrl, std::nullopt);
    EXPECT_EQ(list[0]->password, "pass");
    EXPECT_EQ(list[2]->box(), &profilesBox());
}

TEST_F(ProfileStore, UpdateReplacesInPlaceWhetherGivenTheRecordOrACopy)
{
    add(profiles(), "Un");
    ProfilePtr second = add(profiles(), "Deux");
    add(profiles(), "Trois");

    // A copy with the same id, as a settings form builds it.
    auto copy = std::make_shared<Profile>(second->id, "Deux bis", "new.example", "u", "p");
    EXPECT_TRUE(runTask(profiles().updateProfile(copy)).ok());
    EXPECT_EQ(names(profiles().value()), (QStringList{"Un", "Deux bis", "Trois"}));
    EXPECT_EQ(profiles().value()[1], copy);
    EXPECT_FALSE(second->isInBox()) << "the replaced record left the box";
    // Still three: the copy was put under the old record's key, not appended under a new one.
    EXPECT_EQ(profilesBox().length().value(), 3);

    // The attached record itself, changed and put again under its own key.
    copy->name = "Deux ter";
    // Changing the name alters only memory. The put is what writes it, and the reopen below proves
    // that it reached the file.
    EXPECT_TRUE(runTask(profiles().updateProfile(copy)).ok());
    reopen();
    EXPECT_EQ(names(profiles().value()), (QStringList{"Un", "Deux ter", "Trois"}));
    EXPECT_EQ(profiles().value()[1]->host, "new.example");
}

TEST_F(ProfileStore, UpdateOfAnUnknownIdLogsAndChangesNothing)
{
    add(profiles(), "Un");
    // Taken by value, so it keeps the earlier state even if the notifier changes its own list.
    const ProfileList before = profiles().value();
    LogCapture log;
    auto stranger = std::make_shared<Profile>(QStringLiteral("0b9e6f3c-1f7a-4c2e-9d8b-5a4e3f2d1c0b"), "X");
    Result<void> r = runTask(profiles().updateProfile(stranger));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(log.contains(
        "⚠️ Erreur: Profil introuvable dans la BDD pour mise à jour. ID: 0b9e6f3c-1f7a-4c2e-9d8b-5a4e3f2d1c0b"));
    EXPECT_EQ(profiles().value(), before);
    EXPECT_EQ(storedNames(profilesBox()), QStringList{"Un"});
}

TEST_F(ProfileStore, DuplicateIdsAreResolvedToTheLastStoredRecord)
{
    // Two records sharing an id (a hand-merged backup): update and delete both aim at the last.
    const QString id = QStringLiteral("11111111-2222-4333-8444-555555555555");
    // Added straight to the box, since addProfile gives every profile a fresh id. The pair's
    // second member is the future of the write.
    ASSERT_TRUE(runTask(awaited(profilesBox().add(std::make_shared<Profile>(id, "A")).second)).ok());
    ASSERT_TRUE(runTask(awaited(profilesBox().add(std::make_shared<Profile>(id, "B")).second)).ok());
    profiles().reloadProfiles();

    // Both A and B match the id; B is the later one, so it becomes B2 and A stays.
    EXPECT_TRUE(runTask(profiles().updateProfile(std::make_shared<Profile>(id, "B2"))).ok());
    EXPECT_EQ(storedNames(profilesBox()), (QStringList{"A", "B2"}));

    EXPECT_TRUE(runTask(profiles().deleteProfile(std::make_shared<Profile>(id, "detached"))).ok());
    EXPECT_EQ(storedNames(profilesBox()), QStringList{"A"});
    // List and box differ here: A is still stored, although no element with its id is left in the
    // list.
    EXPECT_TRUE(profiles().value().empty()) << "the list drops every element with that id";
}

TEST_F(ProfileStore, DeleteWorksThroughTheOwnKeyOrAMatchingIdOfADetachedRecord)
{
    ProfilePtr one = add(profiles(), "Un");
    ProfilePtr two = add(profiles(), "Deux");
    add(profiles(), "Trois");

    EXPECT_TRUE(runTask(profiles().deleteProfile(one)).ok());
    EXPECT_EQ(names(profiles().value()), (QStringList{"Deux", "Trois"}));

    // This record has no key of its own and a different name, so only the id can lead to the
    // stored one.
    auto detached = std::make_shared<Profile>(two->id, "whatever");
    ASSERT_FALSE(detached->isInBox());
    EXPECT_TRUE(runTask(profiles().deleteProfile(detached)).ok());
    EXPECT_EQ(names(profiles().value()), QStringList{"Trois"});

    reopen();
    EXPECT_EQ(names(profiles().value()), QStringList{"Trois"});
}

TEST_F(ProfileStore, DeletingTheActiveAccountLeavesItActive)
{
    ProfilePtr p = add(profiles(), "Actif");
    ActiveProfileHolder &active = container->get(activeProfileProvider);
    EXPECT_EQ(active.value(), nullptr);
    EXPECT_EQ(active.profileKey(), "default");
    active.setActive(profiles().value()[0]);

    EXPECT_TRUE(runTask(profiles().deleteProfile(p)).ok());
    EXPECT_TRUE(profiles().value().empty());
    // The holder shares ownership of the record, so deleting it from the box and list neither
    // clears the active profile nor changes its key.
    EXPECT_EQ(active.value(), p);
    EXPECT_EQ(active.profileKey(), p->id);
}

TEST_F(ProfileStore, OverlappingAddsBothEndUpListedOnce)
{
    // A QCoro task starts running when it is called, so the add is already under way before
    // runTask waits for it. The reload can then list A before the add completes, and completion
    // must not list it a second time.
    auto first = profiles().addProfile("A", {}, {}, {}, QStringLiteral("a.m3u"), std::nullopt);
    // A reload between the add and its completion already sees the record in the box.
    profiles().reloadProfiles();
    auto second = profiles().addProfile("B", {}, {}, {}, QStringLiteral("b.m3u"), std::nullopt);
    EXPECT_TRUE(runTask(std::move(first)).ok());
    EXPECT_TRUE(runTask(std::move(second)).ok());
    EXPECT_EQ(names(profiles().value()), (QStringList{"A", "B"}));
}

// Uses no fixture, because the fixture's SetUp opens the box that must stay closed here.
TEST(ProfileStoreWithoutBox, ListStaysEmptyAndChangesFailWithTheBoxError)
{
    QTemporaryDir dir;
    BoxStore store;
    store.initialise(dir.path());
    StateContainer container;
    container.setBoxStore(&store); // profilesBox never opened
    ProfilesNotifier &n = container.get(profilesProvider);
    EXPECT_TRUE(n.value().empty());

    Result<ProfilePtr> added = runTask(n.addProfile("A", "h", "u", "p", std::nullopt, std::nullopt));
    ASSERT_FALSE(added.ok());
    EXPECT_TRUE(added.errorMessage().contains("profilesbox")) << added.errorMessage().toStdString();

    auto p = std::make_shared<Profile>(std::nullopt, "A");
    EXPECT_FALSE(runTask(n.deleteProfile(p)).ok());
    LogCapture log;
    EXPECT_FALSE(runTask(n.updateProfile(p)).ok());
    // Two messages are expected: one for the lookup that failed on the closed box, then the usual
    // one for a profile not found.
    EXPECT_TRUE(log.contains("Erreur recherche profil: "));
    EXPECT_TRUE(log.contains("Profil introuvable dans la BDD"));
    EXPECT_TRUE(n.value().empty());
}

TEST_F(ProfileStore, AFailedWriteLeavesListAndBoxAsBefore)
{
    add(profiles(), "Un");
    close(); // reopened below on a file that fails on demand
    auto control = std::make_shared<FailureControl>();
    store = std::make_unique<BoxStore>();
    // Has to be set before open(), which is when the box gets its file. The lambda shares
    // ownership of control, so the test can still switch failures on later.
    store->setFileFactory([control] { return std::make_unique<FailingBoxFile>(control); });
    store->initialise(dir.path());
    ASSERT_TRUE(registerRecordAdapters(*store).ok());
    ASSERT_TRUE(store->open(BoxNames::profiles).ok());
    container = std::make_unique<StateContainer>();
    container->setBoxStore(store.get());
    ASSERT_EQ(profiles().value().size(), 1u);

    // Switched on only after the box is open and the list is loaded, so that the failure hits the
    // add and not the setup.
    control->failWrites = 1;
    Result<ProfilePtr> added = runTask(profiles().addProfile("Deux", {}, {}, {}, QStringLiteral("x"), std::nullopt));
    EXPECT_FALSE(added.ok());
    EXPECT_EQ(names(profiles().value()), QStringList{"Un"});
    EXPECT_EQ(profilesBox().length().value(), 1);
}

TEST_F(ProfileStore, RefreshedProviderReadsTheBoxAgain)
{
    add(profiles(), "Un");
    // What a restore does: rewrite the box behind the holder's back, then refresh.
    ASSERT_TRUE(runTask(awaited(profilesBox().add(std::make_shared<Profile>(std::nullopt, "Restauré")).second)).ok());
    // The direct write is in the box, but the list still shows only the profile it knew.
    EXPECT_EQ(profiles().value().size(), 1u);
    container->refresh(profilesProvider);
    EXPECT_EQ(names(profiles().value()), (QStringList{"Un", "Restauré"}));
}

} // namespace
