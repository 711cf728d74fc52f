// The guide as the player's channel picker in the whole application, by keys alone: the menu
// key opens the guide over the player, Down and Enter preview the next channel's programme on
// air, Enter again hands that channel back, and the player plays it.

#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/guide/epgcache.h"
#include "catalogue/guide/epgprovider.h"
#include "core/boxnames.h"
#include "core/navigation/navigator.h"
#include "core/profiles/profilesnotifier.h"
#include "features/guide/guidecontroller.h"
#include "features/player/playercontroller.h"

#include "approot.h"

#include <QDateTime>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;

namespace {

struct GuidePicker : AppRoot {
    QQuickItem *top() { return item("rootStack")->property("currentItem").value<QQuickItem *>(); }
    int depth() { return item("rootStack")->property("depth").toInt(); }
};

} // namespace

TEST_F(GuidePicker, TheMenuKeyOpensTheGuideAndTheChannelPickedThereIsPlayed)
{
    prepare([&](BoxStore &store) { ASSERT_TRUE(store.open(BoxNames::profiles).ok()); });
    const QString playlist = writePlaylist(2);
    start();
    ASSERT_TRUE(runTask(startup->container().get(profilesProvider).addProfile("Salon", {}, {}, {}, playlist, {})).ok());
    ASSERT_TRUE(accountScreenShown());
    key(Qt::Key_Return);
    ASSERT_TRUE(homeShown());

    // Three channels with a programme on air each, in a guide read from its cache.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    ContentList channels;
    GuideMap map;
    for (int i = 0; i < 3; ++i) {
        const QString key = QStringLiteral("ch%1").arg(i);
        channels.push_back(makeContentItem(QStringLiteral("c%1").arg(i), QStringLiteral("Chaîne %1").arg(i),
                                           QStringLiteral("TV"), QStringLiteral("http://s.test/c%1.ts").arg(i),
                                           std::nullopt, key));
        map.insertOrReplace(key, {EpgProgramme{key, now - 1'800'000, now + 1'800'000, QStringLiteral("Direct %1").arg(i),
                                               std::nullopt, std::nullopt}});
    }
    startup->container().get(contentListProvider).publish(ContentListState::data(channels));
    EpgNotifier &epg = startup->container().get(epgProvider);
    ASSERT_TRUE(writeEpgCacheFile(epg.cachePath(), map));
    ASSERT_TRUE(runTask(epg.loadEpgCache()));

    navigator().push(Routes::player(channels, 0));
    ASSERT_TRUE(waitFor([&] { return top() && top()->objectName() == QStringLiteral("playerScreen"); }, 10s));
    auto *player = top()->property("controller").value<PlayerController *>();
    ASSERT_TRUE(player);
    ASSERT_TRUE(waitFor([&] { return !item("rootStack")->property("busy").toBool(); }));

    // The catalogue changes under the player (a refresh, or a view computed late on a busy
    // machine): the home screen beneath reacts, and the player keeps the keys.
    QSignalSpy bodyChanges(object("homeController"), SIGNAL(bodyChanged()));
    startup->container().get(contentListProvider).publish(ContentListState::data(channels));
    ASSERT_TRUE(waitFor([&] { return bodyChanges.count() > 0; }));
    QCoreApplication::sendPostedEvents(); // the home's delayed reaction runs now
    ASSERT_TRUE(top()->hasActiveFocus()) << "the keys went to " << focused().toStdString();

    key(Qt::Key_Menu);
    ASSERT_TRUE(waitFor([&] { return top() && top()->objectName() == QStringLiteral("guideScreen"); }, 10s));
    auto *guide = top()->property("controller").value<GuideController *>();
    ASSERT_TRUE(guide);
    ASSERT_TRUE(waitFor([&] { return guide->focusRow() == 0 && item("guideRows")->hasActiveFocus(); }))
        << "the guide opens on the channel playing";
    EXPECT_EQ(guide->previewName(), QStringLiteral("Chaîne 0"));
    ASSERT_TRUE(waitFor([&] { return !item("rootStack")->property("busy").toBool(); }));
    grabTo(QStringLiteral("guide-picker-open"));

    key(Qt::Key_Down);
    EXPECT_EQ(guide->focusRow(), 1);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return guide->previewName() == QStringLiteral("Chaîne 1"); }));
    grabTo(QStringLiteral("guide-picker-preview"));
    key(Qt::Key_Return);

    ASSERT_TRUE(waitFor([&] { return top() && top()->objectName() == QStringLiteral("playerScreen"); }, 10s));
    EXPECT_EQ(depth(), 2) << "the guide is gone, the player stays";
    ASSERT_TRUE(waitFor([&] { return player->session().item() && player->session().item()->id == QStringLiteral("c1"); }));
    EXPECT_EQ(player->session().index(), 1) << "a channel of the list plays by its index";
}
