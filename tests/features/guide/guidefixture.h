#pragma once

// The guide screens' tests: a data folder with the settings, a catalogue of channels, a guide
// around a fixed instant (TZ is UTC in the tests) and a navigator that records.

#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/guide/epgcache.h"
#include "catalogue/guide/epgprovider.h"
#include "playback/playertestsupport.h"
#include "support/testclock.h"
#include "support/waitfor.h"

#include <QDateTime>

namespace kelm::test {

// 2026-01-15, a Thursday, at the time given (UTC).
inline qint64 at(int hour, int minute = 0, int dayOffset = 0)
{
    return QDateTime(QDate(2026, 1, 15).addDays(dayOffset), QTime(hour, minute), Qt::UTC).toMSecsSinceEpoch();
}

inline EpgProgramme programme(const QString &key, qint64 start, qint64 end, const QString &title,
                              std::optional<QString> description = std::nullopt)
{
    return EpgProgramme{key, start, end, title, std::move(description), std::nullopt};
}

inline ContentItemPtr channel(const QString &id, const QString &name, std::optional<QString> epgId,
                              std::initializer_list<std::pair<QString, BoxValue>> extra = {})
{
    ExtraMap map;
    for (const auto &[key, value] : extra)
        map.insert(key, value);
    return makeContentItem(id, name, std::optional<QString>(QStringLiteral("TV")),
                           QStringLiteral("http://127.0.0.1:9/live/u/p/%1.ts").arg(id), std::nullopt, std::move(epgId),
                           std::move(map));
}

// At 15:00: "news" keeps an archive and has a past, a live and two coming programmes; "sport"
// keeps none; "film" is a film without a guide; 27 more channels fill a few screens.
struct GuideFixture : PlayerFixture {
    TestClock clock{at(15)};
    ContentList channels;

    void SetUp() override
    {
        PlayerFixture::SetUp();
        channels = {channel(QStringLiteral("p_101"), QStringLiteral("News"), QStringLiteral("news"),
                            {{QStringLiteral("tv_archive"), 1}, {QStringLiteral("tv_archive_duration"), 3},
                             {QStringLiteral("original_id"), QStringLiteral("101")}}),
                    channel(QStringLiteral("p_102"), QStringLiteral("Sport"), QStringLiteral("sport")),
                    channel(QStringLiteral("p_103"), QStringLiteral("Film"), std::nullopt,
                            {{QStringLiteral("type"), QStringLiteral("movie")}})};
        for (int i = 4; i <= 30; ++i)
            channels.push_back(channel(QStringLiteral("p_%1").arg(100 + i), QStringLiteral("Chaîne %1").arg(i),
                                       QStringLiteral("c%1").arg(i)));
        container->get(contentListProvider).publish(ContentListState::data(channels));
    }

    GuideMap guideMap() const
    {
        GuideMap map;
        const QString news = QStringLiteral("news");
        map.insertOrReplace(news, {programme(news, at(13), at(14), QStringLiteral("Midi"), QStringLiteral("Le journal")),
                                   programme(news, at(14), at(15, 30), QStringLiteral("Le direct")),
                                   programme(news, at(15, 30), at(16), QStringLiteral("Météo")),
                                   programme(news, at(16), at(16, 15), QStringLiteral("Flash"))});
        const QString sport = QStringLiteral("sport");
        map.insertOrReplace(sport, {programme(sport, at(12), at(14, 30), QStringLiteral("Avant-match")),
                                    programme(sport, at(14, 30), at(16, 30), QStringLiteral("Match"))});
        for (int i = 4; i <= 30; ++i) {
            const QString key = QStringLiteral("c%1").arg(i);
            ProgrammeList list;
            for (int h = 10; h < 20; ++h)
                list.append(programme(key, at(h), at(h + 1), QStringLiteral("%1 à %2h").arg(key).arg(h)));
            map.insertOrReplace(key, list);
        }
        return map;
    }

    // The account of the settings (the channels name none of their own).
    void useAccount(const QString &host, const QString &user, const QString &pass)
    {
        (void)settings().write(SettingsKeys::xtreamHost, host);
        (void)settings().write(SettingsKeys::xtreamUser, user);
        (void)settings().write(SettingsKeys::xtreamPass, pass);
    }

    // The guide as the app publishes it: read from its cache file.
    void loadGuide(const GuideMap &map)
    {
        ASSERT_TRUE(writeEpgCacheFile(data.filePath(QStringLiteral("epg_cache.json")), map));
        ASSERT_TRUE(runTask(container->get(epgProvider).loadEpgCache()));
    }
    void loadGuide() { loadGuide(guideMap()); }
};

} // namespace kelm::test
