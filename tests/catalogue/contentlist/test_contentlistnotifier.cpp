/*
 * Runs the list loader against a real box store in a temporary folder and HTTP servers on the
 * local machine, then checks three places for agreement: the state the notifier publishes, the
 * rows of the channels box and the cache box of each account. A typical test scripts the answers,
 * builds profiles, runs a load to its end with runTask and compares names in order. The boxes
 * belong to the fixture and outlive a notifier, so a second notifier in the same test plays a
 * restart that knows only what was stored. Request counts tell a cache hit from a fetch, and
 * scripted delays force loads to overlap in a known order.
 */
#include "catalogue/contentlist/contentlistnotifier.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/records/recordadapters.h"
#include "core/settings/settingskeys.h"

#include "support/fakextreamserver.h"
#include "support/loopbackhttpserver.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Builds a playlist whose entries count from 0, with the prefix as group, as start of the name and
// as URL folder: playlist("M3U", 3) names "M3U 0", "M3U 1" and "M3U 2". The prefix must hold no %1
// or %2 of its own, since the second arg() call would replace it with the number.
QByteArray playlist(const QString &prefix, int count)
{
    QByteArray out = "#EXTM3U\n";
    for (int i = 0; i < count; ++i)
        out += QStringLiteral("#EXTINF:-1 group-title=\"%1\",%1 %2\nhttp://stream.test/%1/%2.ts\n")
                   .arg(prefix)
                   .arg(i)
                   .toUtf8();
    return out;
}

// Members are destroyed in reverse order, so the folder goes last, after the store that has its
// files there. Notifiers are locals of the test bodies and so are gone before any member they use.
struct ContentListTest : ::testing::Test {
    QTemporaryDir folder;
    BoxStore store;
    StateContainer container;
    // Both pointers are null until SetUp opens the boxes, and the fixture never deletes them.
    Box *channels = nullptr;
    Box *settings = nullptr;
    LoopbackHttpServer http{LoopbackHttpServer::Threading::CallerThread};

    // Adapters are registered before the channels box is opened, because its rows are records and
    // not plain values. A failed assertion here makes gtest skip the test body, so no test runs
    // with the null box pointers.
    void SetUp() override
    {
        store.initialise(folder.path());
        ASSERT_TRUE(registerRecordAdapters(store).ok());
        channels = *store.open(BoxNames::channels);
        settings = *store.open(BoxNames::settings);
        container.setBoxStore(&store);
    }

    // Each call gives a notifier with no loaded accounts and no published list, over the same
    // container and boxes. The 2 s idle limits stay above the longest delay scripted here, 1500
    // ms; a test with a slower answer has to raise them or it may see a timeout instead.
    std::unique_ptr<ContentListNotifier> makeNotifier()
    {
        SourceContext sources;
        sources.playlistHttp.idleTimeout = 2s;
        sources.catalogueHttp.idleTimeout = 2s;
        return std::make_unique<ContentListNotifier>(container, sources);
    }

    // Reads the box itself and not the notifier, so a test can catch the two drifting apart. Every
    // row must be a ContentItem: the cast of another record gives null, which is dereferenced
    // here. The test that stores stray rows therefore compares published names only.
    QStringList storedNames() const
    {
        QStringList names;
        for (const BoxValue &v : channels->values().value())
            names << std::dynamic_pointer_cast<ContentItem>(*v.as<BoxValue::RecordPtr>())->name;
        return names;
    }

    // Same precondition as storedNames(), but returns the items themselves, for tests that look at
    // their extra entries.
    static ContentList itemsIn(const Box &box)
    {
        ContentList out;
        for (const BoxValue &v : box.values().value())
            out.push_back(std::dynamic_pointer_cast<ContentItem>(*v.as<BoxValue::RecordPtr>()));
        return out;
    }

    // Keeps order and duplicates, so comparing two results also checks the sequence and the number
    // of items.
    static QStringList names(const ContentList &items)
    {
        QStringList out;
        for (const auto &item : items)
            out << item->name;
        return out;
    }
};

} // namespace

