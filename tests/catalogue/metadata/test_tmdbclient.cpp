/*
 * Runs TmdbClient against a fake TMDB server and checks what a lookup answers, what it asks and
 * what it caches. A lookup reduces the file name to title and year, tries the cache under that
 * key, and sends a search if nothing is there; a result that was found is stored, a miss or a
 * failure is not. The server's search count shows which answers came from the cache. One fixture
 * keeps its cache in memory for inspection, and a derived one puts it in a BoxStore to cover
 * restarts, storage that cannot be opened and the application's own set-up.
 */
#include "catalogue/metadata/apptmdbclient.h"
#include "catalogue/metadata/boxtmdbcache.h"
#include "catalogue/metadata/tmdbclient.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/settings/settingskeys.h"

#include "support/faketmdbserver.h"
#include "support/hostilereplies.h"
#include "support/logcapture.h"
#include "support/uistall.h"
#include "support/waitfor.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace kelm;
using namespace kelm::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The cache as the client sees it, without a file behind it.
class MemoryTmdbCache final : public TmdbCache {
public:
    // Returns a copy, so a result already handed out does not change when the entry is stored
    // again.
    std::optional<TmdbResult> find(const QString &key) override
    {
        auto it = entries.find(key);
        return it == entries.end() ? std::nullopt : std::optional<TmdbResult>(it->second);
    }
    void store(const QString &key, const TmdbResult &result) override { entries[key] = result; }

    // Public so that tests can inspect the exact keys and see that failures left nothing behind.
    std::map<QString, TmdbResult> entries;
};

// gtest builds a new fixture for each test, so the server's scripts, its count and the cache start
// fresh. Clients made in a test body are gone before these members are.
class TmdbLookup : public ::testing::Test {
protected:
    // The default time-out of 5 s is shorter than the 10 s that lookup() waits, so a stuck request
    // ends through the client first. A failure pause of zero lets a test ask again right after an
    // error; with a pause, later lookups would be answered without reaching the server.
    TmdbSettings settings(std::chrono::milliseconds timeout = 5s,
                          std::chrono::milliseconds failurePause = 0ms) const
    {
        TmdbSettings s;
        s.apiBase = server.apiBase();
        s.imageBase = u"https://images.test"_s;
        s.apiKey = QString::fromLatin1(FakeTmdbServer::ApiKey);
        s.timeout = timeout;
        s.failurePause = failurePause;
        return s;
    }

    std::optional<TmdbResult> lookup(TmdbClient &client, const QString &text)
    {
        return runTask(client.lookupTmdb(text), 10s);
    }

    FakeTmdbServer server;
    std::shared_ptr<MemoryTmdbCache> cache = std::make_shared<MemoryTmdbCache>();
};

TEST_F(TmdbLookup, HitSendsTheSearchAndCachesTheResult)
{
    // The person is listed first, so getting the film shows that the choice is not simply the
    // first entry.
    server.addResults(u"The Matrix"_s,
                      "[" + FakeTmdbServer::person(u"Keanu Reeves"_s) + ","
                          + FakeTmdbServer::film(u"Matrix"_s, u"1999-03-31"_s, u"/matrix.jpg"_s, 8.2) + "]");
    TmdbClient client(settings(), cache);

    const auto result = lookup(client, u"The.Matrix.1999.1080p.BluRay.mkv"_s);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->name, u"Matrix");
    // A cover is the image base, the fixed "/t/p/w500" and the poster path from the reply, joined
    // as they are.
    EXPECT_EQ(result->cover, std::optional<QString>(u"https://images.test/t/p/w500/matrix.jpg"_s));
    EXPECT_EQ(result->year, u"1999");
    EXPECT_EQ(result->rating, u"8.2");
    EXPECT_EQ(result->type, u"movie");

    ASSERT_EQ(server.searchCount(), 1);
    const RecordedRequest request = server.searches().first();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.queryItem(u"api_key"_s), QLatin1String(FakeTmdbServer::ApiKey));
    // Checked on the raw target, to fix that a space in the title is sent as %20.
    EXPECT_TRUE(request.target.contains("&query=The%20Matrix&")) << request.target.constData();
    EXPECT_EQ(request.queryItem(u"language"_s), u"fr-FR");
    EXPECT_EQ(request.queryItem(u"primary_release_year"_s), u"1999");

    // The key comes from the file name's terms and not from the name in the reply, which would
    // give "matrix". The count is checked first because operator[] would add an empty entry for a
    // missing key.
    ASSERT_EQ(cache->entries.count(u"the matrix|1999"_s), 1u);
    EXPECT_EQ(cache->entries[u"the matrix|1999"_s], *result);
}

