/*
 * Runs the home start-up task against a seeded store, a navigator that records launched players
 * and, where needed, a local HTTP server. Each test writes channels and settings first, then
 * creates a controller and runs the task. Some tests keep the task in hand instead, to check what
 * it did before its wait, and then run it to the end. Outcomes are read from the content list, the
 * recorded players, the controller's flag and the server's request count.
 */
#include "catalogue/contentlist/contentlistnotifier.h"
#include "core/parental/parentalnotifier.h"
#include "core/profiles/profilesnotifier.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"
#include "features/home/homecontroller.h"
#include "features/home/homestartup.h"

#include "catalogue/views/viewstestsupport.h"
#include "support/fakenavigator.h"
#include "support/loopbackhttpserver.h"
#include "support/waitfor.h"

#include <QElapsedTimer>

using namespace kelm;
using namespace kelm::viewstest;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

struct HomeStartupTest : ViewsStoreTest {
    InstalledNavigator nav;
    std::unique_ptr<HomeController> home;

    void SetUp() override
    {
        ViewsStoreTest::SetUp();
        ASSERT_TRUE(store->open(BoxNames::channels).ok());
    }
    void TearDown() override
    {
        // The controller was built on a raw pointer to the container, so it goes before the base
        // class takes its own set-up down.
        home.reset();
        ViewsStoreTest::TearDown();
    }
    void cacheChannels(int count)
    {
        // Ids run from ch0 in list order, so an id's number is also its index: with a count of 5,
        // ch2 sits at index 2. The write is waited for, so a start-up run next finds the channels
        // stored.
        std::vector<BoxValue> values;
        for (int i = 0; i < count; ++i)
            values.emplace_back(BoxValue::RecordPtr(item(u"ch%1"_s.arg(i), u"TV"_s)));
        (void)box(BoxNames::channels).addAll(std::move(values)).second.waitForFinished();
    }
    // Blocks until the write is done, so that the next start-up reads the new value.
    void set(const auto &key, auto value) { (void)Settings::of(*container).write(key, value).waitForFinished(); }
    ContentListNotifier &content() { return container->get(contentListProvider); }
    // Runs the start-up of a new home screen to its end.
    void runStartup()
    {
        // The assignment destroys the previous controller, so autoLaunched() afterwards speaks of
        // this run alone, while nav->players keeps adding up over the whole test.
        home = std::make_unique<HomeController>(container.get());
        runTask(runHomeStartup(*container, QPointer<HomeController>(home.get())));
    }
};

} // namespace

TEST_F(HomeStartupTest, CachedChannelsShowAtOnceAndTheLastChannelPlaysOnTheWholeList)
{
    cacheChannels(5);
    set(SettingsKeys::lastChannelId, u"ch2"_s);
    home = std::make_unique<HomeController>(container.get());
    QElapsedTimer clock;
    clock.start();
    // A QCoro task starts running when called, up to its first suspension, so the checks below see
    // the state before the wait.
    QCoro::Task<> run = runHomeStartup(*container, QPointer<HomeController>(home.get()));
    // Published before the first wait.
    ASSERT_TRUE(content().value().hasData());
    EXPECT_EQ(content().value().list().size(), 5u);
    EXPECT_TRUE(nav->players.empty());
    runTask(std::move(run));
    // The bound lies 50 ms under the 500 ms wait, leaving room for a timer that fires slightly
    // early.
    EXPECT_GE(clock.elapsed(), 450);
    ASSERT_EQ(nav->players.size(), 1u);
    // Each recorded player holds its channel list and the start index in it; ch2 is the third of
    // five, hence 2.
    EXPECT_EQ(nav->players[0].second, 2);
    EXPECT_EQ(nav->players[0].first.size(), 5u);
    EXPECT_TRUE(home->autoLaunched());

    // Once per screen: a second run for the same screen launches nothing more.
    runTask(runHomeStartup(*container, QPointer<HomeController>(home.get())));
    EXPECT_EQ(nav->players.size(), 1u);
    // A new screen (a new activation) may launch once again.
    runStartup();
    EXPECT_EQ(nav->players.size(), 2u);
}