// Walks the states of a notifier that the container creates: loading at first, then data from the
// box, then loading again after a refresh.
TEST_F(ContentListTest, StartsLoadingAndPublishesTheCachedChannels)
{
    StateContainer c;
    c.setBoxStore(&store);
    ContentListNotifier &n = c.get(contentListProvider);
    EXPECT_TRUE(n.value().isLoading());

    // With an empty box the call returns false, yet it still ends the loading state with an empty
    // list. The return value tells whether there were channels to show, not whether something was
    // published.
    EXPECT_FALSE(n.publishCachedChannels());
    EXPECT_TRUE(n.value().hasData());
    EXPECT_TRUE(n.value().list().empty());

    channels->add(makeContentItem(QStringLiteral("1"), QStringLiteral("TF1"), QStringLiteral("FR"),
                                  QStringLiteral("http://x/1.ts")));
    EXPECT_TRUE(n.publishCachedChannels());
    EXPECT_EQ(names(n.value().list()), QStringList{"TF1"});

    c.refresh(contentListProvider); // what cache clearing does
    // Asks the container again instead of reusing n, since the refresh may have replaced the
    // notifier that n refers to.
    EXPECT_TRUE(c.get(contentListProvider).value().isLoading());
}

// Covers the three kinds of source in one load, then the same load from the caches and once more
// by force.
TEST_F(ContentListTest, MergesAccountsInListOrderWithTheLocalFolderLast)
{
    FakeXtreamServer xtream;
    http.on("/list.m3u", ScriptedResponse::text(playlist("M3U", 3)));
    QTemporaryDir media;
    // The content is no video on purpose: the film has to be listed without its bytes being a
    // playable file.
    QFile film(media.path() + "/Le.Film.2020.mkv");
    ASSERT_TRUE(film.open(QIODevice::WriteOnly));
    film.write("not really a film");
    film.close();
    (void)settings->put(SettingsKeys::localMediaPath.name, media.path());

    // The host is given with a slash at its end, while the account_host checked below has none:
    // the load has to normalise the address before it puts it on the items.
    auto server = std::make_shared<Profile>(std::nullopt, "Serveur", xtream.host() + "/", xtream.user(),
                                            xtream.pass());
    auto m3u = std::make_shared<Profile>(std::nullopt, "Liste", QString(), QString(), QString(),
                                         http.url("/list.m3u"));
    auto notifier = makeNotifier();
    const Result<void> loaded = runTask(notifier->loadSelectedProfiles({server, m3u}, false));
    ASSERT_TRUE(loaded.ok()) << loaded.errorMessage().toStdString();

    const ContentList &list = notifier->value().list();
    // The playlist gives 3 items and the folder 1, so more than 4 proves that the server added at
    // least one. It also keeps the list[size - 2] accesses below in range.
    ASSERT_GT(list.size(), 4u);
    // Server items first, then the playlist, then the local film.
    EXPECT_TRUE(list.front()->id.startsWith(server->id + "_"));
    EXPECT_EQ(list.front()->extra.text(u"account_host"), xtream.host());
    // The film takes the last place, so the one before it is the last playlist entry, number 2 of
    // 0 to 2.
    EXPECT_EQ(list[list.size() - 2]->name, "M3U 2");
    EXPECT_EQ(list[list.size() - 2]->extra.text(u"account_host"), "");
    EXPECT_EQ(list[list.size() - 2]->extra.text(u"account_user"), "");
    EXPECT_TRUE(list.back()->extra.isTrue(u"is_local"));

    // channelsBox holds exactly the published items, as detached copies.
    EXPECT_EQ(channels->length().value(), int(list.size()));
    EXPECT_EQ(storedNames(), names(list));
    EXPECT_TRUE(store.exists(BoxNames::profileCachePrefix + server->id));
    EXPECT_TRUE(store.exists(BoxNames::profileCachePrefix + m3u->id));

    // A second activation reads the account caches: no catalogue request, same list.
    const int apiCalls = xtream.apiCount(QString());
    // The counters run on through the whole test, so later checks compare with these values and
    // not with zero.
    const int playlistCalls = http.requestCount("/list.m3u");
    auto again = makeNotifier();
    // Has to use the same profile objects: the cache box is named after the profile's id, and a
    // new Profile made without an id could not be matched to the stored cache.
    ASSERT_TRUE(runTask(again->loadSelectedProfiles({server, m3u}, false)).ok());
    EXPECT_EQ(xtream.apiCount(QString()), apiCalls);
    EXPECT_EQ(http.requestCount("/list.m3u"), playlistCalls);
    EXPECT_EQ(names(again->value().list()), names(list));

    // Force fetches again.
    ASSERT_TRUE(runTask(again->loadSelectedProfiles({m3u}, true)).ok());
    // Exactly one more request: the forced load goes past the cache that the load before it was
    // served from.
    EXPECT_EQ(http.requestCount("/list.m3u"), playlistCalls + 1);
}

