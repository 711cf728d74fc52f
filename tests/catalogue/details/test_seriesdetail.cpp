/*
 * Runs the series page against a fake panel and a recording navigator: what it lists, what it
 * plays, and how it deals with failures and late replies. A page is built from a catalogue item
 * and does nothing until load(), which fetches the episodes, or takes them from the item for a
 * local series, and then settles on a body state. The episode model shows only the selected
 * season, with titles and marks computed from the reply and the resume positions. Taps and the
 * selection end in the navigator's list of players, where the tests read the items and the start
 * index. Two tables check the title format and the marks without a page.
 */
#include "catalogue/details/seriesdetail.h"
#include "catalogue/details/seriesepisodeitems.h"
#include "catalogue/details/seriestmdbmemo.h"
#include "catalogue/metadata/tmdbclient.h"
#include "catalogue/xtream/xtreamurls.h"
#include "core/resume/resumenotifier.h"

#include "core/accounts/fakenavigator.h"
#include "details/fakemetadataclient.h"
#include "support/fakextreamserver.h"
#include "support/waitfor.h"
#include "views/viewstestsupport.h"

#include <QSignalSpy>

using namespace kelm;
using namespace kelm::test;
using namespace kelm::viewstest;
using namespace std::chrono_literals;

namespace {

// The account travels in the item's extras, and original_id holds the bare id that the panel
// knows. The item's own id has the "profile-1_" prefix, so series 30000 is "profile-1_30000", the
// key under which its metadata is remembered.
ContentItemPtr xtreamSeries(const XtreamAccount &account, const QString &seriesId,
                            const QString &name = u"Les Détectives"_s)
{
    ExtraMap extra;
    extra.insert(u"type"_s, u"series"_s);
    extra.insert(u"account_host"_s, account.host);
    extra.insert(u"account_user"_s, account.user);
    extra.insert(u"account_pass"_s, account.pass);
    extra.insert(u"original_id"_s, seriesId);
    extra.insert(u"plot"_s, u"Résumé du catalogue."_s);
    return makeContentItem(u"profile-1_"_s + seriesId, name, u"Policier"_s, u"SERIES_CONTAINER"_s,
                           u"http://logo.example/det.png"_s, std::nullopt, std::move(extra));
}

struct SeriesDetailTest : ViewsStoreTest {
    FakeXtreamServer panel;
    InstalledNavigator nav;

    XtreamAccount account() const { return {panel.host(), panel.user(), panel.pass()}; }

    // Only builds the page; the caller decides when load() runs, so a test can look at the state
    // before it. Without a client the page has no metadata service to ask. One value sets both
    // time limits.
    std::unique_ptr<SeriesDetail> open(ContentItemPtr series, QPointer<TmdbClient> tmdb = nullptr,
                                       std::chrono::milliseconds timeout = 10s)
    {
        SeriesLoadOptions options;
        options.http.totalTimeout = timeout;
        options.http.idleTimeout = timeout;
        return std::make_unique<SeriesDetail>(*container, std::move(series), tmdb, options);
    }
    // Opens the page and waits for its load to end.
    std::unique_ptr<SeriesDetail> loaded(const QString &seriesId, QPointer<TmdbClient> tmdb = nullptr)
    {
        std::unique_ptr<SeriesDetail> page = open(xtreamSeries(account(), seriesId), tmdb);
        page->load();
        // ASSERT_TRUE cannot be used here because it returns without a value. The 15 s wait is
        // longer than the page's 10 s limit, so a load that runs out of time still ends inside it.
        EXPECT_TRUE(waitFor([&] { return !page->loading(); }, 15s));
        return page;
    }
    // Comes from the container that is also handed to the page, so positions saved here are the
    // ones its rows follow.
    ResumeNotifier &positions() { return container->get(resumeProvider); }
    // Reads through the model's role, as a view would, and so covers the selected season only.
    QStringList rowTitles(const SeriesDetail &page) const
    {
        QStringList titles;
        for (int row = 0; row < page.episodes()->rowCount(); ++row)
            titles << page.episodes()->data(page.episodes()->index(row), SeriesEpisodeModel::TitleRole).toString();
        return titles;
    }
    int rowState(const SeriesDetail &page, int row) const
    {
        return page.episodes()->data(page.episodes()->index(row), SeriesEpisodeModel::RowStateRole).toInt();
    }
};

} // namespace

