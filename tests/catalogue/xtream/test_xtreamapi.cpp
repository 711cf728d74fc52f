/*
 * Runs the Xtream API client against a fake panel and checks what it returns, how many requests it
 * makes and how long it pauses between tries. Most tests script the panel's answer for an action,
 * run one fetch to its end and look at the requests recorded. Failures fall in two classes:
 * network errors and unreadable bodies wait before the next try, while a bad status, undecodable
 * text or seasons without episodes are asked again at once. The last tests settle which account a
 * client uses, the item's own or the one in the settings. Pauses and requests pile up within a
 * test, so they are cleared between rounds.
 */
#include "catalogue/xtream/xtreamapi.h"
#include "catalogue/xtream/xtreamurls.h"
#include "core/box/boxstore.h"
#include "core/records/contentitem.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"

#include "support/fakextreamserver.h"
#include "settingsfixture.h"
#include "support/hostilereplies.h"
#include "support/logcapture.h"
#include "support/uistall.h"
#include "support/waitfor.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Gives a port on which nothing listens: port 0 lets the system pick a free one, and closing the
// probe leaves it without a listener, so a connection there fails as a network error.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before close(), because serverPort() returns 0 once the server no longer listens.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Each test gets a panel and a record of pauses of its own. The clients made here write to that
// record through their wait callback, so they must not outlive the fixture.
class XtreamApiTest : public ::testing::Test {
protected:
    // Retry pauses are recorded, not slept, so the retry rules can be checked exactly.
    XtreamApi api(std::optional<XtreamAccount> account)
    {
        XtreamApiOptions options;
        // A short idle limit keeps the tests of silent servers quick: four tries against a hanging
        // panel take about two seconds.
        options.http.idleTimeout = 500ms;
        // The task ends as soon as it has noted the pause, so the next try follows without delay.
        options.wait = [this](std::chrono::milliseconds pause) -> QCoro::Task<void> {
            pauses.push_back(pause);
            co_return;
        };
        return XtreamApi(std::move(account), options);
    }
    // Takes the server's credentials as they are at the moment of the call, so a test that changes
    // them must do so first.
    XtreamApi api() { return api(XtreamAccount{server.host(), server.user(), server.pass()}); }

    // For the tests that call xtreamGetJson() directly and so skip the rules fetchSeriesInfo()
    // adds.
    QString seriesInfoUrl(const QString &id) const
    {
        return xtreamSeriesInfoUrl(XtreamAccount{server.host(), server.user(), server.pass()}, id);
    }

    FakeXtreamServer server;
    std::vector<std::chrono::milliseconds> pauses;
};

} // namespace

TEST_F(XtreamApiTest, SeriesInfoFromARecordedPanelWithTheRequestHeaders)
{
    // The client is a temporary that lives to the end of this statement. runTask() completes the
    // task within it; a task kept for later would need a client kept as well.
    const std::optional<QJsonObject> info = runTask(api().fetchSeriesInfo(QStringLiteral("30000")));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->value("info").toObject().value("name").toString(), "Advanced maximized intranet");
    EXPECT_EQ(info->value("episodes").toObject().value("1").toArray().size(), 3);

    // Asserted and not just expected, because front() below needs at least one recorded request.
    ASSERT_EQ(server.apiCount(QStringLiteral("get_series_info")), 1);
    const RecordedRequest request = server.apiRequests(QStringLiteral("get_series_info")).front();
    EXPECT_EQ(request.queryItem(QStringLiteral("series_id")), "30000");
    EXPECT_EQ(request.header("User-Agent"), "okhttp/4.9.1");
    EXPECT_EQ(request.header("Connection").toLower(), "close");
    // No compressed body may be asked for (Qt adds "gzip, deflate" unless told otherwise).
    const QByteArray encoding = request.header("Accept-Encoding");
    EXPECT_TRUE(encoding.isEmpty() || encoding == "identity") << encoding.toStdString();
}