// One account of two fails. The load as a whole still succeeds, and the failure is told through
// accountErrors().
TEST_F(ContentListTest, AFailingAccountKeepsItsStoredItemsAndIsNamedWithItsReason)
{
    http.on("/good.m3u", ScriptedResponse::text(playlist("Good", 2)));
    http.on("/bad.m3u", ScriptedResponse::text("oops", 500));
    auto good = std::make_shared<Profile>(std::nullopt, "Good", "", "", "", http.url("/good.m3u"));
    auto bad = std::make_shared<Profile>(std::nullopt, "Bad", "", "", "", http.url("/bad.m3u"));

    // The bad account once had a cache; a forced reload that fails keeps it, in the list too.
    Box *badCache = *store.open(BoxNames::profileCachePrefix + bad->id);
    // This row comes from no playlist, so finding "Old" in the result proves that it was read from
    // the cache.
    badCache->add(makeContentItem(QStringLiteral("old"), QStringLiteral("Old"), QStringLiteral("G"),
                                  QStringLiteral("http://old")));

    auto notifier = makeNotifier();
    // The load must be forced: without it the stored row would be served, /bad.m3u would not be
    // asked and there would be no failure to test.
    ASSERT_TRUE(runTask(notifier->loadSelectedProfiles({bad, good}, true)).ok());
    // The failing account stands first in the request and its old item stays first in the list:
    // falling back to the cache does not cost an account its place.
    EXPECT_EQ(names(notifier->value().list()), QStringList({"Old", "Good 0", "Good 1"}));
    EXPECT_EQ(storedNames(), QStringList({"Old", "Good 0", "Good 1"}));
    EXPECT_EQ(badCache->length().value(), 1);
    ASSERT_EQ(notifier->accountErrors().size(), 1);
    EXPECT_TRUE(notifier->accountErrors().first().startsWith("Bad: ")) << notifier->accountErrors().first().toStdString();
    EXPECT_TRUE(notifier->accountErrors().first().contains("500"));

    // The next load that goes well clears the name.
    http.on("/bad.m3u", ScriptedResponse::text(playlist("Bad", 1)));
    ASSERT_TRUE(runTask(notifier->loadSelectedProfiles({bad, good}, true)).ok());
    EXPECT_TRUE(notifier->accountErrors().isEmpty());
    // "Old" is gone now: the fetch that went well replaced the account's items instead of adding
    // to them.
    EXPECT_EQ(names(notifier->value().list()), QStringList({"Bad 0", "Good 0", "Good 1"}));
}