TEST_F(SeriesDetailTest, OpensLoadingThenListsTheSelectedSeasonWithTheChipsInReplyOrder)
{
    std::unique_ptr<SeriesDetail> page = open(xtreamSeries(account(), QString::fromLatin1(FakeXtreamServer::OddSeriesId)));
    EXPECT_EQ(page->body(), SeriesDetail::Loading);
    EXPECT_EQ(page->title(), u"Les Détectives");
    EXPECT_EQ(page->plot(), u"Résumé du catalogue.");
    EXPECT_EQ(page->genre(), u"Série");
    EXPECT_EQ(panel.apiCount(u"get_series_info"_s), 0); // nothing before load()

    page->load();
    ASSERT_TRUE(waitFor([&] { return page->body() == SeriesDetail::Episodes; }));
    // The chips keep the reply's order, 2 before 1, yet season 1 is the one selected: the choice
    // does not simply take the first chip.
    EXPECT_EQ(page->seasonKeys(), (QStringList{u"2"_s, u"1"_s}));
    EXPECT_EQ(page->selectedSeason(), u"1");
    // Numbers come from the reply and not from the row: the list starts at 0 and has no 3, so row
    // 3 is episode 4.
    EXPECT_EQ(rowTitles(*page), (QStringList{u"S1 E0 - Prologue"_s, u"S1 E1 - Pilot"_s, u"S1 E2 - La filature"_s,
                                             u"S1 E4 - Hors série"_s}));
    // Until the reply came, the plot was the catalogue's and the genre a general word; the
    // server's values replace both.
    EXPECT_EQ(page->plot(), u"Deux enquêteurs reprennent du service."); // the server's info
    EXPECT_EQ(page->genre(), u"Policier");

    page->selectSeason(u"2"_s);
    // "Episode 2" gets no "S2 E2" in front because the title already gives its own number.
    EXPECT_EQ(rowTitles(*page), (QStringList{u"S2 E1 - Le retour"_s, u"Episode 2"_s, u"S2 E3 - Le piège"_s}));
    // A season that does not exist lists the first one.
    page->selectSeason(u"7"_s);
    EXPECT_EQ(page->selectedSeason(), u"2");
}

TEST(EpisodeTitles, FormatEpisodeTitle)
{
    struct Case {
        const char *title, *number, *season, *expected;
    };
    // A title that already says "Episode" with its own number, in upper or lower case, stays as it
    // is; with another number it gets the prefix, so "Episode 3" as number 4 becomes "S1 E4 -
    // Episode 3". An empty season or the text "null" leaves out the "S" part. The last case shows
    // that "%1" inside a title is kept as text and not filled in.
    const Case cases[] = {
        {"Episode 3", "3", "1", "Episode 3"},
        {"Pilot", "1", "1", "S1 E1 - Pilot"},
        {"Le retour", "5", "2", "S2 E5 - Le retour"},
        {"EPISODE 12 - fin", "12", "4", "EPISODE 12 - fin"},
        {"Episode 3", "4", "1", "S1 E4 - Episode 3"},
        {"Sans saison", "2", "null", "E2 - Sans saison"},
        {"Sans saison", "2", "", "E2 - Sans saison"},
        {"100 %1 %2", "1", "1", "S1 E1 - 100 %1 %2"},
    };
    for (const Case &c : cases) {
        SeriesEpisode episode;
        episode.title = QString::fromUtf8(c.title);
        episode.episodeNum = QString::fromUtf8(c.number);
        episode.season = QString::fromUtf8(c.season);
        EXPECT_EQ(formatEpisodeTitle(episode, QString()), QString::fromUtf8(c.expected)) << c.title;
    }
}