TEST_F(HomeStartupTest, NothingPlaysWhenNotAllowedOrNotFound)
{
    cacheChannels(3);
    // An optional without a value means the key is removed, which differs from storing false or an
    // empty string.
    struct Case {
        const char *name;
        std::optional<bool> autoLaunch;
        std::optional<QString> lastId;
    };
    // In the first case ch1 is cached, so only the switch can stop it. The others leave the switch
    // unset, as in the launching test above, so the id alone decides.
    const Case cases[] = {
        {"auto_launch off", false, u"ch1"_s},
        {"unknown id", std::nullopt, u"gone"_s},
        {"empty id", std::nullopt, u""_s},
        {"no last channel", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys are written or removed in every round because the cases share one store;
        // otherwise the first case's false would carry over and hide what the later ones check.
        if (c.autoLaunch)
            set(SettingsKeys::autoLaunch, *c.autoLaunch);
        else
            (void)Settings::of(*container).remove(SettingsKeys::autoLaunch).waitForFinished();
        if (c.lastId)
            set(SettingsKeys::lastChannelId, *c.lastId);
        else
            (void)Settings::of(*container).remove(SettingsKeys::lastChannelId).waitForFinished();
        runStartup();
        EXPECT_TRUE(nav->players.empty());
        EXPECT_FALSE(home->autoLaunched());
    }
}

// The lock holds at start-up too: a last channel of a locked group does not play, and the list
// the player zaps through leaves the locked group out.
TEST_F(HomeStartupTest, TheParentalLockHoldsOverTheLastChannel)
{
    // The group to be locked sits in the middle, so leaving it out moves tv1 from index 2 to index
    // 1, the start index expected at the end.
    std::vector<BoxValue> values;
    for (const auto &[id, group] : {std::pair{u"tv0"_s, u"TV"_s}, {u"night"_s, u"Adultes"_s}, {u"tv1"_s, u"TV"_s}})
        values.emplace_back(BoxValue::RecordPtr(item(id, group)));
    (void)box(BoxNames::channels).addAll(std::move(values)).second.waitForFinished();
    ParentalNotifier &lock = container->get(parentalProvider);
    // The toggle locks the group, as nothing has locked it before, and the second call turns the
    // lock on. Both finish before the start-up runs.
    ASSERT_TRUE(runTask(lock.toggleLockedGroup(u"Adultes"_s)).ok());
    ASSERT_TRUE(runTask(lock.setParentalActive(true)).ok());

    set(SettingsKeys::lastChannelId, u"night"_s);
    runStartup();
    EXPECT_TRUE(nav->players.empty());
    EXPECT_FALSE(home->autoLaunched());

    set(SettingsKeys::lastChannelId, u"tv1"_s);
    runStartup();
    ASSERT_EQ(nav->players.size(), 1u);
    EXPECT_EQ(idsOf(nav->players[0].first), (QStringList{u"tv0"_s, u"tv1"_s}));
    EXPECT_EQ(nav->players[0].second, 1);
}

TEST_F(HomeStartupTest, AnEmptyCacheFallsBackToThePlaylistAfterTheWait)
{
    LoopbackHttpServer http;
    http.on("/rescue.m3u", ScriptedResponse::text("#EXTM3U\n#EXTINF:-1,A\nhttp://s/a.ts\n#EXTINF:-1,B\nhttp://s/b.ts\n"));
    set(SettingsKeys::m3uUrl, http.url("/rescue.m3u"));
    home = std::make_unique<HomeController>(container.get());
    QCoro::Task<> run = runHomeStartup(*container, QPointer<HomeController>(home.get()));
    // An empty list first, then the download after 500 ms.
    ASSERT_TRUE(content().value().hasData());
    EXPECT_TRUE(content().value().list().empty());
    // Read before the event loop gets to run the task further: the empty list is published without
    // any request.
    EXPECT_EQ(http.requestCount(), 0);
    runTask(std::move(run));
    EXPECT_EQ(http.requestCount(), 1);
    EXPECT_EQ(content().value().list().size(), 2u);
}

// m3u_url still holding the address of an M3U account activated earlier is that account's
// playlist, not a rescue list: the accounts activated after it never fetch it.
TEST_F(HomeStartupTest, AnAccountsOwnPlaylistIsNeverFetchedAsTheRescueList)
{
    LoopbackHttpServer http;
    http.on("/get.php", ScriptedResponse::text("#EXTM3U\n#EXTINF:-1,A\nhttp://s/a.ts\n"));
    const QString address = http.url("/get.php?username=jean&password=pw-secret");
    // SetUp opens only the channels box, so this one is opened before a profile is added.
    ASSERT_TRUE(store->open(BoxNames::profiles).ok());
    ASSERT_TRUE(runTask(container->get(profilesProvider).addProfile(u"Liste"_s, {}, {}, {}, address, {})).ok());
    set(SettingsKeys::m3uUrl, address);
    runStartup();
    // The run has ended by now, its wait included, so a late download would have been counted.
    EXPECT_EQ(http.requestCount(), 0);
    EXPECT_TRUE(content().value().list().empty());
}

TEST_F(HomeStartupTest, NoPlaylistLeavesTheEmptyListAndAnUnreachableOneLaunchesNothing)
{
    runStartup();
    ASSERT_TRUE(content().value().hasData());
    EXPECT_TRUE(content().value().list().empty());

    // The rescue download fails: the run ends there, before the auto-launch.
    LoopbackHttpServer http;
    http.on("/down.m3u", ScriptedResponse::withStatus(500));
    set(SettingsKeys::m3uUrl, http.url("/down.m3u"));
    set(SettingsKeys::lastChannelId, u"ch0"_s);
    runStartup();
    // Passes with no data as well as with an empty list; only a list holding channels fails.
    EXPECT_FALSE(content().value().hasData() && !content().value().list().empty());
    EXPECT_TRUE(nav->players.empty());
}

TEST_F(HomeStartupTest, TheGuideOfTheSettingsStartsBeforeTheWait)
{
    LoopbackHttpServer http;
    http.on("/guide.xml", ScriptedResponse::text("<tv></tv>"));
    set(SettingsKeys::epgUrl, http.url("/guide.xml"));
    home = std::make_unique<HomeController>(container.get());
    QCoro::Task<> run = runHomeStartup(*container, QPointer<HomeController>(home.get()));
    // The 400 ms limit is shorter than the 500 ms wait, so a request seen in time was sent before
    // that wait ended.
    ASSERT_TRUE(waitFor([&] { return http.requestCount() == 1; }, 400ms));
    // Finished here so that no suspended task still refers to the container during tear-down.
    runTask(std::move(run));
}

// The screen going during the wait: the start-up ends without launching and without crashing.
TEST_F(HomeStartupTest, AScreenThatWentLaunchesNothing)
{
    cacheChannels(2);
    set(SettingsKeys::lastChannelId, u"ch1"_s);
    home = std::make_unique<HomeController>(container.get());
    QCoro::Task<> run = runHomeStartup(*container, QPointer<HomeController>(home.get()));
    // Destroying the controller clears the task's QPointer, while the task itself, owned by this
    // test, can still be resumed. The cached ch1 would have been the channel to play.
    home.reset();
    runTask(std::move(run));
    EXPECT_TRUE(nav->players.empty());
}