TEST_F(TmdbLookup, RepeatedNamesAnswerFromTheCache)
{
    server.addResults(u"Dark"_s, "[" + FakeTmdbServer::series(u"Dark"_s, u"2017-12-01"_s, u"/dark.jpg"_s) + "]");
    TmdbClient client(settings(), cache);

    const auto first = lookup(client, u"Dark.S01E01.mkv"_s);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type, u"series");
    // Other episodes, other case, other quality words: the same search terms.
    const auto second = lookup(client, u"dark.S01E02.FRENCH.720p.mkv"_s);
    // "s2x3" is cut as an episode mark too, so all three names end up under the key "dark|".
    const auto third = lookup(client, u"DARK s2x3.avi"_s);
    EXPECT_EQ(second, first);
    EXPECT_EQ(third, first);
    EXPECT_EQ(server.searchCount(), 1);
}

TEST_F(TmdbLookup, MissesAnswerNoneAndAreAskedAgain)
{
    server.addResults(u"Nobody"_s, "[" + FakeTmdbServer::person(u"Nobody"_s) + "]");
    TmdbClient client(settings(), cache);

    EXPECT_EQ(lookup(client, u"Nobody.mkv"_s), std::nullopt) << "people are never chosen";
    EXPECT_EQ(lookup(client, u"Unknown Title.mkv"_s), std::nullopt) << "empty result list";
    EXPECT_EQ(lookup(client, u"Unknown Title.mkv"_s), std::nullopt);
    // One search for Nobody and two for the unknown title: a miss is not remembered, so a title
    // added to the service later can still be found.
    EXPECT_EQ(server.searchCount(), 3);
    EXPECT_TRUE(cache->entries.empty());
}

TEST_F(TmdbLookup, ErrorsAnswerNoneAndStoreNothing)
{
    // These results stay registered during the whole test. answerAllWith overrides them, and
    // passing nullopt brings them back.
    server.addResults(u"Heat"_s, "[" + FakeTmdbServer::film(u"Heat"_s, u"1995-12-15"_s, u"/heat.jpg"_s) + "]");
    TmdbClient client(settings(), cache);

    struct Case {
        const char *name;
        ScriptedResponse response;
    };
    // The replies break at different stages: the status, the format, a body that ends early, and
    // the connection itself. Each must look the same to the caller.
    const Case cases[] = {
        {"server error", ScriptedResponse::json(R"({"status_code":11})", 500)},
        {"not JSON", ScriptedResponse::text("<html>Bad gateway</html>")},
        {"truncated body", ScriptedResponse::json(R"({"results":[{"media_type":"movie","title":"Heat"}]})").closeAfter(20)},
        {"connection reset", ScriptedResponse::drop()},
    };
    for (const Case &c : cases) {
        server.answerAllWith(c.response);
        EXPECT_EQ(lookup(client, u"Heat.1995.mkv"_s), std::nullopt) << c.name;
    }
    EXPECT_TRUE(cache->entries.empty());

    // A key the service refuses is a plain miss too.
    server.answerAllWith(std::nullopt);
    TmdbSettings wrongKey = settings();
    // The film is being served normally again here, so this miss is due to the key alone.
    wrongKey.apiKey = u"ffffffffffffffffffffffffffffffff"_s;
    TmdbClient refused(wrongKey, cache);
    EXPECT_EQ(lookup(refused, u"Heat.1995.mkv"_s), std::nullopt);
    EXPECT_TRUE(cache->entries.empty());

    // Once the service answers again, the title is found.
    EXPECT_TRUE(lookup(client, u"Heat.1995.mkv"_s));
    // The client that saw the four failures is the one that succeeds, which works because its
    // failure pause is zero.
    EXPECT_EQ(cache->entries.size(), 1u);
}

