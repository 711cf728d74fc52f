#include "catalogue/details/seriesepisodeloader.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"

#include "support/fakextreamserver.h"
#include "support/hostilereplies.h"
#include "support/logcapture.h"
#include "support/uistall.h"
#include "support/waitfor.h"

#include <QElapsedTimer>
#include "views/viewstestsupport.h"

using namespace kelm;
using namespace kelm::test;
using namespace kelm::viewstest;
using namespace std::chrono_literals;

namespace {

// A series as the Xtream parser makes it, of the fake panel's account unless told otherwise.
ContentItemPtr xtreamSeries(const QString &id, std::optional<XtreamAccount> account,
                            std::optional<BoxValue> originalId = std::nullopt)
{
    ExtraMap extra;
    extra.insert(u"type"_s, u"series"_s);
    if (account) {
        extra.insert(u"account_host"_s, account->host);
        extra.insert(u"account_user"_s, account->user);
        extra.insert(u"account_pass"_s, account->pass);
    }
    if (originalId)
        extra.insert(u"original_id"_s, *originalId);
    return makeContentItem(id, u"Les Détectives"_s, u"Policier"_s, u"SERIES_CONTAINER"_s,
                           u"http://logo.example/det.png"_s, std::nullopt, std::move(extra));
}

struct SeriesLoaderTest : ViewsStoreTest {
    FakeXtreamServer panel;
    XtreamAccount account() const { return {panel.host(), panel.user(), panel.pass()}; }

    SeriesEpisodeLoad load(ContentItemPtr item, std::chrono::milliseconds total = 10s)
    {
        SeriesLoadOptions options;
        options.http.totalTimeout = total;
        options.http.idleTimeout = total;
        return runTask(loadSeriesEpisodes(std::move(item), Settings::of(*container), options), 20s);
    }
    void storeSettingsAccount(const QString &host, const QString &user, const QString &pass)
    {
        const Settings settings = Settings::of(*container);
        settings.write(SettingsKeys::xtreamHost, host);
        settings.write(SettingsKeys::xtreamUser, user);
        settings.write(SettingsKeys::xtreamPass, pass);
    }
};

} // namespace

TEST_F(SeriesLoaderTest, OneRequestWithTheStreamUserAgentAndTheServersSeriesId)
{
    struct Case {
        const char *itemId;
        std::optional<BoxValue> originalId;
        const char *requested;
    };
    const Case cases[] = {
        {"profile-1_123", std::nullopt, "123"},
        {"profile-1_123", BoxValue(qint64(77)), "77"},
        {"profile-1_123", BoxValue(u"p2_31000"_s), "31000"},
    };
    for (const Case &c : cases) {
        panel.http().clearRequests();
        const SeriesEpisodeLoad loaded = load(xtreamSeries(QString::fromLatin1(c.itemId), account(), c.originalId));
        EXPECT_EQ(loaded.errorText, QString()) << c.requested;
        ASSERT_EQ(panel.apiCount(u"get_series_info"_s), 1) << c.requested;
        const RecordedRequest request = panel.apiRequests(u"get_series_info"_s).first();
        EXPECT_EQ(request.queryItem(u"series_id"_s), QString::fromLatin1(c.requested));
        EXPECT_EQ(request.queryItem(u"username"_s), panel.user());
        EXPECT_EQ(request.header("User-Agent"), "ZUZI Dederari Doz");
        EXPECT_EQ(loaded.account, std::optional<XtreamAccount>(account()));
    }
}

TEST_F(SeriesLoaderTest, OddPanelReplyThroughTheNetwork)
{
    const SeriesEpisodeLoad loaded =
        load(xtreamSeries(u"p1_x"_s, account(), BoxValue(QString::fromLatin1(FakeXtreamServer::OddSeriesId))));
    ASSERT_EQ(loaded.seasons.size(), 2u);
    EXPECT_EQ(loaded.seasons[0].key, u"2");
    EXPECT_EQ(loaded.selectedSeason, u"1");
    ASSERT_TRUE(loaded.info);
    EXPECT_EQ(loaded.info->name, u"Les Détectives");
}

