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
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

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

struct ContentListTest : ::testing::Test {
    QTemporaryDir folder;
    BoxStore store;
    StateContainer container;
    Box *channels = nullptr;
    Box *settings = nullptr;
    LoopbackHttpServer http{LoopbackHttpServer::Threading::CallerThread};

    void SetUp() override
    {
        store.initialise(folder.path());
        ASSERT_TRUE(registerRecordAdapters(store).ok());
        channels = *store.open(BoxNames::channels);
        settings = *store.open(BoxNames::settings);
        container.setBoxStore(&store);
    }

    std::unique_ptr<ContentListNotifier> makeNotifier()
    {
        SourceContext sources;
        sources.playlistHttp.idleTimeout = 2s;
        sources.catalogueHttp.idleTimeout = 2s;
        return std::make_unique<ContentListNotifier>(container, sources);
    }

    QStringList storedNames() const
    {
        QStringList names;
        for (const BoxValue &v : channels->values().value())
            names << std::dynamic_pointer_cast<ContentItem>(*v.as<BoxValue::RecordPtr>())->name;
        return names;
    }

    static ContentList itemsIn(const Box &box)
    {
        ContentList out;
        for (const BoxValue &v : box.values().value())
            out.push_back(std::dynamic_pointer_cast<ContentItem>(*v.as<BoxValue::RecordPtr>()));
        return out;
    }

    static QStringList names(const ContentList &items)
    {
        QStringList out;
        for (const auto &item : items)
            out << item->name;
        return out;
    }
};

} // namespace

TEST_F(ContentListTest, StartsLoadingAndPublishesTheCachedChannels)
{
    StateContainer c;
    c.setBoxStore(&store);
    ContentListNotifier &n = c.get(contentListProvider);
    EXPECT_TRUE(n.value().isLoading());

    EXPECT_FALSE(n.publishCachedChannels());
    EXPECT_TRUE(n.value().hasData());
    EXPECT_TRUE(n.value().list().empty());

    channels->add(makeContentItem(QStringLiteral("1"), QStringLiteral("TF1"), QStringLiteral("FR"),
                                  QStringLiteral("http://x/1.ts")));
    EXPECT_TRUE(n.publishCachedChannels());
    EXPECT_EQ(names(n.value().list()), QStringList{"TF1"});

    c.refresh(contentListProvider); // what cache clearing does
    EXPECT_TRUE(c.get(contentListProvider).value().isLoading());
}

TEST_F(ContentListTest, MergesAccountsInListOrderWithTheLocalFolderLast)
{
    FakeXtreamServer xtream;
    http.on("/list.m3u", ScriptedResponse::text(playlist("M3U", 3)));
    QTemporaryDir media;
    QFile film(media.path() + "/Le.Film.2020.mkv");
    ASSERT_TRUE(film.open(QIODevice::WriteOnly));
    film.write("not really a film");
    film.close();
    (void)settings->put(SettingsKeys::localMediaPath.name, media.path());

    auto server = std::make_shared<Profile>(std::nullopt, "Serveur", xtream.host() + "/", xtream.user(),
                                            xtream.pass());
    auto m3u = std::make_shared<Profile>(std::nullopt, "Liste", QString(), QString(), QString(),
                                         http.url("/list.m3u"));
    auto notifier = makeNotifier();
    const Result<void> loaded = runTask(notifier->loadSelectedProfiles({server, m3u}, false));
    ASSERT_TRUE(loaded.ok()) << loaded.errorMessage().toStdString();

    const ContentList &list = notifier->value().list();
    ASSERT_GT(list.size(), 4u);
    // Server items first, then the playlist, then the local film.
    EXPECT_TRUE(list.front()->id.startsWith(server->id + "_"));
    EXPECT_EQ(list.front()->extra.text(u"account_host"), xtream.host());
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
    const int playlistCalls = http.requestCount("/list.m3u");
    auto again = makeNotifier();
    ASSERT_TRUE(runTask(again->loadSelectedProfiles({server, m3u}, false)).ok());
    EXPECT_EQ(xtream.apiCount(QString()), apiCalls);
    EXPECT_EQ(http.requestCount("/list.m3u"), playlistCalls);
    EXPECT_EQ(names(again->value().list()), names(list));

    // Force fetches again.
    ASSERT_TRUE(runTask(again->loadSelectedProfiles({m3u}, true)).ok());
    EXPECT_EQ(http.requestCount("/list.m3u"), playlistCalls + 1);
}

