#include "catalogue/guide/currentprogramme.h"
#include "catalogue/guide/epgcache.h"
#include "catalogue/guide/epgprovider.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/settings/settingskeys.h"

#include "guidetestutil.h"
#include "support/tempdatafolder.h"
#include "support/testclock.h"
#include "support/waitfor.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::guidetest;
using namespace kelm::test;

TEST(EpgProvider, ReadsTheCacheOfTheDataFolderAndRefreshesToANewHolder)
{
    TempDataFolder data;
    ASSERT_TRUE(data.isValid());
    BoxStore store;
    store.initialise(data.dataFolder());
    Result<Box *> settingsBox = store.open(BoxNames::settings);
    ASSERT_TRUE(settingsBox);
    // A cache saved a minute ago: shown without any download.
    GuideMap cached;
    cached.insertOrReplace(QStringLiteral("c"), {prog(QStringLiteral("c"), 1, 2, QStringLiteral("cached"))});
    ASSERT_TRUE(writeEpgCacheFile(data.filePath(QStringLiteral("epg_cache.json")), cached));
    (void)Settings(&store).write(SettingsKeys::lastEpgUpdate, QDateTime::currentMSecsSinceEpoch() - 60'000);

    StateContainer container;
    container.setBoxStore(&store);
    EpgNotifier &notifier = container.get(epgProvider);
    EXPECT_EQ(notifier.state().kind, GuideState::Kind::Loading);
    EXPECT_EQ(notifier.cachePath(), data.filePath(QStringLiteral("epg_cache.json")));

    int notified = 0;
    container.watch(epgProvider, &notifier, [&] { ++notified; });
    runTask(notifier.updateEpg({QStringLiteral("http://127.0.0.1:1/never-asked")}));
    EXPECT_FALSE(notifier.isBusy());
    ASSERT_TRUE(notifier.state().hasGuide());
    EXPECT_EQ(notifier.guide()->map(), cached);
    EXPECT_GE(notified, 1);

    // Cache clearing refreshes the provider: the next reader gets a new notifier, loading.
    container.refresh(epgProvider);
    EXPECT_EQ(container.get(epgProvider).state().kind, GuideState::Kind::Loading);
}

TEST(CurrentProgramme, FollowsTheGuideAndTheClock)
{
    TempDataFolder data;
    ASSERT_TRUE(data.isValid());
    TestClock clock(10'000);
    StateContainer container;
    const ContentItem news(QStringLiteral("1"), QStringLiteral("News HD"), std::nullopt, QStringLiteral("http://x"));

    CurrentProgramme member(container, news, clock);
    EXPECT_EQ(member.value(), std::nullopt); // loading
    EXPECT_EQ(member.nextRecomputeAtMs(), std::nullopt);

    // A guide is published: the member recomputes. The next programme starts 60 ms from now,
    // after a short gap.
    GuideMap map;
    const QString key = QStringLiteral("news");
    map.insertOrReplace(key, {prog(key, 9'000, 10'040, QStringLiteral("Le journal")),
                              prog(key, 10'060, 20'000, QStringLiteral("La météo")),
                              prog(key, 20'000, 30'000, QStringLiteral("Le film"))});
    ASSERT_TRUE(writeEpgCacheFile(data.filePath(QStringLiteral("epg_cache.json")), map));
    runTask(container.get(epgProvider).loadEpgCache());
    ASSERT_TRUE(member.value());
    EXPECT_EQ(member.value()->title, QStringLiteral("Le journal"));
    ASSERT_TRUE(member.next());
    EXPECT_EQ(member.next()->title, QStringLiteral("La météo")) << "what comes next";
    // One timer, to just after the end of what is on air: no polling.
    EXPECT_EQ(member.nextRecomputeAtMs(), 10'041);

    // The programme ends: the member moves on by itself, through the gap to the next one.
    QStringList seen;
    QObject::connect(&member, &CurrentProgramme::changed, [&] {
        seen << (member.value() ? member.value()->title : QStringLiteral("-"));
    });
    clock.setNowMs(10'045);
    ASSERT_TRUE(waitFor([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(member.value(), std::nullopt);
    EXPECT_EQ(member.nextRecomputeAtMs(), 10'061);
    clock.setNowMs(10'061);
    ASSERT_TRUE(waitFor([&] { return member.value().has_value(); }));
    EXPECT_EQ(member.value()->title, QStringLiteral("La météo"));
    EXPECT_EQ(member.next()->title, QStringLiteral("Le film"));
    EXPECT_EQ(member.nextRecomputeAtMs(), 20'001);
    EXPECT_EQ(seen, QStringList({QStringLiteral("-"), QStringLiteral("La météo")}));

    // Until the next change nothing happens: no polling.
    spinFor(std::chrono::milliseconds(100));
    EXPECT_EQ(seen.size(), 2);

    // A refreshed provider is loading again: nothing on air, no timer.
    container.refresh(epgProvider);
    EXPECT_EQ(member.value(), std::nullopt);
    EXPECT_EQ(member.nextRecomputeAtMs(), std::nullopt);
}