// A save with the server down used to report success and empty channelsBox: a failed fetch
// never replaces what is stored, and the load ends with the reason.
TEST_F(ContentListTest, AFailedFetchNeverReplacesTheStoredListNorReportsSuccess)
{
    FakeXtreamServer xtream;
    http.on("/down.m3u", ScriptedResponse::text("oops", 503));
    // Listening on port 0 lets the system pick a free port; closing the socket then leaves an
    // address where nothing answers. The port has to be read before close(), which resets it.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();

    // One failing account: name labels the trace, and reason is a piece of text that has to occur
    // in the error, not the whole message.
    struct Case {
        const char *name;
        ProfilePtr account;
        const char *reason; // a part of the error text
    };
    // The passwords that are made up here start with "pw-", so the check below can look for that
    // one prefix in the error. A new case with a password should keep to it.
    const Case cases[] = {
        {"m3u answering 503", std::make_shared<Profile>(std::nullopt, "Liste", "", "", "", http.url("/down.m3u")),
         "503"},
        {"server port closed", std::make_shared<Profile>(std::nullopt, "Serveur", closed, "u", "pw-secret"), "Serveur: "},
        {"wrong password", std::make_shared<Profile>(std::nullopt, "Panel", xtream.host(), xtream.user(), "pw-wrong"),
         "Identifiants refusés"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(channels->clear().result().ok());
        // The rows are written once per account and not once per pass, so the second pass also
        // shows that the failed load of the first left them alone.
        for (int i = 0; i < 3; ++i)
            channels->add(makeContentItem(QString::number(i), QStringLiteral("Kept %1").arg(i), QStringLiteral("G"),
                                          QStringLiteral("http://x/%1.ts").arg(i)));
        // Runs with and without a published list, because a failure has to go back to the former
        // and has nothing to go back to in the latter.
        for (const bool published : {false, true}) {
            auto notifier = makeNotifier();
            if (published)
                ASSERT_TRUE(notifier->publishCachedChannels());
            const Result<void> r = runTask(notifier->loadSelectedProfiles({c.account}, true));
            ASSERT_FALSE(r.ok());
            EXPECT_TRUE(r.errorMessage().contains(QString::fromUtf8(c.reason))) << r.errorMessage().toStdString();
            EXPECT_FALSE(r.errorMessage().contains("pw-")) << "no password in the error";
            EXPECT_EQ(storedNames(), QStringList({"Kept 0", "Kept 1", "Kept 2"}));
            // Asks exists() instead of opening the box and counting, since opening a box that is
            // not there yet can create it, which is the very thing ruled out here.
            EXPECT_FALSE(store.exists(BoxNames::profileCachePrefix + c.account->id)) << "no empty cache made";
            EXPECT_FALSE(notifier->isLoading());
            if (published)
                EXPECT_EQ(names(notifier->value().list()), QStringList({"Kept 0", "Kept 1", "Kept 2"}));
        }
    }
}

// Each failure of an account says what failed: the user can tell a typo in the password
// from a server down or an address that serves a web page.
TEST_F(ContentListTest, EachKindOfFailureGivesItsOwnMessage)
{
    FakeXtreamServer xtream;
    // The page comes with the same default status as the good playlists, so only its body can show
    // that it is no playlist.
    http.on("/portal", ScriptedResponse::text("<!DOCTYPE html><html><body>Bienvenue</body></html>"));
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();

    // The order counts: the checks below take messages[0] as the refused password, [1] as the
    // closed port and [2] as the web page.
    const std::vector<ProfilePtr> accounts{
        std::make_shared<Profile>(std::nullopt, "A", xtream.host(), xtream.user(), "wrong"),
        std::make_shared<Profile>(std::nullopt, "B", closed, "u", "p"),
        std::make_shared<Profile>(std::nullopt, "C", "", "", "", http.url("/portal")),
    };
    QStringList messages;
    for (const ProfilePtr &account : accounts) {
        auto notifier = makeNotifier();
        const Result<void> r = runTask(notifier->loadSelectedProfiles({account}, true));
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.errorMessage().startsWith(account->name + ": ")) << r.errorMessage().toStdString();
        // Cuts off the account name and keeps the rest, later ": " included. With the names left
        // on, "A: ", "B: " and "C: " alone would make the three messages differ and the last check
        // would prove nothing.
        messages << r.errorMessage().section(": ", 1);
    }
    EXPECT_TRUE(messages[0].contains("Identifiants refusés")) << messages[0].toStdString();
    EXPECT_TRUE(messages[2].contains("pas une playlist M3U")) << messages[2].toStdString();
    // The text for a closed port is not pinned down; it is only kept from reading like either of
    // the other two failures.
    EXPECT_FALSE(messages[1].contains("Identifiants refusés")) << messages[1].toStdString();
    EXPECT_FALSE(messages[1].contains("M3U")) << messages[1].toStdString();
    EXPECT_EQ(QSet<QString>(messages.begin(), messages.end()).size(), 3);
}

TEST_F(ContentListTest, AFailedPlaylistReloadNeverLeavesTheListLoading)
{
    // The box has a row from the start, so each failure below has something it could wrongly
    // erase.
    channels->add(makeContentItem(QStringLiteral("1"), QStringLiteral("Kept"), QStringLiteral("G"),
                                  QStringLiteral("http://x/1.ts")));
    http.on("/missing.m3u", ScriptedResponse::text("<html>Not found</html>", 404));
    // A playlist with a valid header and no entry counts as a failure too; otherwise it would
    // replace the stored list with nothing.
    http.on("/empty.m3u", ScriptedResponse::text("#EXTM3U\n"));

    // Nothing published yet: the failure shows as the list's error.
    auto fresh = makeNotifier();
    // "Kept" is in the box but was not published by this notifier, so there is no list to go back
    // to and the phase becomes Error.
    const Result<void> first = runTask(fresh->loadM3uFromUrl(http.url("/missing.m3u")));
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(fresh->value().phase, ContentListState::Phase::Error);
    EXPECT_EQ(fresh->value().error, first.errorMessage());

    // With a published list, each failure goes back to it; channelsBox stays as it was.
    auto notifier = makeNotifier();
    ASSERT_TRUE(notifier->publishCachedChannels());
    for (const char *path : {"/missing.m3u", "/empty.m3u"}) {
        const Result<void> r = runTask(notifier->loadM3uFromUrl(http.url(path)));
        EXPECT_FALSE(r.ok()) << path;
        // No other load overlaps this one, so its error must be the real failure and not the one
        // that marks a load as replaced by a newer one.
        EXPECT_FALSE(isSupersededLoad(r.error())) << path;
        EXPECT_TRUE(notifier->value().hasData()) << path;
        EXPECT_EQ(names(notifier->value().list()), QStringList{"Kept"}) << path;
        EXPECT_EQ(storedNames(), QStringList{"Kept"}) << path;
    }

    // An address that is not http is nothing to download: the list and channelsBox stay.
    EXPECT_FALSE(runTask(notifier->loadM3uFromUrl("C:\\playlists\\list.m3u")).ok());
    EXPECT_EQ(names(notifier->value().list()), QStringList{"Kept"});
    EXPECT_EQ(storedNames(), QStringList{"Kept"});
}