// The series is asked of the account it was loaded from; the settings' account serves only an
// item that names no host or no user. A second panel stands for the settings' account.
TEST_F(SeriesLoaderTest, TheItemsOwnAccountComesFirst)
{
    FakeXtreamServer settingsPanel(u"other"_s, u"pw2"_s);
    storeSettingsAccount(settingsPanel.host(), settingsPanel.user(), settingsPanel.pass());

    load(xtreamSeries(u"p1_30000"_s, account()));
    EXPECT_EQ(panel.apiCount(u"get_series_info"_s), 1);
    EXPECT_EQ(settingsPanel.apiCount(u"get_series_info"_s), 0);

    // No account on the item (an M3U series, or an older record): the settings' account.
    const SeriesEpisodeLoad fallback = load(xtreamSeries(u"p1_30000"_s, std::nullopt));
    EXPECT_EQ(settingsPanel.apiCount(u"get_series_info"_s), 1);
    EXPECT_EQ(fallback.account, std::optional<XtreamAccount>(XtreamAccount{settingsPanel.host(), u"other"_s, u"pw2"_s}));

    // A host and a user without a password: no request at all, not even to the settings' panel.
    ContentItemPtr noPassword = xtreamSeries(u"p1_30000"_s, account());
    noPassword->extra.remove(u"account_pass");
    const SeriesEpisodeLoad none = load(noPassword);
    EXPECT_TRUE(none.seasons.empty());
    EXPECT_EQ(none.errorText, QString());
    EXPECT_EQ(panel.apiCount(u"get_series_info"_s), 1);
    EXPECT_EQ(settingsPanel.apiCount(u"get_series_info"_s), 1);
}

TEST_F(SeriesLoaderTest, NoAccountAnywhereMakesNoRequest)
{
    const SeriesEpisodeLoad loaded = load(xtreamSeries(u"p1_30000"_s, std::nullopt));
    EXPECT_TRUE(loaded.seasons.empty());
    EXPECT_EQ(loaded.errorText, QString());
    EXPECT_FALSE(loaded.account);
    EXPECT_EQ(panel.http().requestCount(u"/player_api.php"_s), 0);
}

TEST_F(SeriesLoaderTest, HostIsNormalised)
{
    // "127.0.0.1:<port>/" loses its "/" and gains "http://".
    const QString bare = panel.host().mid(int(qstrlen("http://"))) + u'/';
    const SeriesEpisodeLoad loaded = load(xtreamSeries(u"p1_30000"_s, XtreamAccount{bare, panel.user(), panel.pass()}));
    EXPECT_EQ(panel.apiCount(u"get_series_info"_s), 1);
    ASSERT_TRUE(loaded.account);
    EXPECT_EQ(loaded.account->host, panel.host());
    EXPECT_EQ(loaded.seasons.size(), 1u);
}

// A reply that is no JSON (an HTML page, a cut body, nothing), a JSON list, or no reply within
// the time allowed sets the error text; one try only. A 404 and an answer without episodes
// end quietly with no episodes.
TEST_F(SeriesLoaderTest, FailuresSetTheErrorTextAfterOneTry)
{
    const QString error = QString::fromUtf8(SeriesLoadErrorText);
    struct Case {
        const char *name;
        std::optional<ScriptedResponse> scripted; // else the series id decides
        const char *seriesId;
        QString errorText;
    };
    const Case cases[] = {
        {"html page", std::nullopt, FakeXtreamServer::HtmlSeriesId, error},
        {"cut body", std::nullopt, FakeXtreamServer::CutSeriesId, error},
        {"empty body", ScriptedResponse::json(""), "1", error},
        {"json list", ScriptedResponse::json("[]"), "1", error},
        {"no answer in time", ScriptedResponse::hang(), "1", error},
        {"status 404", ScriptedResponse::json("{}", 404), "1", error},
        {"html 503", FakeXtreamServer::htmlPage(503), "1", error},
        {"no episodes", ScriptedResponse::json(R"({"seasons":[],"info":[],"episodes":[]})"), "1", QString()},
    };
    for (const Case &c : cases) {
        panel.resetAnswers();
        if (c.scripted)
            panel.answer(u"get_series_info"_s, *c.scripted);
        panel.http().clearRequests();
        const SeriesEpisodeLoad loaded =
            load(xtreamSeries(u"p1_x"_s, account(), BoxValue(QString::fromLatin1(c.seriesId))), 400ms);
        EXPECT_EQ(loaded.errorText, c.errorText) << c.name;
        EXPECT_TRUE(loaded.seasons.empty()) << c.name;
        EXPECT_EQ(panel.apiCount(u"get_series_info"_s), 1) << c.name;
    }

    // A connection dropped before any byte of the answer: an error too. (Qt's network stack
    // itself sends such a request once more on a fresh connection; no try of ours follows.)
    panel.answer(u"get_series_info"_s, ScriptedResponse::drop());
    EXPECT_EQ(load(xtreamSeries(u"p1_30000"_s, account()), 400ms).errorText, error);
}