TEST_F(TmdbLookup, StalledServiceTimesOut)
{
    // The client should give up after 300 ms; the 10 s limit is there so that a lookup that never
    // ends fails the test instead of blocking it.
    server.answerAllWith(ScriptedResponse::hang());
    TmdbClient client(settings(300ms), cache);
    const auto result = tryRunTask(client.lookupTmdb(u"Heat.1995.mkv"_s), 10s);
    // The outer optional tells whether the task ended in time, the inner one is the lookup's own
    // answer.
    ASSERT_TRUE(result.has_value()) << "the lookup never ended";
    EXPECT_EQ(*result, std::nullopt);

    // Now the reply begins and then stops. A time-out that covered just the wait for the first
    // data would not end this lookup.
    server.answerAllWith(ScriptedResponse::json(R"({"results":[)" + FakeTmdbServer::film(u"Heat"_s, {}, {})
                                                + "]}").stallAfter(10));
    const auto stalledBody = tryRunTask(client.lookupTmdb(u"Heat.1995.mkv"_s), 10s);
    ASSERT_TRUE(stalledBody.has_value()) << "a body that stops half-way must end the lookup";
    EXPECT_EQ(*stalledBody, std::nullopt);
}

// The search against every way the service fails: each lookup ends within its deadline with
// none, nothing is cached, the log says what failed, and the UI thread turns.
TEST_F(TmdbLookup, HostileServiceAnswersNoneAndSaysWhy)
{
    // The body row goes past the profile's own bound (8 MiB).
    const HostileLimits limits{800ms, 800ms, qint64(4) << 20};
    server.addResults(u"Heat"_s, "[" + FakeTmdbServer::film(u"Heat"_s, u"1995-12-15"_s, u"/heat.jpg"_s) + "]");
    TmdbClient client(settings(limits.total), cache);
    const QByteArray good = R"({"results":[)" + FakeTmdbServer::film(u"Heat"_s, u"1995-12-15"_s, u"/heat.jpg"_s) + "]}";
    for (const HostileReply &fault : hostileReplies(good, limits)) {
        SCOPED_TRACE(fault.name);
        server.answerAllWith(fault.response);
        // Created anew in each round, so the lines counted below belong to this failure alone.
        LogCapture log;
        QElapsedTimer clock;
        clock.start();
        std::optional<std::optional<TmdbResult>> found;
        // The result is assigned inside the lambda because the call itself returns the longest
        // stall of the event loop while the lookup ran.
        const qint64 stall = longestStallMs([&] { found = tryRunTask(client.lookupTmdb(u"Heat.1995.mkv"_s), 10s); });
        ASSERT_TRUE(found.has_value()) << "the lookup must end";
        EXPECT_EQ(*found, std::nullopt);
        // The deadline of 800 ms plus 1500 ms of slack: a lookup may take up to 2.3 s here.
        EXPECT_LT(clock.elapsed(), limits.total.count() + 1500);
        EXPECT_LT(stall, 400) << "the UI thread kept turning";
        const QStringList said = log.linesWith(u"⚠️ TMDB"_s);
        // Exactly one line per failed lookup, neither silence nor repeats. It has to be fatal,
        // since front() below needs a non-empty list.
        ASSERT_EQ(said.size(), 1) << log.lines().join(u'\n').toStdString();
        EXPECT_TRUE(namesFailure(said.front(), fault));
        // The key is part of the request URL, so an error text that quoted the URL would put it in
        // the log.
        EXPECT_FALSE(said.front().contains(QString::fromLatin1(FakeTmdbServer::ApiKey)));
    }
    EXPECT_TRUE(cache->entries.empty());
    server.answerAllWith(std::nullopt);
    EXPECT_TRUE(lookup(client, u"Heat.1995.mkv"_s));
}

