// The controllers of the film details dialog and the series page: where the main button leads
// (the player or the series page, each in place of the dialog), the seam of a download action,
// and what they do with a route that names nothing.

#include "core/input/appaction.h"
#include "features/details/filmdetailscontroller.h"
#include "features/details/seriesdetailcontroller.h"

#include "catalogue/views/viewstestsupport.h"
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

} // namespace