TEST(EpisodeTitles, MarksFromTheResumePosition)
{
    struct Case {
        std::optional<ResumeEntry> entry;
        bool watched, inProgress;
    };
    // The entries start with seconds, then duration. A position of -1 means finished. Otherwise
    // watched needs more than 95 %: 58 of 60 is 96.7 %, while 57 of 60 is exactly 95 % and still
    // in progress. In progress needs more than 10 seconds, so 11 counts and 10 does not.
    const Case cases[] = {
        {std::nullopt, false, false},
        {ResumeEntry{-1, 0, 0}, true, false},
        {ResumeEntry{58, 60, 0}, true, false},
        {ResumeEntry{57, 60, 0}, false, true}, // exactly 95 %
        {ResumeEntry{11, 3600, 0}, false, true},
        {ResumeEntry{10, 3600, 0}, false, false},
        {ResumeEntry{30, 0, 0}, false, true}, // no duration known: seconds only
    };
    for (const Case &c : cases) {
        // A null pointer stands for an episode without a stored position and gives neither mark.
        const EpisodeMarks marks = episodeMarks(c.entry ? &*c.entry : nullptr);
        // The -99 only labels the case without an entry in a failure message; -1 would be mistaken
        // for the finished one.
        EXPECT_EQ(marks.watched, c.watched) << (c.entry ? c.entry->seconds : -99);
        EXPECT_EQ(marks.inProgress, c.inProgress) << (c.entry ? c.entry->seconds : -99);
    }
}

// The rows follow the resume positions while the page is open: an episode finished in the
// player shows as watched when the user comes back.
TEST_F(SeriesDetailTest, RowsFollowTheResumePositionsLive)
{
    positions().saveResumePosition(u"1001"_s, 600, 2700); // in progress before the page opens
    std::unique_ptr<SeriesDetail> page = loaded(QString::fromLatin1(FakeXtreamServer::OddSeriesId));
    // Row 0 is the prologue, so rows 1 and 2 are the episodes 1001 and 1002 used below.
    ASSERT_EQ(page->episodes()->rowCount(), 4);
    EXPECT_EQ(rowState(*page, 1), SeriesEpisodeModel::InProgress);
    EXPECT_EQ(rowState(*page, 2), SeriesEpisodeModel::Plain);

    // Created after the load, so it counts only the changes made while the page is open.
    QSignalSpy changed(page->episodes(), &QAbstractItemModel::dataChanged);
    positions().markItemFinished(u"1001"_s);
    // 2650 of 2700 seconds is 98.1 %, above the 95 % limit, so saving a position is enough to make
    // the row watched.
    positions().saveResumePosition(u"1002"_s, 2650, 2700);
    EXPECT_EQ(rowState(*page, 1), SeriesEpisodeModel::Watched);
    EXPECT_EQ(rowState(*page, 2), SeriesEpisodeModel::Watched);
    EXPECT_EQ(changed.count(), 2); // only the two rows whose marks changed

    // Selected wins over watched in the row's colours.
    page->longPressEpisode(1);
    EXPECT_EQ(rowState(*page, 1), SeriesEpisodeModel::Selected);
    // The row state holds one value and selection hides the watched state in it; the separate role
    // still reports the mark.
    EXPECT_TRUE(page->episodes()->data(page->episodes()->index(1), SeriesEpisodeModel::WatchedRole).toBool());
}

TEST_F(SeriesDetailTest, TappingAnEpisodePlaysTheWholeSeasonFromIt)
{
    std::unique_ptr<SeriesDetail> page = loaded(QString::fromLatin1(FakeXtreamServer::LongSeriesId));
    ASSERT_EQ(page->seasonKeys().size(), 30);
    page->selectSeason(u"3"_s);
    ASSERT_EQ(page->episodes()->rowCount(), 50);

    // Row 2 is the third episode. The player gets all 50 episodes and the row as start index, so
    // it can go on to the next ones and back to the earlier ones.
    page->tapEpisode(2);
    ASSERT_EQ(nav->players.size(), 1u);
    const auto &[items, start] = nav->players.front();
    ASSERT_EQ(items.size(), 50u);
    EXPECT_EQ(start, 2);
    const ContentItem &third = *items[2];
    EXPECT_EQ(third.id, u"3003");
    EXPECT_EQ(third.name, u"S3 E3 - Épisode 3");
    EXPECT_EQ(third.group, std::optional<QString>(u"Les Détectives"_s));
    // Built from the account and the episode: host, "/series", user, password, then the id with
    // its extension.
    EXPECT_EQ(third.url, panel.host() + u"/series/demo/s3cret/3003.mkv"_s);
    EXPECT_EQ(third.logo, std::optional<QString>(u"http://logo.example/det.png"_s)); // the reply's cover is ""
    EXPECT_EQ(third.extra.text(u"type"), u"series_episode");
    EXPECT_EQ(third.extra.text(u"account_host"), panel.host());
    EXPECT_EQ(third.extra.text(u"account_pass"), panel.pass());
}