TEST_F(TmdbLookup, UnreachableServiceIsLeftAloneForAWhile)
{
    // Put in directly, so this title can be answered without any request.
    cache->store(u"heat|1995"_s, TmdbResult{u"Heat"_s, u"Plot"_s, {}, {}, u"7.9"_s, u"1995"_s, u"movie"_s});
    server.answerAllWith(ScriptedResponse::hang());
    // The pause of 60 s outlasts the test by far, so its end cannot let another request through.
    TmdbClient client(settings(300ms, 60s), cache);

    // This time-out costs 300 ms and starts the pause.
    EXPECT_EQ(lookup(client, u"Alien.1979.mkv"_s), std::nullopt);
    ASSERT_EQ(server.searchCount(), 1);
    // A scan of many files must not wait one time-out per file.
    for (const char *name : {"Aliens.1986.mkv", "Alien3.1992.mkv", "Prometheus.2012.mkv"})
        EXPECT_EQ(lookup(client, QString::fromUtf8(name)), std::nullopt) << name;
    // The three names since then were answered with none at once, without a request.
    EXPECT_EQ(server.searchCount(), 1);
    EXPECT_TRUE(lookup(client, u"Heat.1995.mkv"_s)) << "the cache still answers";

    // A refusal by the service is an answer, not an outage: no pause.
    server.answerAllWith(ScriptedResponse::json(R"({"status_code":25})", 429));
    // The pause belongs to a client, so a second one is needed: the first would still be silent
    // and could not show how a refusal is treated.
    TmdbClient throttled(settings(300ms, 60s), cache);
    EXPECT_EQ(lookup(throttled, u"Alien.1979.mkv"_s), std::nullopt);
    EXPECT_EQ(lookup(throttled, u"Aliens.1986.mkv"_s), std::nullopt);
    // One search from the first client plus two from the second. Had the 429 started a pause, the
    // total would be 2.
    EXPECT_EQ(server.searchCount(), 3);
}

TEST_F(TmdbLookup, NothingIsAskedWithoutConfigurationOrTitle)
{
    server.addResults(u"The Matrix"_s, "[" + FakeTmdbServer::film(u"Matrix"_s, u"1999-03-31"_s, u"/m.jpg"_s) + "]");
    // Each of the three settings is needed; without the image base covers would be bare paths.
    for (QString TmdbSettings::*missing : {&TmdbSettings::apiBase, &TmdbSettings::imageBase, &TmdbSettings::apiKey}) {
        // Each round starts from complete settings and clears one field through the member
        // pointer, so the refusal is due to that field.
        TmdbSettings partial = settings();
        (partial.*missing).clear();
        EXPECT_FALSE(partial.isConfigured());
        TmdbClient unconfigured(partial, cache);
        EXPECT_EQ(lookup(unconfigured, u"The.Matrix.1999.mkv"_s), std::nullopt);
    }

    TmdbClient client(settings(), cache);
    // The titles left over are empty, the single letter X, empty and empty. One letter is too
    // short to search for as well.
    for (const char *tooShort : {"2012.mkv", "X.2001.mkv", "", "S01E01.mkv"})
        EXPECT_EQ(lookup(client, QString::fromUtf8(tooShort)), std::nullopt) << tooShort;

    // The count covers both halves of the test. The film was registered, so a request that did go
    // out would have found an answer.
    EXPECT_EQ(server.searchCount(), 0);
}

TEST_F(TmdbLookup, ClientDestroyedMidLookupEndsQuietly)
{
    server.answerAllWith(ScriptedResponse::json(R"({"results":[]})").delayed(300ms));
    // Held by pointer so that the client can be destroyed while the task it started is still
    // alive.
    auto client = std::make_unique<TmdbClient>(settings(), cache);
    QCoro::Task<std::optional<TmdbResult>> pending = client->lookupTmdb(u"Heat.1995.mkv"_s);
    // Wait until the request has arrived. Otherwise the client might go before the lookup is under
    // way, and the interesting case would not be tested.
    ASSERT_TRUE(server.http().waitForRequests(1));
    client.reset();
    // The task outlives its client, so when it resumes it must end with none and not touch the
    // client's members.
    const auto result = tryRunTask(std::move(pending), 5s);
    ASSERT_TRUE(result.has_value()) << "the lookup must end when its client goes";
    EXPECT_EQ(*result, std::nullopt);
}