TEST_F(ContentListTest, AFailingAccountContributesNothingAndKeepsItsCache)
{
    http.on("/good.m3u", ScriptedResponse::text(playlist("Good", 2)));
    http.on("/bad.m3u", ScriptedResponse::text("oops", 500));
    auto good = std::make_shared<Profile>(std::nullopt, "Good", "", "", "", http.url("/good.m3u"));
    auto bad = std::make_shared<Profile>(std::nullopt, "Bad", "", "", "", http.url("/bad.m3u"));

    // The bad account once had a cache; a forced reload that fails must not wipe it.
    Box *badCache = *store.open(BoxNames::profileCachePrefix + bad->id);
    badCache->add(makeContentItem(QStringLiteral("old"), QStringLiteral("Old"), QStringLiteral("G"),
                                  QStringLiteral("http://old")));

    auto notifier = makeNotifier();
    ASSERT_TRUE(runTask(notifier->loadSelectedProfiles({bad, good}, true)).ok());
    EXPECT_EQ(names(notifier->value().list()), QStringList({"Good 0", "Good 1"}));
    EXPECT_EQ(badCache->length().value(), 1);
}

TEST_F(ContentListTest, AFailedPlaylistReloadNeverLeavesTheListLoading)
{
    channels->add(makeContentItem(QStringLiteral("1"), QStringLiteral("Kept"), QStringLiteral("G"),
                                  QStringLiteral("http://x/1.ts")));
    http.on("/missing.m3u", ScriptedResponse::text("<html>Not found</html>", 404));
    http.on("/empty.m3u", ScriptedResponse::text("#EXTM3U\n"));

    // Nothing published yet: the failure shows as the list's error.
    auto fresh = makeNotifier();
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
        EXPECT_FALSE(isSupersededLoad(r.error())) << path;
        EXPECT_TRUE(notifier->value().hasData()) << path;
        EXPECT_EQ(names(notifier->value().list()), QStringList{"Kept"}) << path;
        EXPECT_EQ(storedNames(), QStringList{"Kept"}) << path;
    }

    // An address that is not http gives the empty list, as the playlist reload always did.
    ASSERT_TRUE(runTask(notifier->loadM3uFromUrl("C:\\playlists\\list.m3u")).ok());
    EXPECT_TRUE(notifier->value().hasData());
    EXPECT_TRUE(notifier->value().list().empty());
    EXPECT_EQ(channels->length().value(), 0);
}

TEST_F(ContentListTest, OverlappingLoadsNeverMixAndTheNewestWins)
{
    http.on("/slow.m3u", ScriptedResponse::text(playlist("Slow", 50)).delayed(600ms));
    http.on("/fast.m3u", ScriptedResponse::text(playlist("Fast", 3)));
    auto notifier = makeNotifier();

    auto slow = notifier->loadM3uFromUrl(http.url("/slow.m3u"));
    auto fast = notifier->loadM3uFromUrl(http.url("/fast.m3u"));
    ASSERT_TRUE(runTask(std::move(fast)).ok());
    const Result<void> older = runTask(std::move(slow));
    ASSERT_FALSE(older.ok()) << "a superseded load is no success";
    EXPECT_TRUE(isSupersededLoad(older.error()));
    spinFor(100ms);

    EXPECT_EQ(names(notifier->value().list()), QStringList({"Fast 0", "Fast 1", "Fast 2"}));
    EXPECT_EQ(storedNames(), QStringList({"Fast 0", "Fast 1", "Fast 2"}));
}

// An account load overlapped by a newer playlist reload that fails: the account load says it
// was superseded, the reload reports its failure, and the list goes back to what was
// published before both (or to the reload's error when nothing was) instead of loading.
TEST_F(ContentListTest, ANewerFailingLoadRestoresTheLastListAndTheOlderReportsSuperseded)
{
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
    auto account = std::make_shared<Profile>(std::nullopt, "Liste", "", "bob", "pw", http.url("/list.m3u"));
    const auto accountKeys = [](const ContentItem &item) {
        QStringList keys;
        for (const char *key : {"account_host", "account_user", "account_pass"}) {
            const BoxValue *value = item.extra.find(QString::fromLatin1(key));
            keys << (value ? QStringLiteral("%1=%2").arg(QLatin1String(key), value->toText()) : QString());
        }
        return keys;
    };
    const QStringList expected{"account_host=", "account_user=bob", "account_pass=pw"};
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
    for (size_t i = 0; i < cached->size(); ++i) {
        EXPECT_EQ((*cached)[i]->id, (*fetched)[i]->id);
        EXPECT_EQ((*cached)[i]->extra, (*fetched)[i]->extra);
    }
    for (const ContentItemPtr &record : recordsOfCache())
        EXPECT_EQ(accountKeys(*record), QStringList(3)) << "a cache hit leaves the records alone";
}

TEST_F(ContentListTest, AProfileIdThatIsNotAUuidNeverNamesABox)
{
    auto forged = std::make_shared<Profile>(QStringLiteral("../../etc"), "X", "", "", "", "http://x/l.m3u");
    auto notifier = makeNotifier();
    const Result<ContentList> r = runTask(notifier->loadOneProfile(forged, false));
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).filter("storage_profile_").size(), 0);
}