// The listings come back as the panel sent them: the title is compared in its encoded form, so
// decoding is left to the caller.
TEST_F(XtreamApiTest, EpgTableListsTheArchiveEntries)
{
    const QJsonArray listings = runTask(api().fetchEpgTable(QStringLiteral("10000")));
    ASSERT_EQ(listings.size(), 6);
    EXPECT_EQ(listings[0].toObject().value("title").toString(), "RWFybGllciBCdWxsZXRpbg==");
    EXPECT_EQ(server.apiRequests(QStringLiteral("get_simple_data_table")).front().queryItem(QStringLiteral("stream_id")),
              "10000");

    // None of these has a list under "epg_listings": a bare array, an object, a null and a missing
    // key. Each gives an empty table, and since the reply itself was readable no pause is
    // recorded.
    for (const QByteArray &reply : {QByteArray(R"([])"), QByteArray(R"({"epg_listings":{}})"),
                                    QByteArray(R"({"epg_listings":null})"), QByteArray(R"({})")}) {
        server.answer(QStringLiteral("get_simple_data_table"), ScriptedResponse::json(reply));
        EXPECT_TRUE(runTask(api().fetchEpgTable(QStringLiteral("10000"))).isEmpty()) << reply.toStdString();
    }
    EXPECT_TRUE(pauses.empty());
}

// Without an account there is no address to ask, so both fetches end with their empty result: no
// object for the series, an empty array for the table.
TEST_F(XtreamApiTest, WithoutAnAccountNothingIsAsked)
{
    EXPECT_FALSE(runTask(api(std::nullopt).fetchSeriesInfo(QStringLiteral("30000"))).has_value());
    EXPECT_TRUE(runTask(api(std::nullopt).fetchEpgTable(QStringLiteral("10000"))).isEmpty());
    EXPECT_EQ(server.http().requestCount(), 0);
}

// xtreamGetJson() makes three tries unless told otherwise, and a bad status uses up one each time
// without a pause.
TEST_F(XtreamApiTest, AStatusOtherThan200IsRetriedAtOnce)
{
    server.answer(QStringLiteral("get_series_info"), ScriptedResponse::withStatus(500, "oops"));
    EXPECT_FALSE(runTask(api().xtreamGetJson(seriesInfoUrl(QStringLiteral("30000")))).has_value());
    EXPECT_EQ(server.apiCount(QStringLiteral("get_series_info")), 3);
    EXPECT_TRUE(pauses.empty());

    // Each attempt has a connection of its own.
    const QList<RecordedRequest> requests = server.apiRequests(QStringLiteral("get_series_info"));
    EXPECT_NE(requests[0].connectionId, requests[1].connectionId);
    EXPECT_NE(requests[1].connectionId, requests[2].connectionId);
}

// The pause grows by one unit with each failed try, and the unit is one second when the options
// leave it alone. A pause is recorded after the last failure too, so the number of pauses equals
// the number of tries.
TEST_F(XtreamApiTest, NetworkFailuresPauseOneTwoThreeUnits)
{
    XtreamApi unreachable = api(XtreamAccount{QStringLiteral("http://127.0.0.1:%1").arg(closedPort()),
                                              QStringLiteral("u"), QStringLiteral("p")});
    // A size of 0 reads as false, so this expects an empty table.
    EXPECT_FALSE(runTask(unreachable.fetchEpgTable(QStringLiteral("1"))).size());
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{1s, 2s, 3s}));

    // A server that accepts the request and then says nothing ends each attempt at the
    // idle limit instead of hanging the caller.
    pauses.clear();
    server.answer(QStringLiteral("get_series_info"), ScriptedResponse::hang());
    // The ten seconds are only a guard: four tries at an idle limit of 500 ms need about two.
    EXPECT_FALSE(runTask(api().fetchSeriesInfo(QStringLiteral("30000")), 10s).has_value());
    EXPECT_EQ(server.apiCount(QStringLiteral("get_series_info")), 4);
    // Series information gets four tries where the archive table above got three, hence the fourth
    // pause.
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{1s, 2s, 3s, 4s}));

    // Reset mid-body and a stalled body count the same way.
    for (ScriptedResponse broken : {ScriptedResponse::json(FakeXtreamServer::recorded("ektotv_show.json")).resetAfter(100),
                                    ScriptedResponse::json(FakeXtreamServer::recorded("ektotv_show.json")).stallAfter(100)}) {
        pauses.clear();
        // The first answer breaks off and the second is good, so the fetch succeeds after exactly
        // one pause of one unit.
        server.answer(QStringLiteral("get_series_info"), QList{broken, ScriptedResponse::json(R"({"episodes":{}})")});
        EXPECT_TRUE(runTask(api().fetchSeriesInfo(QStringLiteral("30000")), 10s).has_value());
        EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{1s}));
    }
}