// Server values placed in the episode's path are encoded, and an extension that is not plain
// letters and digits becomes "mp4": no reply can add a segment or a query to the address.
TEST_F(SeriesDetailTest, EpisodeIdsAndExtensionsCannotReshapeTheAddress)
{
    std::unique_ptr<SeriesDetail> page = loaded(QString::fromLatin1(FakeXtreamServer::OddSeriesId));
    // Row 3 is the episode whose id is "a/b?c#d%e".
    page->tapEpisode(3);
    ASSERT_EQ(nav->players.size(), 1u);
    const auto &[items, start] = nav->players.front();
    // Each character that would change the address is encoded: "/" as %2F, "?" as %3F, "#" as %23,
    // and "%" as %25, so that "%e" is not read as the start of an escape.
    EXPECT_EQ(items[size_t(start)]->url, panel.host() + u"/series/demo/s3cret/a%2Fb%3Fc%23d%25e.mp4"_s);
    // Only the address is encoded; the item keeps the id exactly as the server sent it.
    EXPECT_EQ(items[size_t(start)]->id, u"a/b?c#d%e");

    struct Case {
        const char *extension;
        const char *written;
    };
    // An accepted extension keeps its case, as "MP4" shows. "é" is a letter but not a plain one,
    // so it falls back to "mp4" like the empty text.
    const Case cases[] = {{"mkv", "mkv"}, {"MP4", "MP4"}, {"", "mp4"}, {"m k", "mp4"}, {"mp4?x=1", "mp4"},
                          {"../x", "mp4"}, {"ts#", "mp4"}, {"é", "mp4"}};
    for (const Case &c : cases)
        EXPECT_TRUE(xtreamEpisodeUrl(account(), u"9"_s, QString::fromUtf8(c.extension))
                        .endsWith(u"/9."_s + QString::fromLatin1(c.written)))
            << c.extension;
}

TEST_F(SeriesDetailTest, MultiSelectChoosesWhatPlays)
{
    std::unique_ptr<SeriesDetail> page = loaded(QString::fromLatin1(FakeXtreamServer::LongSeriesId));
    page->selectSeason(u"1"_s);
    // The long press also selects the row it is made on, which is why the count below is 2: rows 4
    // and 1, with row 7 added and taken away again.
    page->longPressEpisode(4); // turns multi-select on
    EXPECT_TRUE(page->multiSelect());
    page->tapEpisode(1);
    page->tapEpisode(7);
    page->tapEpisode(7); // and off again
    EXPECT_EQ(page->selectedCount(), 2);
    EXPECT_TRUE(nav->players.empty()); // taps select, they do not play

    // The selection survives a change of season and the count covers every season, but only
    // the listed season's selection plays: nothing here.
    page->selectSeason(u"2"_s);
    EXPECT_EQ(page->selectedCount(), 2);
    // Both selected episodes belong to season 1 while season 2 is listed, so there is nothing to
    // hand to a player.
    page->playSelected();
    EXPECT_TRUE(nav->players.empty());

    page->selectSeason(u"1"_s);
    page->playSelected();
    ASSERT_EQ(nav->players.size(), 1u);
    // Row 4 was selected before row 1, but the list follows the season: row 1 is 1002 and row 4 is
    // 1005.
    EXPECT_EQ(idsOf(nav->players.front().first), (QStringList{u"1002"_s, u"1005"_s})); // season order
    // The start index counts within the chosen episodes, not within the season.
    EXPECT_EQ(nav->players.front().second, 0);

    // Off and on again: nothing selected.
    page->toggleMultiSelect();
    page->toggleMultiSelect();
    // Two toggles lead back to the state before them, so playing had left multi-select on; turning
    // it off is what clears the selection.
    EXPECT_TRUE(page->multiSelect());
    EXPECT_EQ(page->selectedCount(), 0);
}