// Keeps the server and settings of the base fixture but stores results on disk; the in-memory
// cache goes unused here. m_dir is declared before store, so the store is destroyed while its
// folder still exists.
class TmdbBoxCache : public TmdbLookup {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        store = std::make_unique<BoxStore>();
        store->initialise(m_dir.path());
    }

    // The order matters: pending writes must reach the disk before the store goes, and the old
    // store must be gone before a new one opens the same files. Clients whose cache points to the
    // old store have to be destroyed before this is called.
    void restart()
    {
        store->waitForWrites();
        store.reset();
        store = std::make_unique<BoxStore>();
        store->initialise(m_dir.path());
    }

    QTemporaryDir m_dir;
    std::unique_ptr<BoxStore> store;
};

TEST_F(TmdbBoxCache, HitsSurviveARestart)
{
    server.addResults(u"Heat"_s, "[" + FakeTmdbServer::film(u"Heat"_s, u"1995-12-15"_s, u"/heat.jpg"_s) + "]");
    std::optional<TmdbResult> first;
    {
        // The cache gets a plain pointer to the store, so client and cache live in this block and
        // are gone before restart() replaces the store.
        TmdbClient client(settings(), std::make_shared<BoxTmdbCache>(store.get()));
        first = lookup(client, u"Heat.1995.mkv"_s);
        ASSERT_TRUE(first);
    }
    restart();

    TmdbClient client(settings(), std::make_shared<BoxTmdbCache>(store.get()));
    // Another spelling that gives the same key, "heat|1995", so the stored entry answers and the
    // count stays at 1.
    EXPECT_EQ(lookup(client, u"HEAT.1995.BluRay.mkv"_s), first);
    EXPECT_EQ(server.searchCount(), 1);
    auto box = store->box(u"tmdb_cache"_s);
    ASSERT_TRUE(box.ok());
    EXPECT_TRUE(box.value()->containsKey(u"heat|1995"_s).value());
}

TEST_F(TmdbBoxCache, LongTitlesAreCachedAndFound)
{
    // Titles this long come from file names that carry a whole release description.
    const QString title = u"Le Seigneur des Anneaux "_s + QString(120, QChar(u'é')) + u" Version Longue"_s
                          + QString(100, QChar(u'x'));
    // Both titles share their first 24 characters and 120 times é, which is 264 bytes and more
    // than the 255 a key may take. A key cut to length would mix them up, so the difference
    // further on has to count as well.
    const QString other = u"Le Seigneur des Anneaux "_s + QString(120, QChar(u'é')) + u" Version Courte"_s
                          + QString(100, QChar(u'x'));
    server.addResults(title, "[" + FakeTmdbServer::film(u"Le Seigneur des anneaux"_s, u"2001-12-19"_s, u"/lotr.jpg"_s) + "]");
    server.addResults(other, "[" + FakeTmdbServer::film(u"Autre"_s, u"2001-12-19"_s, u"/o.jpg"_s) + "]");

    {
        TmdbClient client(settings(), std::make_shared<BoxTmdbCache>(store.get()));
        ASSERT_TRUE(lookup(client, title + u".2001.mkv"_s));
        ASSERT_TRUE(lookup(client, other + u".2001.mkv"_s));
    }
    restart();

    TmdbClient client(settings(), std::make_shared<BoxTmdbCache>(store.get()));
    const auto again = lookup(client, title + u".2001.mkv"_s);
    const auto otherAgain = lookup(client, other + u".2001.mkv"_s);
    ASSERT_TRUE(again);
    ASSERT_TRUE(otherAgain);
    EXPECT_EQ(again->name, u"Le Seigneur des anneaux");
    EXPECT_EQ(otherAgain->name, u"Autre") << "two long titles with one prefix keep their own entries";
    // Both searches were sent before the restart; afterwards the two titles came from disk.
    EXPECT_EQ(server.searchCount(), 2);
}