// The older load answers last, 600 ms late, with 50 entries against 3. Had it been let through,
// its names would show in the list or in the box.
TEST_F(ContentListTest, OverlappingLoadsNeverMixAndTheNewestWins)
{
    http.on("/slow.m3u", ScriptedResponse::text(playlist("Slow", 50)).delayed(600ms));
    http.on("/fast.m3u", ScriptedResponse::text(playlist("Fast", 3)));
    auto notifier = makeNotifier();

    // The order of these two calls decides which load is the newer one; the order in which the
    // tasks are awaited below does not.
    auto slow = notifier->loadM3uFromUrl(http.url("/slow.m3u"));
    auto fast = notifier->loadM3uFromUrl(http.url("/fast.m3u"));
    ASSERT_TRUE(runTask(std::move(fast)).ok());
    const Result<void> older = runTask(std::move(slow));
    ASSERT_FALSE(older.ok()) << "a superseded load is no success";
    EXPECT_TRUE(isSupersededLoad(older.error()));
    // Leaves the event loop some time after both tasks have ended, so that a late write or publish
    // by the older load would happen before the checks and not after them.
    spinFor(100ms);

    EXPECT_EQ(names(notifier->value().list()), QStringList({"Fast 0", "Fast 1", "Fast 2"}));
    EXPECT_EQ(storedNames(), QStringList({"Fast 0", "Fast 1", "Fast 2"}));
}

// An account load overlapped by a newer playlist reload that fails: the account load says it
// was superseded, the reload reports its failure, and the list goes back to what was
// published before both (or to the reload's error when nothing was) instead of loading.
TEST_F(ContentListTest, ANewerFailingLoadRestoresTheLastListAndTheOlderReportsSuperseded)
{
    // The 400 ms delay keeps the account load waiting while the reload gets its 500; without it
    // the two might not overlap.
    http.on("/account.m3u", ScriptedResponse::text(playlist("Account", 4)).delayed(400ms));
    http.on("/broken.m3u", ScriptedResponse::text("oops", 500));
    auto account = std::make_shared<Profile>(std::nullopt, "Compte", "", "", "", http.url("/account.m3u"));
    channels->add(makeContentItem(QStringLiteral("1"), QStringLiteral("Cached"), QStringLiteral("G"),
                                  QStringLiteral("http://x/1.ts")));

    for (const bool publishedBefore : {false, true}) {
        SCOPED_TRACE(publishedBefore ? "a list was published" : "nothing published yet");
        auto notifier = makeNotifier();
        if (publishedBefore)
            ASSERT_TRUE(notifier->publishCachedChannels());

        // Started but not awaited yet, so that the reload on the next line becomes the newer load.
        // It is forced, so it has to wait for the delayed answer.
        auto profileLoad = notifier->loadSelectedProfiles({account}, true);
        const Result<void> reload = runTask(notifier->loadM3uFromUrl(http.url("/broken.m3u")));
        ASSERT_FALSE(reload.ok());
        EXPECT_FALSE(isSupersededLoad(reload.error()));
        // Settled at once, while the account load still runs.
        EXPECT_FALSE(notifier->isLoading());
        if (publishedBefore) {
            EXPECT_EQ(names(notifier->value().list()), QStringList{"Cached"});
        } else {
            EXPECT_EQ(notifier->value().phase, ContentListState::Phase::Error);
            EXPECT_EQ(notifier->value().error, reload.errorMessage());
        }

        // The older task is run to its end too, which lets its playlist arrive. The checks after
        // it show that this late answer changes neither the phase nor the box.
        const Result<void> older = runTask(std::move(profileLoad));
        ASSERT_FALSE(older.ok());
        EXPECT_TRUE(isSupersededLoad(older.error()));
        EXPECT_FALSE(notifier->isLoading());
        EXPECT_EQ(notifier->value().phase,
                  publishedBefore ? ContentListState::Phase::Data : ContentListState::Phase::Error);
        EXPECT_EQ(storedNames(), QStringList{"Cached"}) << "channelsBox untouched";
    }
}