// Leaves the wait callback at its default and shortens the unit to 50 ms, so real pauses are
// measured without a slow test.
TEST_F(XtreamApiTest, TheDefaultPauseReallyWaits)
{
    XtreamApiOptions options;
    options.retryUnit = 50ms;
    const XtreamApi unreachable(XtreamAccount{QStringLiteral("http://127.0.0.1:%1").arg(closedPort()),
                                              QStringLiteral("u"), QStringLiteral("p")},
                                options);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(runTask(unreachable.fetchSeriesInfo(QStringLiteral("1"))).has_value());
    // Four tries pause 50 + 100 + 150 + 200 = 500 ms. A tenth is allowed for timers that fire
    // early, which makes the floor 450 ms; there is no upper bound, as a busy machine may take
    // longer.
    EXPECT_GE(clock.elapsed(), (50 + 100 + 150 + 200) * 9 / 10);
}

// A reply that lists seasons but has no episodes counts as incomplete. It decoded well, so it is
// asked again without a pause, and after four such replies the result is none.
TEST_F(XtreamApiTest, SeriesInfoWithSeasonsButNoEpisodesIsAskedAgainAtOnce)
{
    const QByteArray incomplete = R"({"seasons":[{"season_number":1}],"info":{"name":"X"}})";
    server.answer(QStringLiteral("get_series_info"), ScriptedResponse::json(incomplete));
    EXPECT_FALSE(runTask(api().fetchSeriesInfo(QStringLiteral("30000"))).has_value());
    EXPECT_EQ(server.apiCount(QStringLiteral("get_series_info")), 4);
    EXPECT_TRUE(pauses.empty());

    // Empty seasons next to real episodes, as many panels send, is a complete answer.
    server.http().clearRequests();
    // The answers are served one per request, so a count of 2 means the second reply was accepted,
    // although its "seasons" is empty.
    server.answer(QStringLiteral("get_series_info"),
                  QList{ScriptedResponse::json(incomplete),
                        ScriptedResponse::json(R"({"seasons":[],"info":{},"episodes":{"1":[{"id":"5","episode_num":"1"}]}})")});
    const std::optional<QJsonObject> info = runTask(api().fetchSeriesInfo(QStringLiteral("30000")));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(server.apiCount(QStringLiteral("get_series_info")), 2);

    // The rule is for series information only.
    server.answer(QStringLiteral("get_simple_data_table"), ScriptedResponse::json(incomplete));
    server.http().clearRequests();
    // The same body without "epg_listings" is simply an empty table here, accepted at the first
    // request.
    EXPECT_TRUE(runTask(api().fetchEpgTable(QStringLiteral("1"))).isEmpty());
    EXPECT_EQ(server.apiCount(QStringLiteral("get_simple_data_table")), 1);
}

// Each case sends the reply under test first and a good one after it, so the fetch succeeds every
// time. The counts tell how the first reply was judged: two requests without a pause for a
// decoding failure, two with a pause of 1s for a reading failure, one request if it was accepted.
TEST_F(XtreamApiTest, BodyRules)
{
    // Enough for a complete answer: it has "episodes" and names no seasons, so the rule about
    // missing episodes does not apply.
    const QByteArray good = R"({"episodes":{"1":[]}})";
    const struct {
        const char *name;
        ScriptedResponse first;
        // Counts the good reply as well: 2 if the first was turned down, 1 if it was taken.
        int requests;
        std::vector<std::chrono::milliseconds> pauses;
    } cases[] = {
        // Decoding failures are asked again at once.
        {"whitespace only", ScriptedResponse::json(" \n\t "), 2, {}},
        {"HTML page with 200", FakeXtreamServer::htmlPage(200), 2, {}},
        {"truncated JSON", ScriptedResponse::json(R"({"episodes":{"1":[)"), 2, {}},
        // Reading failures wait first.
        {"empty body", ScriptedResponse::json(""), 2, {1s}},
        {"invalid UTF-8", ScriptedResponse::json("{\"info\":\"caf\xe9\"}"), 2, {1s}},
        // These decode at the first try.
        {"byte-order mark", ScriptedResponse::json("\xEF\xBB\xBF" + good), 1, {}},
        {"padded with whitespace", ScriptedResponse::json("\r\n  " + good + "\n\n"), 1, {}},
    };
    for (const auto &c : cases) {
        // Both records belong to the fixture and would otherwise carry over from the case before.
        pauses.clear();
        server.http().clearRequests();
        server.answer(QStringLiteral("get_series_info"), QList{c.first, ScriptedResponse::json(good)});
        const std::optional<QJsonObject> info = runTask(api().fetchSeriesInfo(QStringLiteral("30000")));
        ASSERT_TRUE(info.has_value()) << c.name;
        EXPECT_TRUE(info->contains("episodes")) << c.name;
        EXPECT_EQ(server.apiCount(QStringLiteral("get_series_info")), c.requests) << c.name;
        EXPECT_EQ(pauses, c.pauses) << c.name;
    }
}