TEST_F(TmdbBoxCache, UnopenableBoxMeansNoCacheButLookupsGoOn)
{
    // A folder that cannot hold box files: the store fails to open the cache box.
    QTemporaryDir dir;
    const QString notAFolder = dir.path() + u"/file"_s;
    QFile f(notAFolder);
    // The file has to exist, because it is what stops the store from using the path as a folder.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    BoxStore broken;
    broken.initialise(notAFolder);

    server.addResults(u"Heat"_s, "[" + FakeTmdbServer::film(u"Heat"_s, u"1995-12-15"_s, u"/heat.jpg"_s) + "]");
    TmdbClient client(settings(), std::make_shared<BoxTmdbCache>(&broken));
    EXPECT_TRUE(lookup(client, u"Heat.1995.mkv"_s));
    EXPECT_TRUE(lookup(client, u"Heat.1995.mkv"_s));
    // Two lookups and two searches: nothing was kept in between, yet both found the film.
    EXPECT_EQ(server.searchCount(), 2);
}

TEST_F(TmdbBoxCache, AppClientReadsStoredSettingsAndUsesTheCacheBox)
{
    // Environment variables take priority, so on a machine that sets them the test would check the
    // wrong values. It stops here instead.
    for (const char *variable : {"KELM_TMDB_API_BASE", "KELM_TMDB_IMAGE_BASE", "KELM_TMDB_API_KEY"})
        ASSERT_FALSE(qEnvironmentVariableIsSet(variable)) << variable << " would override the stored settings";
    // The settings have to be stored before createAppTmdbClient is called, since that call is
    // given the store to read them from.
    auto settingsBox = store->open(u"settingsBox"_s);
    ASSERT_TRUE(settingsBox.ok());
    (void)settingsBox.value()->put(u"tmdb_api_base"_s, server.apiBase());
    (void)settingsBox.value()->put(u"tmdb_image_base"_s, u"https://images.test/"_s);
    (void)settingsBox.value()->put(u"tmdb_api_key"_s, QString::fromLatin1(FakeTmdbServer::ApiKey));
    server.addResults(u"Heat"_s, "[" + FakeTmdbServer::film(u"Heat"_s, u"1995-12-15"_s, u"/heat.jpg"_s) + "]");

    std::unique_ptr<TmdbClient> client(createAppTmdbClient(store.get(), nullptr));
    const auto result = lookup(*client, u"Heat.1995.mkv"_s);
    ASSERT_TRUE(result);
    // The stored image base ends with a slash and the cover still has a single one there, so the
    // trailing slash is removed when settings are loaded.
    EXPECT_EQ(result->cover, std::optional<QString>(u"https://images.test/t/p/w500/heat.jpg"_s));
    auto cacheBox = store->box(u"tmdb_cache"_s);
    ASSERT_TRUE(cacheBox.ok());
    EXPECT_TRUE(cacheBox.value()->containsKey(u"heat|1995"_s).value());
}

TEST(TmdbSettingsLoad, EnvironmentWinsOverStoredSettings)
{
    QTemporaryDir dir;
    BoxStore store;
    store.initialise(dir.path());
    // The settings box has to be open before values are written through Settings.
    ASSERT_TRUE(store.open(BoxNames::settings).ok());
    const Settings stored(&store);
    (void)stored.write(SettingsKeys::tmdbApiKey, u"stored-key"_s);
    (void)stored.write(SettingsKeys::tmdbApiBase, u"http://stored.test"_s);
    (void)stored.write(SettingsKeys::tmdbImageBase, u"http://img.test//"_s);

    // Built by hand and passed in, so the variables of the machine running the test play no part.
    QProcessEnvironment env;
    env.insert(u"KELM_TMDB_API_BASE"_s, u"http://api.test/"_s);
    env.insert(u"KELM_TMDB_API_KEY"_s, u"  "_s);
    const TmdbSettings s = TmdbSettings::load(env, stored);
    // The variable wins over the stored address and loses its slash. The stored image base ends in
    // two slashes, and both are removed.
    EXPECT_EQ(s.apiBase, u"http://api.test");
    EXPECT_EQ(s.apiKey, u"stored-key") << "a blank variable falls back to the stored key";
    EXPECT_EQ(s.imageBase, u"http://img.test");
    EXPECT_TRUE(s.isConfigured());

    // With an empty environment and no stored settings each field stays blank, so lookups are off
    // until someone configures them.
    EXPECT_FALSE(TmdbSettings::load(QProcessEnvironment()).isConfigured()) << "nothing built in";
}

} // namespace