TEST_F(SeriesDetailTest, FailureShowsTheErrorAndRetryLoadsAgain)
{
    // The status is 200, so the failure has to be noticed from the body, which is a web page and
    // not JSON.
    panel.answer(u"get_series_info"_s, FakeXtreamServer::htmlPage(200, "Maintenance"));
    std::unique_ptr<SeriesDetail> page = loaded(u"30000"_s);
    EXPECT_EQ(page->body(), SeriesDetail::Failed);
    EXPECT_EQ(page->errorText(), u"Erreur de chargement des épisodes.");

    // Must come before retry(), or the second request would get the web page again.
    panel.resetAnswers();
    page->retry();
    // The state and the error text change within the call, before a reply can arrive, so the old
    // error is gone while the new load runs.
    EXPECT_EQ(page->body(), SeriesDetail::Loading);
    EXPECT_EQ(page->errorText(), QString());
    ASSERT_TRUE(waitFor([&] { return page->body() == SeriesDetail::Episodes; }));
    EXPECT_EQ(page->episodes()->rowCount(), 3);
    // One request for the first load and one for the retry: the page does not repeat a failed
    // request by itself.
    EXPECT_EQ(panel.apiCount(u"get_series_info"_s), 2);
}

TEST_F(SeriesDetailTest, NoEpisodesIsNoError)
{
    std::unique_ptr<SeriesDetail> page = loaded(u"424242"_s); // the panel answers empty lists
    // An empty but valid reply has a body state of its own, apart from Failed, and sets no error
    // text.
    EXPECT_EQ(page->body(), SeriesDetail::NoEpisodes);
    EXPECT_EQ(page->errorText(), QString());
    EXPECT_TRUE(page->seasonKeys().isEmpty());
}

// A load overtaken by a retry, or ending after the page went, changes nothing.
TEST_F(SeriesDetailTest, LateLoadsAreDropped)
{
    // This late reply has two seasons of two episodes, while the one given to the retry has one
    // season of three, so the checks can tell which was applied.
    panel.answer(u"get_series_info"_s, ScriptedResponse::json(FakeXtreamServer::longSeriesInfo(2, 2)).delayed(600ms));
    std::unique_ptr<SeriesDetail> page = open(xtreamSeries(account(), u"30000"_s));
    page->load();
    // The first request has to be at the server before the answer is replaced; otherwise both
    // loads would get the quick reply.
    ASSERT_TRUE(panel.http().waitForRequests(1));
    panel.answer(u"get_series_info"_s, ScriptedResponse::json(FakeXtreamServer::recorded(
                                           u"iptvnator_minimal_get_series_info_30000.json"_s)));
    page->retry();
    ASSERT_TRUE(waitFor([&] { return page->body() == SeriesDetail::Episodes; }));
    EXPECT_EQ(page->seasonKeys(), QStringList{u"1"_s});
    // Outlasts the 600 ms delay, so the checks after it run once the first reply has come in.
    spinFor(900ms); // the first reply arrives meanwhile
    EXPECT_EQ(page->seasonKeys(), QStringList{u"1"_s});
    EXPECT_EQ(page->episodes()->rowCount(), 3);

    // Closed while its request runs: the reply finds no page.
    panel.answer(u"get_series_info"_s, ScriptedResponse::json(FakeXtreamServer::longSeriesInfo(2, 2)).delayed(300ms));
    std::unique_ptr<SeriesDetail> closing = open(xtreamSeries(account(), u"30000"_s));
    closing->load();
    // The third request of the test, after the first load and the retry. The page is closed only
    // when its request is under way.
    ASSERT_TRUE(panel.http().waitForRequests(3));
    closing.reset();
    spinFor(600ms);
    EXPECT_TRUE(nav->players.empty());
    EXPECT_TRUE(nav->messages.isEmpty());
}