// Series information and archive tables against every way a panel fails: each request ends
// within its tries' deadlines with none, the log says what failed, and the UI thread turns.
TEST_F(XtreamApiTest, HostilePanelsEndEachRequestWithNoneAndSayWhy)
{
    // The same limits go to the client and to the maker of the bad replies, so both work from the
    // same values.
    const HostileLimits limits{500ms, 1200ms, 256 * 1024};
    XtreamApiOptions options;
    options.http = limits.applied(options.http);
    // Pauses end at once and are not noted, so the time measured below is that of the requests
    // alone.
    options.wait = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
    const XtreamApi hostile(XtreamAccount{server.host(), server.user(), server.pass()}, options);

    const QByteArray seriesInfo = FakeXtreamServer::longSeriesInfo(3, 20);
    const QByteArray table = R"({"epg_listings":[{"id":"1","title":"VA==","start":"2024-01-01 20:00:00",)"
                             R"("end":"2024-01-01 21:00:00","start_timestamp":"1704139200","stop_timestamp":"1704142800"}]})";
    const struct {
        const char *action;
        QByteArray good;
        // The number of tries the fetch makes before it gives up; the time allowed below is scaled
        // by it.
        int tries;
    } sites[] = {{"get_series_info", seriesInfo, 4}, {"get_simple_data_table", table, 3}};
    for (const auto &site : sites) {
        const QString action = QString::fromLatin1(site.action);
        for (const HostileReply &fault : hostileReplies(site.good, limits)) {
            SCOPED_TRACE(std::string(site.action) + ": " + fault.name);
            server.answer(action, fault.response);
            // A new capture for each fault, so the lines counted below belong to this one request.
            LogCapture log;
            QElapsedTimer clock;
            clock.start();
            // Starts as false because an ASSERT inside the lambda leaves only the lambda: a
            // request that never ends then fails the check after it as well.
            bool none = false;
            const qint64 stall = longestStallMs([&] {
                if (action == u"get_series_info") {
                    // Two optionals are nested here: the outer one is empty if the task did not
                    // end within 30 seconds, the inner one if it ended without series information.
                    const auto info = tryRunTask(hostile.fetchSeriesInfo(QStringLiteral("30000")), 30s);
                    ASSERT_TRUE(info.has_value()) << "the request must end";
                    none = !info->has_value();
                } else {
                    const auto listings = tryRunTask(hostile.fetchEpgTable(QStringLiteral("10000")), 30s);
                    ASSERT_TRUE(listings.has_value()) << "the request must end";
                    none = listings->isEmpty();
                }
            });
            EXPECT_TRUE(none);
            // Each try may use its whole time limit plus one second of slack.
            EXPECT_LT(clock.elapsed(), site.tries * (limits.total.count() + 1000));
            EXPECT_LT(stall, 400) << "the UI thread kept turning";
            // Giving up is logged once per request, not once per try, so exactly one such line
            // must be there.
            const QStringList gaveUp = log.linesWith(QStringLiteral("abandon"));
            ASSERT_EQ(gaveUp.size(), 1) << log.lines().join(u'\n').toStdString();
            EXPECT_TRUE(namesFailure(gaveUp.front(), fault));
            // The password is part of the request's address, so a log line that quoted the address
            // as it stands would show it.
            EXPECT_FALSE(gaveUp.front().contains(server.pass())) << gaveUp.front().toStdString();
        }
        // The same panel, mended, answers again.
        server.resetAnswers();
        // The client is the one that has just failed on every fault, so this also shows that
        // earlier failures do not stop it from answering later.
        server.answer(action, ScriptedResponse::json(site.good));
        if (action == u"get_series_info")
            EXPECT_TRUE(runTask(hostile.fetchSeriesInfo(QStringLiteral("30000"))).has_value());
        else
            EXPECT_EQ(runTask(hostile.fetchEpgTable(QStringLiteral("10000"))).size(), 1);
    }
}