// The account keys go on copies: the cache box keeps the records as the source made them,
// and a later cache hit gives items with the very same account keys as the fresh fetch.
TEST_F(ContentListTest, CachedAndFetchedItemsCarryTheSameAccountKeysAndTheBoxNone)
{
    http.on("/list.m3u", ScriptedResponse::text(playlist("M3U", 2)));
    // Has a user and a password but no host, so the expected keys cover a filled value and an
    // empty one.
    auto account = std::make_shared<Profile>(std::nullopt, "Liste", "", "bob", "pw", http.url("/list.m3u"));
    // Tells a missing key from an empty value: a missing one gives an empty string, an empty one
    // gives "account_host=". An item without any account key thus equals QStringList(3), a list of
    // three empty strings.
    const auto accountKeys = [](const ContentItem &item) {
        QStringList keys;
        for (const char *key : {"account_host", "account_user", "account_pass"}) {
            const BoxValue *value = item.extra.find(QString::fromLatin1(key));
            keys << (value ? QStringLiteral("%1=%2").arg(QLatin1String(key), value->toText()) : QString());
        }
        return keys;
    };
    const QStringList expected{"account_host=", "account_user=bob", "account_pass=pw"};
    // Looks the box up and reads it on each call, so every use sees the rows as they are at that
    // moment.
    const auto recordsOfCache = [&] {
        return itemsIn(**store.open(BoxNames::profileCachePrefix + account->id));
    };

    auto notifier = makeNotifier();
    const Result<ContentList> fetched = runTask(notifier->loadOneProfile(account, true));
    ASSERT_TRUE(fetched.ok());
    ASSERT_EQ(fetched->size(), 2u);
    for (const ContentItemPtr &item : *fetched)
        EXPECT_EQ(accountKeys(*item), expected);
    ASSERT_EQ(recordsOfCache().size(), 2u);
    for (const ContentItemPtr &record : recordsOfCache())
        EXPECT_EQ(accountKeys(*record), QStringList(3)) << "the cache records stay as fetched";

    // A later activation reads the cache (no request) and gets the same keys.
    const int requests = http.requestCount("/list.m3u");
    auto later = makeNotifier();
    const Result<ContentList> cached = runTask(later->loadOneProfile(account, false));
    ASSERT_TRUE(cached.ok());
    EXPECT_EQ(http.requestCount("/list.m3u"), requests);
    ASSERT_EQ(cached->size(), 2u);
    // Compares by position, with the whole extra map and not just the account keys, so the cache
    // also has to keep the order and the other entries.
    for (size_t i = 0; i < cached->size(); ++i) {
        EXPECT_EQ((*cached)[i]->id, (*fetched)[i]->id);
        EXPECT_EQ((*cached)[i]->extra, (*fetched)[i]->extra);
    }
    for (const ContentItemPtr &record : recordsOfCache())
        EXPECT_EQ(accountKeys(*record), QStringList(3)) << "a cache hit leaves the records alone";
}

TEST_F(ContentListTest, AProfileIdThatIsNotAUuidNeverNamesABox)
{
    // The id is passed in here, while the other tests leave it to the Profile. Ids become part of
    // a box name, so one with path separators has to be refused before a box is opened.
    auto forged = std::make_shared<Profile>(QStringLiteral("../../etc"), "X", "", "", "", "http://x/l.m3u");
    auto notifier = makeNotifier();
    const Result<ContentList> r = runTask(notifier->loadOneProfile(forged, false));
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).filter("storage_profile_").size(), 0);
}

