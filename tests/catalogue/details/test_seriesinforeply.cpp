#include "catalogue/details/seriesinforeply.h"

#include "support/fakextreamserver.h"
#include "support/qtprinters.h"

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace Qt::StringLiterals;

namespace {

const SeriesInfo fallback{u"Nom du catalogue"_s, u"http://logo.example/s.png"_s, {}, {}};

SeriesInfoReply readOk(const QByteArray &body, const QByteArray &contentType = "application/json")
{
    Result<SeriesInfoReply> reply = readSeriesInfoReply(body, contentType, fallback);
    EXPECT_TRUE(reply.ok()) << reply.errorMessage().toStdString() << " for " << body.left(80).constData();
    return reply.ok() ? reply.value() : SeriesInfoReply();
}

QStringList keysOf(const SeriesSeasons &seasons)
{
    QStringList keys;
    for (const SeriesSeason &s : seasons)
        keys << s.key;
    return keys;
}

QStringList idsOf(const SeriesSeason &season)
{
    QStringList ids;
    for (const SeriesEpisode &e : season.episodes)
        ids << e.id;
    return ids;
}

} // namespace

// A panel's odd reply: season 2 listed first, numbers as text and as numbers, seasons given as
// 2, "2", "0", null, " " or not at all, a repeated episode, and season descriptions whose "info"
// and "cast" look like episodes.
TEST(SeriesInfoReply, OddPanelReplyGivesSeasonsInReplyOrderAndEpisodesInNumberOrder)
{
    const SeriesInfoReply reply = readOk(FakeXtreamServer::recorded(u"odd_get_series_info.json"_s));

    EXPECT_EQ(keysOf(reply.seasons), (QStringList{u"2"_s, u"1"_s})); // the chips' order
    EXPECT_EQ(reply.selectedSeason, u"1");
    ASSERT_EQ(reply.seasons.size(), 2u);
    // 3, 1, 2 sorted; the second "2001" of the season dropped.
    EXPECT_EQ(idsOf(reply.seasons[0]), (QStringList{u"2001"_s, u"2002"_s, u"2003"_s}));
    EXPECT_EQ(reply.seasons[0].episodes[0].title, u"Le retour");
    // The episode without a number sorts first as 0; "0", null, " " and no season mean season 1.
    EXPECT_EQ(idsOf(reply.seasons[1]), (QStringList{u"1000"_s, u"1001"_s, u"1002"_s, u"a/b?c#d%e"_s}));

    const SeriesEpisode &prologue = reply.seasons[1].episodes[0];
    EXPECT_EQ(prologue.episodeNum, u"0");
    EXPECT_EQ(prologue.season, u"1");
    const SeriesEpisode &named = reply.seasons[1].episodes[2];
    EXPECT_EQ(named.title, u"La filature"); // "name" when there is no "title"
    EXPECT_EQ(named.containerExtension, u"avi");
    EXPECT_EQ(reply.seasons[0].episodes[1].id, u"2002"); // a number id in its text form
    EXPECT_EQ(reply.seasons[0].episodes[1].episodeNum, u"2");

    ASSERT_TRUE(reply.info);
    EXPECT_EQ(reply.info->name, u"Les Détectives");
    EXPECT_EQ(reply.info->cover, u"http://img.example/detectives.jpg");
    EXPECT_EQ(reply.info->plot, u"Deux enquêteurs reprennent du service."); // plot null: the description
    EXPECT_EQ(reply.info->genre, u"Policier");
}

TEST(SeriesInfoReply, TheUsualPanelReplyAndItsInfoFallbacks)
{
    const SeriesInfoReply recorded =
        readOk(FakeXtreamServer::recorded(u"iptvnator_minimal_get_series_info_30000.json"_s));
    ASSERT_EQ(keysOf(recorded.seasons), QStringList{u"1"_s});
    EXPECT_EQ(idsOf(recorded.seasons[0]), (QStringList{u"80000"_s, u"80001"_s, u"80002"_s}));
    EXPECT_EQ(recorded.seasons[0].episodes[0].containerExtension, u"mkv");

    // An info without name or cover takes the item's; without plot or description "...".
    const SeriesInfoReply bare =
        readOk(R"({"info":{"genre":null},"episodes":{"1":[{"id":"5","container_extension":"mp4","season":1}]}})");
    ASSERT_TRUE(bare.info);
    EXPECT_EQ(*bare.info, (SeriesInfo{fallback.name, fallback.cover, u"..."_s, QString()}));

    // A season key that is no number counts as 999: season 3 comes first.
    const SeriesInfoReply specials = readOk(R"({"episodes":{"x":[{"id":"1","season":"Spéciaux","container_extension":"mkv"}],
                                               "y":[{"id":"2","season":"3","container_extension":"mkv"}]}})");
    EXPECT_EQ(keysOf(specials.seasons), (QStringList{u"Spéciaux"_s, u"3"_s}));
    EXPECT_EQ(specials.selectedSeason, u"3");
}