// The two layers differ: fetchSeriesInfo() accepts only an object, while xtreamGetJson() hands
// over whatever value was decoded.
TEST_F(XtreamApiTest, RepliesThatAreNotObjects)
{
    // A scalar or a list decodes (no retry) but is no series information.
    for (const QByteArray &reply : {QByteArray("[]"), QByteArray("null"), QByteArray("\"x\"")}) {
        // Cleared for each reply, so a count of 1 means that this one was not asked again.
        server.http().clearRequests();
        server.answer(QStringLiteral("get_series_info"), ScriptedResponse::json(reply));
        EXPECT_FALSE(runTask(api().fetchSeriesInfo(QStringLiteral("30000"))).has_value()) << reply.toStdString();
        EXPECT_EQ(server.apiCount(QStringLiteral("get_series_info")), 1) << reply.toStdString();
    }
    // The last answer scripted in the loop, the text "x", is still in force and is served again
    // here.
    const std::optional<QJsonValue> scalar = runTask(api().xtreamGetJson(seriesInfoUrl(QStringLiteral("1"))));
    ASSERT_TRUE(scalar.has_value());
    EXPECT_EQ(scalar->toString(), "x");
}

TEST_F(XtreamApiTest, CredentialsWithUrlCharacters)
{
    // Left unescaped, "&" would start a new parameter, "#" would cut the address off and "+" could
    // be read as a space. The password even contains an action of its own, which must not replace
    // the real one.
    server.setCredentials(QStringLiteral("jo&an+na"), QStringLiteral("p@ss/w#rd é?x=1&action=get_series"));
    const std::optional<QJsonObject> info = runTask(api().fetchSeriesInfo(QStringLiteral("30000")));
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->contains("episodes"));
}