TEST_F(SeriesDetailTest, LocalSeriesPlaysItsOwnFiles)
{
    // Makes one stored episode as an item of its own with a file address. Season and number are
    // kept as texts in its extras, and there are no account fields.
    auto episode = [](const QString &id, int season, int number) {
        ExtraMap extra;
        extra.insert(u"type"_s, u"series_episode"_s);
        extra.insert(u"is_local"_s, true);
        extra.insert(u"season"_s, QString::number(season));
        extra.insert(u"episode"_s, QString::number(number));
        return BoxValue(makeContentItem(id, u"Mon épisode "_s + id, u"📁 SÉRIES LOCALES"_s,
                                        u"file:///media/serie/"_s + id + u".mkv"_s, std::nullopt, std::nullopt,
                                        std::move(extra)));
    };
    ExtraMap extra;
    extra.insert(u"type"_s, u"series"_s);
    extra.insert(u"is_local"_s, true);
    // The episodes travel inside the series item, so load() has all it needs without a server; the
    // request count below confirms that none is made.
    extra.insert(u"local_episodes"_s, BoxValue(BoxValue::List{episode(u"e1"_s, 1, 1), episode(u"e2"_s, 1, 2),
                                                              episode(u"e3"_s, 2, 1)}));
    std::unique_ptr<SeriesDetail> page =
        open(makeContentItem(u"loc_ser_5"_s, u"Ma série"_s, u"📁 SÉRIES LOCALES"_s, u"LOCAL_SERIES"_s, std::nullopt,
                             std::nullopt, extra));
    page->load();
    ASSERT_TRUE(waitFor([&] { return page->body() == SeriesDetail::Episodes; }));
    EXPECT_EQ(page->seasonKeys(), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(panel.http().requestCount(u"/player_api.php"_s), 0);

    page->tapEpisode(0);
    ASSERT_EQ(nav->players.size(), 1u);
    const ContentList &items = nav->players.front().first;
    // The third file belongs to season 2 and is left out: a tap plays the selected season here as
    // well.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->url, u"file:///media/serie/e1.mkv");
    EXPECT_EQ(items[1]->url, u"file:///media/serie/e2.mkv");
    // A local file needs no server, so the playing item must not pick up an account on its way to
    // the player.
    EXPECT_TRUE(items[0]->extra.value(u"account_host").isNull());
}

// The metadata found for a series is remembered for the run: a second opening, and the
// metadata button, apply it without asking the service again.
TEST_F(SeriesDetailTest, MetadataIsLookedUpOncePerSeriesAndRun)
{
    FakeTmdbServer tmdbServer;
    // Registered under the name in the server's reply, not under the item's title "Les
    // Détectives": the lookup uses the name that the loaded series gives.
    tmdbServer.addResults(u"Advanced maximized intranet"_s,
                          "[" + FakeTmdbServer::series(u"Advanced maximized intranet"_s, u"2020-07-02"_s, u"/ami.jpg"_s) + "]");
    std::unique_ptr<TmdbClient> tmdb = fakeMetadataClient(tmdbServer);

    std::unique_ptr<SeriesDetail> first = loaded(u"30000"_s, tmdb.get());
    // A separate wait, because loaded() returns when the episodes are there and the metadata may
    // arrive after them.
    ASSERT_TRUE(waitFor([&] { return first->plot() == u"Une série."; }));
    EXPECT_EQ(first->cover(), u"https://images.test/t/p/w500/ami.jpg");
    EXPECT_EQ(tmdbServer.searchCount(), 1);
    // With the first page gone, the second cannot take the metadata from it; it has to come from
    // the memo in the container.
    first.reset();

    std::unique_ptr<SeriesDetail> again = loaded(u"30000"_s, tmdb.get());
    ASSERT_TRUE(waitFor([&] { return again->plot() == u"Une série."; }));
    again->refreshTmdbInfo();
    ASSERT_TRUE(waitFor([&] { return !nav->messages.isEmpty(); }));
    EXPECT_EQ(nav->messages, QStringList{u"Test Terminé"_s});
    EXPECT_FALSE(again->loading());
    // Still the one search of the first page: neither the second opening nor the refresh reached
    // the service.
    EXPECT_EQ(tmdbServer.searchCount(), 1);
    // The memo's key is the item's id with its profile prefix, not the panel's bare series id.
    EXPECT_TRUE(container->get(seriesTmdbMemoProvider).find(u"profile-1_30000"_s).has_value());
}