// The header's reload fetches the loaded accounts again: an entry keeps its id whichever load
// gave it (so favourites and hidden ids still match), and the account's cache holds the new
// list, which the next start reads.
TEST_F(ContentListTest, ReloadKeepsTheIdsOfTheSameEntriesAndIsStoredForTheNextStart)
{
    // Unlike playlist(), gives the entry no number: its text is the same wherever it stands, so
    // the test can move it within the list.
    const auto entry = [](const QString &name) {
        return QStringLiteral("#EXTINF:-1 group-title=\"G\",%1\nhttp://stream.test/%1.ts\n").arg(name).toUtf8();
    };
    http.on("/list.m3u", ScriptedResponse::text("#EXTM3U\n" + entry("A") + entry("B") + entry("C")));
    auto account = std::make_shared<Profile>(std::nullopt, "Liste", "", "", "", http.url("/list.m3u"));
    // Needs unique names, as a second item with the same name would overwrite the first one's id.
    const auto idsByName = [](const ContentList &items) {
        QHash<QString, QString> ids;
        for (const ContentItemPtr &item : items)
            ids.insert(item->name, item->id);
        return ids;
    };

    auto notifier = makeNotifier();
    ASSERT_TRUE(runTask(notifier->loadSelectedProfiles({account}, false)).ok());
    const QHash<QString, QString> before = idsByName(notifier->value().list());

    // The playlist changes on the server: one entry gone, one new one first.
    http.on("/list.m3u", ScriptedResponse::text("#EXTM3U\n" + entry("N") + entry("A") + entry("C")));
    // The address passed in is for the case without accounts. It is not scripted, and the count on
    // the next line shows that it is not asked for.
    ASSERT_TRUE(runTask(notifier->reloadCurrent(http.url("/other-rescue.m3u"))).ok());
    EXPECT_EQ(http.requestCount("/other-rescue.m3u"), 0) << "the accounts are reloaded, not the rescue playlist";
    const QHash<QString, QString> after = idsByName(notifier->value().list());
    EXPECT_EQ(names(notifier->value().list()), QStringList({"N", "A", "C"}));
    // "A" moved from place 0 to place 1 while "C" stayed at 2, so this is the check that would
    // fail if an id depended on the position in the list.
    EXPECT_EQ(after["A"], before["A"]);
    EXPECT_EQ(after["C"], before["C"]);
    EXPECT_EQ(storedNames(), QStringList({"N", "A", "C"}));

    // Restart: the activation reads the account's cache, which holds the reloaded list.
    const int requests = http.requestCount("/list.m3u");
    auto restarted = makeNotifier();
    ASSERT_TRUE(runTask(restarted->loadSelectedProfiles({account}, false)).ok());
    EXPECT_EQ(http.requestCount("/list.m3u"), requests);
    // Compares names and ids together, so the cache has to hold the reloaded list with "N" and
    // without "B".
    EXPECT_EQ(idsByName(restarted->value().list()), after);
}

// An account that is a local folder or a playlist file reloads that folder or file; it used
// to publish an empty list and empty channelsBox.
TEST_F(ContentListTest, ReloadOfAFolderOrFileAccountReadsItAgain)
{
    QTemporaryDir media;
    // Opening with WriteOnly truncates, so writing list.m3u again replaces it. The assertion
    // leaves only this lambda: a failed open marks the test as failed, but the test body goes on.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(media.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // QFile does not create folders, so "films" must exist before the first write. The playlist
    // lies beside it and not in it, which keeps the two accounts apart.
    ASSERT_TRUE(QDir(media.path()).mkpath("films"));
    write("films/Premier.Film.2020.mkv", "x");
    write("list.m3u", playlist("F", 2));
    auto folderAccount = std::make_shared<Profile>(std::nullopt, "Dossier", "", "", "", media.path() + "/films");
    auto fileAccount = std::make_shared<Profile>(std::nullopt, "Fichier", "", "", "", media.path() + "/list.m3u");

    auto notifier = makeNotifier();
    ASSERT_TRUE(runTask(notifier->loadSelectedProfiles({folderAccount, fileAccount}, false)).ok());
    // One film and two playlist entries.
    ASSERT_EQ(notifier->count(), 3);

    write("films/Second.Film.2021.mkv", "x");
    write("list.m3u", playlist("F", 4));
    const Result<void> reloaded = runTask(notifier->reloadCurrent(media.path() + "/list.m3u"));
    ASSERT_TRUE(reloaded.ok()) << reloaded.errorMessage().toStdString();
    // Two films and four entries. Had only one of the accounts been read again, the count would be
    // 4 or 5.
    EXPECT_EQ(notifier->count(), 6);
    EXPECT_EQ(channels->length().value(), 6);
}