// Normal form adds a scheme to a bare host and removes one slash at the end; user and password are
// taken as they are, spaces included.
TEST(LegacyXtreamAccount, ReadsTheSettingsAccountInNormalForm)
{
    using Text = std::optional<QString>;
    // A missing key and an empty text are not the same: "none" leaves the key out, while QString()
    // stores an empty value. A host with a missing user is an error; with an empty user it is an
    // account.
    const Text none;
    struct Case {
        const char *name;
        Text host, user, pass;
        // Expected: an account, none (empty optional and no error), or an error.
        std::optional<XtreamAccount> account;
        // If set, the read must fail, and the account field is not compared.
        bool error;
    };
    // An empty host settles the matter before the credentials are looked at, so a missing user
    // beside it gives no account and no error. Of two slashes at the end of a host, one stays.
    const Case cases[] = {
        {"nothing stored", none, none, none, std::nullopt, false},
        {"empty host", QString(), Text("u"), Text("p"), std::nullopt, false},
        {"empty host without user", QString(), none, none, std::nullopt, false},
        {"bare host with a slash", Text("panel.tv:8080/"), Text("u"), Text("p"),
         XtreamAccount{"http://panel.tv:8080", "u", "p"}, false},
        {"https kept", Text("https://panel.tv"), Text("u"), Text("p"), XtreamAccount{"https://panel.tv", "u", "p"}, false},
        {"only one slash removed", Text("http://panel.tv//"), Text("u"), Text("p"),
         XtreamAccount{"http://panel.tv/", "u", "p"}, false},
        {"credentials verbatim", Text("h"), Text(" jo&an "), Text("p@ss/#"), XtreamAccount{"http://h", " jo&an ", "p@ss/#"}, false},
        {"empty credentials are set", Text("h"), QString(), QString(), XtreamAccount{"http://h", "", ""}, false},
        {"host without user", Text("h"), none, Text("p"), std::nullopt, true},
        {"host without password", Text("h"), Text("u"), none, std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each case, so a key left out is really absent and not left over from
        // the case before.
        SettingsFixture settings(c.host, c.user, c.pass);
        const Result<std::optional<XtreamAccount>> account = legacyXtreamAccount(settings.settings);
        ASSERT_EQ(account.ok(), !c.error);
        if (account.ok())
            EXPECT_EQ(*account, c.account);
    }
}

// The two servers have different credentials and their own request counts, so the counts show
// whose account was used.
TEST(XtreamApiAccount, TheItemsOwnAccountWinsOverTheSettings)
{
    FakeXtreamServer settingsServer(QStringLiteral("first"), QStringLiteral("one"));
    FakeXtreamServer itemServer(QStringLiteral("second"), QStringLiteral("two"));
    const auto itemOf = [](std::optional<XtreamAccount> account) {
        ContentItemPtr item = makeContentItem(QStringLiteral("p_30000"), QStringLiteral("Série"),
                                              QStringLiteral("G"), QStringLiteral("SERIES_CONTAINER"));
        // An item carries its account as three extras for host, user and password; without an
        // account none of them is set.
        if (account) {
            item->extra.insert(QStringLiteral("account_host"), account->host);
            item->extra.insert(QStringLiteral("account_user"), account->user);
            item->extra.insert(QStringLiteral("account_pass"), account->pass);
        }
        return item;
    };
    const XtreamAccount second{itemServer.host(), itemServer.user(), itemServer.pass()};
    // The slash is added on purpose: the host read back further down must have lost it.
    const SettingsFixture settings(settingsServer.host() + "/", settingsServer.user(), settingsServer.pass());

    // A series of the second account is asked of the second server only.
    Result<XtreamApi> api = XtreamApi::forItem(*itemOf(second), settings.settings);
    ASSERT_TRUE(api.ok());
    EXPECT_TRUE(runTask(api->fetchSeriesInfo(QStringLiteral("30000"))).has_value());
    EXPECT_EQ(itemServer.apiCount(QStringLiteral("get_series_info")), 1);
    // With no action named, apiCount() counts the requests of all actions, so this server has not
    // been asked anything.
    EXPECT_EQ(settingsServer.apiCount(QString()), 0);

    // An item that carries no server (an M3U channel) falls back to the settings' account,
    // in normal form.
    api = XtreamApi::forItem(*itemOf(std::nullopt), settings.settings);
    ASSERT_TRUE(api.ok());
    EXPECT_EQ(api->account()->host, settingsServer.host());
    EXPECT_EQ(runTask(api->fetchEpgTable(QStringLiteral("10000"))).size(), 6);
    EXPECT_EQ(settingsServer.apiCount(QStringLiteral("get_simple_data_table")), 1);

    // Settings without an account and an item without one: nothing is asked of anybody.
    const SettingsFixture empty(std::nullopt, std::nullopt, std::nullopt);
    api = XtreamApi::forItem(*itemOf(std::nullopt), empty.settings);
    // Having no account is not an error: the client is made, and its fetches end with none.
    ASSERT_TRUE(api.ok());
    EXPECT_FALSE(runTask(api->fetchSeriesInfo(QStringLiteral("30000"))).has_value());
    // Still the two requests from before, one series request to the item's server and one table
    // request to the settings' server; the client without an account added nothing.
    EXPECT_EQ(settingsServer.apiCount(QString()) + itemServer.apiCount(QString()), 2);

    // A host stored without its password is the settings' error, unless the item has its own.
    const SettingsFixture broken(settingsServer.host(), settingsServer.user(), std::nullopt);
    EXPECT_FALSE(XtreamApi::fromSettings(broken.settings).ok());
    EXPECT_FALSE(XtreamApi::forItem(*itemOf(std::nullopt), broken.settings).ok());
    // The item's own account is enough, so the incomplete settings do not become an error here.
    EXPECT_TRUE(XtreamApi::forItem(*itemOf(second), broken.settings).ok());
}
