// The controllers of the film details dialog and the series page: where the main button leads
// (the player or the series page, each in place of the dialog), the download actions (one
// episode, a selection, each queued once), and what they do with a route that names nothing.

#include "core/input/appaction.h"
#include "features/details/filmdetailscontroller.h"
#include "features/details/seriesdetailcontroller.h"

#include "catalogue/views/viewstestsupport.h"
#include "features/details/episodedownloadsupport.h"
#include "support/fakenavigator.h"
#include "support/fakextreamserver.h"
#include "support/waitfor.h"

#include <QSignalSpy>

using namespace kelm;
using namespace kelm::viewstest;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

ContentItemPtr withPlot(ContentItemPtr item)
{
    item->extra.insert(u"plot"_s, u"Une intrigue."_s); // no automatic search
    return item;
}

struct DetailsControllersTest : ViewsStoreTest {
    InstalledNavigator nav;
};

TEST_F(DetailsControllersTest, AFilmPlaysItsListFromItsPlaceInsteadOfTheDialog)
{
    FilmDetailsController controller(container.get(), nullptr);
    const ContentList list = {withPlot(item(u"a"_s, u"F"_s, u"movie"_s)), withPlot(item(u"b"_s, u"F"_s, u"vod"_s)),
                              withPlot(item(u"c"_s, u"F"_s, u"movie"_s))};
    controller.open(QVariant::fromValue(list), 1);
    ASSERT_TRUE(controller.details());
    EXPECT_EQ(controller.details()->name(), "b name");
    EXPECT_EQ(controller.details()->description(), "Une intrigue.");

    QSignalSpy downloads(&controller, &FilmDetailsController::downloadRequested);
    controller.requestDownload();
    ASSERT_EQ(downloads.size(), 1);
    EXPECT_EQ(downloads[0][0].value<ContentItemPtr>()->id, "b");
    // The film joined the download queue, which said so.
    ASSERT_EQ(nav->messages.size(), 1);
    EXPECT_EQ(nav->messages[0], u"Ajouté aux téléchargements : b name"_s);

    controller.activate();
    ASSERT_EQ(nav->replaced.size(), 1u);
    EXPECT_EQ(nav->replaced[0].id, RouteId::Player);
    const auto &player = std::get<PlayerArguments>(nav->replaced[0].arguments);
    EXPECT_EQ(idsOf(player.items), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(player.index, 1);
    EXPECT_TRUE(nav->pushed.empty()) << "the player takes the dialog's place";
}

TEST_F(DetailsControllersTest, ASeriesOpensItsPageInsteadOfTheDialogAndHasNoDownload)
{
    FilmDetailsController controller(container.get(), nullptr);
    const ContentItemPtr series = withPlot(item(u"s"_s, u"S"_s, u"series"_s));
    controller.open(QVariant::fromValue(ContentList{series}), 0);
    ASSERT_TRUE(controller.details());
    QSignalSpy downloads(&controller, &FilmDetailsController::downloadRequested);
    controller.requestDownload();
    EXPECT_TRUE(downloads.isEmpty());

    controller.activate();
    ASSERT_EQ(nav->replaced.size(), 1u);
    EXPECT_EQ(nav->replaced[0].id, RouteId::SeriesDetail);
    EXPECT_EQ(std::get<SeriesArguments>(nav->replaced[0].arguments).series, series);
}

TEST_F(DetailsControllersTest, ARouteThatNamesNothingShowsNothingAndBackCloses)
{
    FilmDetailsController film(container.get(), nullptr);
    film.open(QVariant::fromValue(ContentList{item(u"a"_s, u"F"_s, u"movie"_s)}), 3);
    film.open(QVariant(), 0);
    EXPECT_FALSE(film.details());
    film.activate(); // nothing to activate
    EXPECT_TRUE(nav->replaced.empty());

    SeriesDetailController page(container.get(), nullptr);
    page.open(QVariant());
    EXPECT_FALSE(page.detail());
    page.requestDownload(0);

    EXPECT_TRUE(film.handleAction(int(AppAction::back)));
    EXPECT_TRUE(page.handleAction(int(AppAction::back)));
    EXPECT_EQ(nav->routes, (QStringList{u"pop"_s, u"pop"_s}));
}

// A download of an episode gets the item the player would get: its own address on the
// series' own server.
TEST_F(DetailsControllersTest, AnEpisodeDownloadGetsThePlayableItem)
{
    FakeXtreamServer panel;
    ExtraMap extra;
    extra.insert(u"type"_s, u"series"_s);
    extra.insert(u"account_host"_s, panel.host());
    extra.insert(u"account_user"_s, panel.user());
    extra.insert(u"account_pass"_s, panel.pass());
    const ContentItemPtr series = makeContentItem(u"p1_"_s + QString::fromLatin1(FakeXtreamServer::LongSeriesId),
                                                  u"Longue"_s, u"S"_s, QString(), std::nullopt, std::nullopt, extra);
    SeriesDetailController page(container.get(), nullptr);
    page.open(QVariant::fromValue(series));
    ASSERT_TRUE(page.detail());
    ASSERT_TRUE(waitFor([&] { return page.detail()->body() == SeriesDetail::Episodes; }, 15s));

    QSignalSpy downloads(&page, &SeriesDetailController::downloadRequested);
    page.requestDownload(2);
    ASSERT_EQ(downloads.size(), 1);
    const ContentItemPtr episode = downloads[0][0].value<ContentItemPtr>();
    EXPECT_EQ(episode->id, "1003");
    EXPECT_TRUE(episode->url.startsWith(panel.host() + u"/series/"_s)) << episode->url.toStdString();
    page.requestDownload(500);
    EXPECT_EQ(downloads.size(), 1);
}

struct EpisodeDownloadsTest : DetailsControllersTest {
    FakeXtreamServer panel;
    LoopbackHttpServer media;
    std::unique_ptr<SeriesDetailController> controller;

    void SetUp() override
    {
        DetailsControllersTest::SetUp();
        occupyDownloadRunner(*container, media);
        nav->messages.clear();
        controller = std::make_unique<SeriesDetailController>(container.get(), nullptr);
        controller->open(QVariant::fromValue(panelSeries(panel, 2, 4)));
        ASSERT_TRUE(controller->detail());
        ASSERT_TRUE(waitFor([&] { return controller->detail()->body() == SeriesDetail::Episodes; }, 15s));
    }
    void TearDown() override
    {
        controller.reset();
        DetailsControllersTest::TearDown();
    }
    SeriesDetailController &page() { return *controller; }
    const DownloadJobList &jobs() { return container->get(downloadsProvider).value(); }
    QStringList queuedEpisodes() { return test::queuedEpisodes(*container); }
};

// A row's download button queues the episode the player would get (its address on the
// series' own server, its page title as the name); a second press queues nothing more.
TEST_F(EpisodeDownloadsTest, ARowQueuesItsEpisodeOnceAndSaysSo)
{
    page().requestDownload(2);
    ASSERT_EQ(queuedEpisodes(), QStringList{u"1003|S1 E3 - Épisode 3"_s});
    const DownloadJob &job = jobs().back();
    EXPECT_EQ(job.url, panel.host() + u"/series/demo/s3cret/1003.mkv"_s);
    EXPECT_EQ(job.status, DownloadStatus::queued);
    ASSERT_EQ(nav->messages.size(), 1);
    EXPECT_EQ(nav->messages[0], u"Ajouté aux téléchargements : S1 E3 - Épisode 3"_s);

    page().requestDownload(2);
    EXPECT_EQ(queuedEpisodes().size(), 1) << "the queue holds it already";
    ASSERT_EQ(nav->messages.size(), 2);
    EXPECT_EQ(nav->messages[1], u"Déjà dans les téléchargements : S1 E3 - Épisode 3"_s);
    EXPECT_EQ(nav->kinds.back(), MessageKind::Info);

    page().requestDownload(-1);
    page().requestDownload(4); // the season has four rows
    EXPECT_EQ(queuedEpisodes().size(), 1);
    EXPECT_EQ(nav->messages.size(), 2);
}

// The selection's download takes every selected episode of every season (what the button
// counts), in season order, each once; those queued already are not queued again.
TEST_F(EpisodeDownloadsTest, TheSelectionQueuesEachSelectedEpisodeOfEverySeasonOnce)
{
    page().requestDownload(1); // 1002 is queued before the selection
    SeriesDetail &detail = *page().detail();
    detail.longPressEpisode(3); // multi-select on, 1004 selected
    detail.tapEpisode(1);       // 1002
    detail.selectSeason(u"2"_s);
    detail.tapEpisode(0); // 2001
    ASSERT_EQ(detail.selectedCount(), 3);
    nav->messages.clear();

    page().requestSelectionDownload();
    EXPECT_EQ(queuedEpisodes(), (QStringList{u"1002|S1 E2 - Épisode 2"_s, u"1004|S1 E4 - Épisode 4"_s,
                                             u"2001|S2 E1 - Épisode 1"_s}));
    for (const DownloadJob &job : jobs())
        if (job.cid != u"busy")
            EXPECT_EQ(job.url, panel.host() + u"/series/demo/s3cret/"_s + job.cid + u".mkv"_s);
    ASSERT_EQ(nav->messages.size(), 1);
    EXPECT_EQ(nav->messages[0], u"2 ajouté(s) aux téléchargements"_s);
    EXPECT_EQ(nav->kinds.back(), MessageKind::Success);
    EXPECT_TRUE(detail.multiSelect()) << "the selection stays for a play";
    EXPECT_EQ(detail.selectedCount(), 3);

    page().requestSelectionDownload();
    EXPECT_EQ(queuedEpisodes().size(), 3);
    ASSERT_EQ(nav->messages.size(), 2);
    EXPECT_EQ(nav->messages[1], u"Déjà dans les téléchargements"_s);

    // Nothing selected: nothing queued, nothing said.
    detail.toggleMultiSelect();
    page().requestSelectionDownload();
    EXPECT_EQ(queuedEpisodes().size(), 3);
    EXPECT_EQ(nav->messages.size(), 2);
}

// Once an episode's download has ended (stopped here), asking again queues a new one.
TEST_F(EpisodeDownloadsTest, AnEpisodeWhoseDownloadEndedCanBeQueuedAgain)
{
    page().requestDownload(0);
    ASSERT_EQ(queuedEpisodes().size(), 1);
    DownloadsNotifier &queue = container->get(downloadsProvider);
    const QString first = jobs().back().id;
    ASSERT_TRUE(queue.stopDownload(first).ok());
    ASSERT_EQ(queue.findJob(first)->status, DownloadStatus::cancelled);
    page().requestDownload(0);
    EXPECT_EQ(queuedEpisodes(), (QStringList{u"1001|S1 E1 - Épisode 1"_s, u"1001|S1 E1 - Épisode 1"_s}));
    EXPECT_NE(jobs().back().id, first);
}

} // namespace