// Without any loaded account, the reload is the rescue playlist's; a value that is no address
// loads nothing and leaves the list alone.
TEST_F(ContentListTest, ReloadWithoutAccountsUsesTheRescuePlaylist)
{
    http.on("/rescue.m3u", ScriptedResponse::text(playlist("R", 2)));
    // No profiles are loaded into this notifier, which is what makes reloadCurrent() turn to the
    // address it is given.
    auto notifier = makeNotifier();
    ASSERT_TRUE(runTask(notifier->reloadCurrent(http.url("/rescue.m3u"))).ok());
    EXPECT_EQ(storedNames(), QStringList({"R 0", "R 1"}));
    // A file path works as the address of an account, as in the test before, but not as the rescue
    // playlist.
    EXPECT_FALSE(runTask(notifier->reloadCurrent("/home/me/list.m3u")).ok());
    EXPECT_EQ(storedNames(), QStringList({"R 0", "R 1"}));
    EXPECT_EQ(names(notifier->value().list()), QStringList({"R 0", "R 1"}));
}

// One stray entry (another record type, a bare value) in a stored list costs only itself.
TEST_F(ContentListTest, AStoredListKeepsItsGoodEntriesBesideAnEntryOfAnotherKind)
{
    const auto item = [](const QString &name) {
        return makeContentItem(name, name, QStringLiteral("G"), QStringLiteral("http://x/") + name);
    };
    // The stray rows lie between two good ones, so a reader that stopped at the first bad row
    // would return only "One".
    channels->add(item("One"));
    channels->add(BoxValue("stray"));
    channels->add(std::make_shared<Profile>(std::nullopt, "pas une chaîne"));
    channels->add(item("Two"));
    auto notifier = makeNotifier();
    EXPECT_TRUE(notifier->publishCachedChannels());
    EXPECT_EQ(names(notifier->value().list()), QStringList({"One", "Two"}));

    // The same in an account's cache: a start reads the good entries, nothing is fetched.
    auto account = std::make_shared<Profile>(std::nullopt, "Liste", "", "", "", http.url("/never.m3u"));
    Box *cache = *store.open(BoxNames::profileCachePrefix + account->id);
    // Here the stray comes first: it must not make the cache look unusable and cause a fetch.
    cache->add(BoxValue(42));
    cache->add(item("Cached"));
    ASSERT_TRUE(runTask(notifier->loadSelectedProfiles({account}, false)).ok());
    EXPECT_EQ(names(notifier->value().list()), QStringList{"Cached"});
    EXPECT_EQ(http.requestCount("/never.m3u"), 0);
}

// A slow account never holds up the others: each arrival publishes the accounts arrived so far
// in the accounts' order, and channelsBox already holds each list when it is published.
TEST_F(ContentListTest, AccountsArePublishedAsTheyArriveAndStoredBeforeEachPublish)
{
    // The slow account is first in the request but second to arrive, so order of arrival and order
    // of accounts give different lists.
    http.on("/slow.m3u", ScriptedResponse::text(playlist("Slow", 1)).delayed(1500ms));
    http.on("/fast.m3u", ScriptedResponse::text(playlist("Fast", 2)));
    auto slow = std::make_shared<Profile>(std::nullopt, "Lent", "", "", "", http.url("/slow.m3u"));
    auto fast = std::make_shared<Profile>(std::nullopt, "Vite", "", "", "", http.url("/fast.m3u"));

    auto notifier = makeNotifier();
    QList<QStringList> published;
    QList<QStringList> storedAtPublish;
    // The box is read inside the signal handler, at the moment of the publish. Reading it after
    // the load would not show which of the two came first.
    QObject::connect(notifier.get(), &ContentListNotifier::changed, notifier.get(), [&] {
        // The signal also comes for changes that carry no list, such as the start of loading;
        // these are not counted as publishes.
        if (!notifier->value().hasData())
            return;
        published << names(notifier->value().list());
        storedAtPublish << storedNames();
    });
    ASSERT_TRUE(runTask(notifier->loadSelectedProfiles({slow, fast}, false)).ok());
    // The first publish has only the fast account; the second puts the slow one in front of it.
    // Comparing the whole sequence also rules out an empty publish before them or a repeated one
    // after.
    const QList<QStringList> expected{{"Fast 0", "Fast 1"}, {"Slow 0", "Fast 0", "Fast 1"}};
    EXPECT_EQ(published, expected);
    EXPECT_EQ(storedAtPublish, expected);
    // The load that published last is also the newest one started.
    EXPECT_EQ(notifier->lastPublishingLoad(), notifier->currentLoad());
}