// What ends the load with an error (the page shows it with a retry) and what ends it quietly
// with no episodes.
TEST(SeriesInfoReply, FailuresAndEmptyAnswers)
{
    struct Case {
        const char *body;
        bool error;
    };
    const Case cases[] = {
        {"<!DOCTYPE html><html><body><h1>502 Bad Gateway</h1></body></html>", true},
        {"", true},
        {"   ", true},
        {R"({"episodes":{"1":[{"id":"1","season":1,"container_ext)", true}, // cut
        {"[]", true},
        {R"("texte")", true},
        {"42", true},
        {"null", false},
        {"{}", false},
        {R"({"info":{"name":"Sans épisodes"}})", false},
        {R"({"episodes":null,"seasons":null,"info":{"name":"x"}})", false},
        {R"({"seasons":[{"id":1,"name":"Saison 1"}],"episodes":[]})", false},
    };
    for (const Case &c : cases) {
        Result<SeriesInfoReply> reply = readSeriesInfoReply(c.body, "application/json", fallback);
        EXPECT_EQ(!reply.ok(), c.error) << c.body;
        if (reply.ok()) {
            EXPECT_TRUE(reply->seasons.empty()) << c.body;
            EXPECT_EQ(reply->selectedSeason, QString()) << c.body;
        }
    }
    // Without episodes the info is not taken either.
    EXPECT_FALSE(readOk(R"({"info":{"name":"Sans épisodes"}})").info);
}

TEST(SeriesInfoReply, TextIsReadInTheDeclaredCharsetElseUtf8ForJsonElseLatin1)
{
    const QByteArray latin1 = QStringLiteral(R"({"episodes":[{"id":"1","title":"Été","container_extension":"mkv"}]})")
                                  .toLatin1();
    const QByteArray utf8 = QStringLiteral(R"({"episodes":[{"id":"1","title":"Été","container_extension":"mkv"}]})")
                                .toUtf8();
    struct Case {
        QByteArray body;
        QByteArray contentType;
    };
    const Case cases[] = {
        {latin1, "application/json; charset=ISO-8859-1"},
        {latin1, "text/html"},
        {utf8, "application/json"},
        {utf8, "text/plain; charset=\"utf-8\""},
    };
    for (const Case &c : cases) {
        const SeriesInfoReply reply = readOk(c.body, c.contentType);
        ASSERT_EQ(reply.seasons.size(), 1u) << c.contentType.constData();
        EXPECT_EQ(reply.seasons[0].episodes[0].title, u"Été") << c.contentType.constData();
    }
}

// The reply comes from the network: nesting far deeper than any call stack is walked, not
// recursed into, and a season of many episodes is filed in linear time.
TEST(SeriesInfoReply, HostileShapesAreWalkedWithoutRecursion)
{
    const int depth = 200'000;
    const QByteArray deep = R"({"episodes":)" + QByteArray(depth, '[') + R"({"id":"1","season":"1","container_extension":"mkv"})"
                            + QByteArray(depth, ']') + "}";
    Result<SeriesInfoReply> nested = readSeriesInfoReply(deep, "application/json", fallback);
    ASSERT_TRUE(nested.ok()) << nested.errorMessage().toStdString();
    ASSERT_EQ(nested->seasons.size(), 1u);
    EXPECT_EQ(idsOf(nested->seasons[0]), QStringList{u"1"_s});

    QByteArray many = R"({"episodes":[)";
    for (int i = 0; i < 50'000; ++i)
        many += (i ? "," : "") + QByteArray(R"({"id":")") + QByteArray::number(i % 25'000) + R"(","season":1,"container_extension":"mkv"})";
    many += "]}";
    const SeriesInfoReply big = readOk(many);
    ASSERT_EQ(big.seasons.size(), 1u);
    EXPECT_EQ(big.seasons[0].episodes.size(), 25'000u); // every id once
}