// The series page's request against every way a panel fails: it ends within its deadline with
// the page's error text (so the page offers to retry), the log says what failed, and the UI
// thread turns.
TEST_F(SeriesLoaderTest, HostilePanelsGiveTheErrorTextAndTheLogSaysWhy)
{
    const HostileLimits limits{500ms, 1200ms, 256 * 1024};
    SeriesLoadOptions options;
    options.http = limits.applied(options.http);
    for (const HostileReply &fault : hostileReplies(FakeXtreamServer::longSeriesInfo(3, 20), limits)) {
        SCOPED_TRACE(fault.name);
        panel.answer(u"get_series_info"_s, fault.response);
        LogCapture log;
        QElapsedTimer clock;
        clock.start();
        std::optional<SeriesEpisodeLoad> loaded;
        const qint64 stall = longestStallMs([&] {
            loaded = tryRunTask(loadSeriesEpisodes(xtreamSeries(u"p1_x"_s, account(), BoxValue(u"1"_s)),
                                                   Settings::of(*container), options),
                                20s);
        });
        ASSERT_TRUE(loaded.has_value()) << "the load must end";
        EXPECT_EQ(loaded->errorText, QString::fromUtf8(SeriesLoadErrorText));
        EXPECT_TRUE(loaded->seasons.empty());
        EXPECT_LT(clock.elapsed(), limits.total.count() + 1500);
        EXPECT_LT(stall, 400) << "the UI thread kept turning";
        const QStringList said = log.linesWith(u"❌ Épisodes"_s);
        ASSERT_EQ(said.size(), 1) << log.lines().join(u'\n').toStdString();
        EXPECT_TRUE(namesFailure(said.front(), fault));
        EXPECT_FALSE(said.front().contains(panel.pass())) << said.front().toStdString();
    }
}

TEST(LocalSeriesEpisodes, SeasonsFromTheEpisodeItemsInListOrder)
{
    auto episode = [](const QString &id, std::optional<BoxValue> season, std::optional<BoxValue> number) {
        ExtraMap extra;
        extra.insert(u"type"_s, u"series_episode"_s);
        if (season)
            extra.insert(u"season"_s, *season);
        if (number)
            extra.insert(u"episode"_s, *number);
        return BoxValue(makeContentItem(id, u"Ép. "_s + id, u"📁 SÉRIES LOCALES"_s, u"file:///media/"_s + id + u".mkv"_s,
                                        std::nullopt, std::nullopt, std::move(extra)));
    };
    ExtraMap extra;
    extra.insert(u"type"_s, u"series"_s);
    extra.insert(u"is_local"_s, true);
    extra.insert(u"local_episodes"_s,
                 BoxValue(BoxValue::List{episode(u"a"_s, BoxValue(u"Bonus"_s), std::nullopt),
                                         episode(u"b"_s, BoxValue(qint64(2)), BoxValue(qint64(1))),
                                         episode(u"c"_s, std::nullopt, BoxValue(u"2"_s)),
                                         episode(u"d"_s, BoxValue(u"1"_s), BoxValue(u"1"_s)),
                                         BoxValue(u"not an episode"_s)}));
    const ContentItem series(u"loc_ser_1"_s, u"Ma série"_s, u"📁 SÉRIES LOCALES"_s, u"LOCAL_SERIES"_s, std::nullopt,
                             std::nullopt, extra);
    ASSERT_TRUE(isLocalSeries(series));

    const SeriesEpisodeLoad loaded = loadLocalSeriesEpisodes(series);
    ASSERT_EQ(loaded.seasons.size(), 3u);
    EXPECT_EQ(loaded.seasons[0].key, u"Bonus");
    EXPECT_EQ(loaded.seasons[1].key, u"2");
    EXPECT_EQ(loaded.seasons[2].key, u"1");
    // Not re-sorted: "c" (no season, so "1") then "d", as listed.
    ASSERT_EQ(loaded.seasons[2].episodes.size(), 2u);
    EXPECT_EQ(loaded.seasons[2].episodes[0].id, u"c");
    EXPECT_EQ(loaded.seasons[2].episodes[0].episodeNum, u"2");
    EXPECT_EQ(loaded.seasons[2].episodes[1].url, std::optional<QString>(u"file:///media/d.mkv"_s));
    // "Bonus" counts as 0: the smallest key.
    EXPECT_EQ(loaded.selectedSeason, u"Bonus");
    EXPECT_FALSE(loaded.account);
}
