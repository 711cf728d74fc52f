/*
 * Tests how local episodes are folded into one item per series: its id hashed from the name, the
 * order of series and episodes, the details taken over from the episodes, and the fields of the
 * finished item. A small struct describes an episode and one helper turns it into a content item,
 * so a test names only the values it needs. The last test goes through the providers, where hiding
 * an episode or a whole series changes the visible list.
 */
#include "catalogue/local/localgroups.h"
#include "catalogue/views/hiddenchannels.h"
#include "catalogue/views/localseries.h"
#include "catalogue/views/selectedcategory.h"
#include "catalogue/views/visibleitems.h"

#include "viewstestsupport.h"

using namespace kelm;
using namespace kelm::viewstest;

namespace {

// The tests fill this by position, so moving a field changes what their braces mean.
struct Episode {
    QString id;
    std::optional<QString> series;
    BoxValue season, episode;
    std::optional<QString> logo = std::nullopt;
    BoxValue cover = {}, plot = {}, year = {}, rating = {};
};

ContentItemPtr episode(const Episode &e)
{
    ContentItemPtr i = item(e.id, LocalSeriesGroup, u"series_episode"_s, true);
    i->logo = e.logo;
    if (e.series)
        i->extra.insert(u"series_name"_s, *e.series);
    // The first pair is spelled out to give the list its element type; the braced ones follow it.
    // A null value adds no key, so the item looks like an episode without that detail.
    for (const auto &[key, value] : {std::pair{u"season"_s, e.season}, {u"episode"_s, e.episode},
                                      {u"cover"_s, e.cover}, {u"plot"_s, e.plot}, {u"year"_s, e.year},
                                      {u"rating"_s, e.rating}})
        if (!value.isNull())
            i->extra.insert(key, value);
    return i;
}

// Keys in the order the item yields them, not sorted, so that a test can pin that order.
QStringList extraKeys(const ContentItem &i)
{
    QStringList keys;
    for (const auto &[key, value] : i.extra)
        keys << key;
    return keys;
}

// Call it only on a series item: local_episodes must be a list whose records are all ContentItems,
// which the static cast takes for granted.
QStringList episodeIds(const ContentItem &series)
{
    QStringList ids;
    const BoxValue::List *list = series.extra.find(u"local_episodes")->as<BoxValue::List>();
    for (const BoxValue &v : *list)
        ids << std::static_pointer_cast<ContentItem>(*v.as<BoxValue::RecordPtr>())->id;
    return ids;
}

} // namespace

TEST(LocalSeries, HashIsStableAndNeverZero)
{
    // The literal values pin the hash. Series ids are made from it and a series is hidden by its
    // id, so a different hash would break that match.
    EXPECT_EQ(localSeriesHash(u"abc"_s), 756227931u);
    EXPECT_EQ(localSeriesId(u"abc"_s), u"loc_ser_756227931"_s);
    EXPECT_EQ(localSeriesId(QString()), u"loc_ser_1"_s);
    EXPECT_LT(localSeriesHash(u"Une série au nom bien plus long que les autres, 🎬 compris"_s), 1u << 30);
}

TEST(LocalSeries, EpisodesFoldIntoOneItemPerSeriesInOrderOfFirstEpisode)
{
    const ContentList episodes = {
        episode({u"b1"_s, u"Bravo"_s, 1, 1}),
        episode({u"a1"_s, u"Alpha"_s, 1, 1}),
        episode({u"x1"_s, std::nullopt, 1, 1}),
        episode({u"b2"_s, u"Bravo"_s, 1, 2}),
        episode({u"x2"_s, std::nullopt, 1, 2}),
    };
    // Bravo comes first through b1, and the two episodes without a series name share one item,
    // placed third by x1.
    const ContentList series = groupLocalSeries(episodes);
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(series[0]->name, u"Bravo"_s);
    EXPECT_EQ(series[1]->name, u"Alpha"_s);
    EXPECT_EQ(series[2]->name, UnknownSeriesName);
    EXPECT_EQ(episodeIds(*series[0]), (QStringList{u"b1"_s, u"b2"_s}));
    EXPECT_EQ(episodeIds(*series[2]), (QStringList{u"x1"_s, u"x2"_s}));
}

TEST(LocalSeries, EpisodesSortBySeasonThenEpisodeReadAsDecimalNumbers)
{
    // As text "10" would sort before "2". As numbers "01" and 1 are the same season, and tie1 and
    // tie2, equal in both values, keep the order they were given in.
    const ContentItemPtr s = buildLocalSeriesItem(
        u"S"_s, {
                    episode({u"s2"_s, u"S"_s, u"2"_s, u"1"_s}),
                    episode({u"s10"_s, u"S"_s, u"10"_s, u"1"_s}),
                    episode({u"s1e2"_s, u"S"_s, u"01"_s, 2}),
                    episode({u"s1e1"_s, u"S"_s, 1, u"1"_s}),
                    episode({u"bad"_s, u"S"_s, u"one"_s, BoxValue()}), // no number: season 0
                    episode({u"tie1"_s, u"S"_s, 1, 3}),
                    episode({u"tie2"_s, u"S"_s, 1, 3}),
                });
    EXPECT_EQ(episodeIds(*s),
              (QStringList{u"bad"_s, u"s1e1"_s, u"s1e2"_s, u"tie1"_s, u"tie2"_s, u"s2"_s, u"s10"_s}));
}

TEST(LocalSeries, SeriesItemTakesItsDetailsFromTheFirstEpisodesThatHaveThem)
{
    struct Case {
        const char *name;
        std::vector<Episode> episodes;
        std::optional<QString> logo;
        BoxValue plot, year, rating;
    };
    const Case cases[] = {
        {"an empty logo gives way to the episode's cover",
         {{u"1"_s, u"S"_s, 1, 1, u""_s, u"c1"_s, u"p1"_s}, {u"2"_s, u"S"_s, 1, 2, u"L2"_s}},
         u"c1"_s, u"p1"_s, {}, {}},
        {"an earlier logo wins over a later cover",
         {{u"1"_s, u"S"_s, 1, 1, u"L1"_s}, {u"2"_s, u"S"_s, 1, 2, std::nullopt, u"c2"_s, u"p2"_s}},
         u"L1"_s, u"p2"_s, {}, {}},
        {"within one episode the logo goes first",
         {{u"1"_s, u"S"_s, 1, 1, u"L1"_s, u"c1"_s, u"p1"_s, u"2001"_s, u"7.5"_s}},
         u"L1"_s, u"p1"_s, u"2001"_s, u"7.5"_s},
        {"the walk stops once cover and plot are known: later years and ratings are not read",
         {{u"1"_s, u"S"_s, 1, 1, u"L1"_s, {}, {}, u"2001"_s},
          {u"2"_s, u"S"_s, 1, 2, std::nullopt, {}, u"p2"_s},
          {u"3"_s, u"S"_s, 1, 3, std::nullopt, {}, u"p3"_s, u"1999"_s, u"9"_s}},
         u"L1"_s, u"p2"_s, u"2001"_s, {}},
        {"nothing known anywhere", {{u"1"_s, u"S"_s, 1, 1}}, std::nullopt, {}, {}, {}},
    };
    // In the fourth case episode 1 gives L1 and 2001 but no plot, so the walk goes on; episode 2
    // gives p2 and ends it, which leaves the rating null although episode 3 has one.
    for (const Case &c : cases) {
        ContentList episodes;
        for (const Episode &e : c.episodes)
            episodes.push_back(episode(e));
        const ContentItemPtr s = buildLocalSeriesItem(u"S"_s, episodes);
        EXPECT_EQ(s->logo, c.logo) << c.name;
        EXPECT_EQ(s->extra.value(u"plot"), c.plot) << c.name;
        EXPECT_EQ(s->extra.value(u"year"), c.year) << c.name;
        EXPECT_EQ(s->extra.value(u"rating"), c.rating) << c.name;
    }
}

TEST(LocalSeries, SeriesItemShape)
{
    const ContentItemPtr ep = episode({u"e"_s, u"abc"_s, 1, 1});
    const ContentItemPtr s = groupLocalSeries({ep}).at(0);
    EXPECT_EQ(s->id, u"loc_ser_756227931"_s);
    EXPECT_EQ(s->name, u"abc"_s);
    EXPECT_EQ(s->group, LocalSeriesGroup);
    EXPECT_EQ(s->url, u"LOCAL_SERIES"_s);
    EXPECT_EQ(s->epgId, std::nullopt);
    EXPECT_FALSE(s->flag);
    EXPECT_EQ(s->schemaVersion, 2);
    // The episode has no plot, year or rating, yet the series item still carries the three keys.
    EXPECT_EQ(extraKeys(*s), (QStringList{u"type"_s, u"is_local"_s, u"plot"_s, u"year"_s, u"rating"_s,
                                          u"local_episodes"_s, u"series_name"_s}));
    EXPECT_EQ(s->extra.text(u"type"), u"series"_s);
    EXPECT_TRUE(s->extra.isTrue(u"is_local"));
    EXPECT_EQ(s->extra.text(u"series_name"), u"abc"_s);
    const BoxValue::List *list = s->extra.find(u"local_episodes")->as<BoxValue::List>();
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front().as<BoxValue::RecordPtr>()->get(), ep.get()) << "episodes are shared, not copied";
}

TEST(LocalSeries, TheLocalSeriesCategoryShowsSeriesAndHidingOneTakesItAway)
{
    StateContainer c;
    publishItems(c, {
                        item(u"film"_s, LocalFilmsGroup, u"movie"_s, true),
                        episode({u"a1"_s, u"Alpha"_s, 1, 1}),
                        episode({u"b1"_s, u"Bravo"_s, 1, 1}),
                        episode({u"a2"_s, u"Alpha"_s, 1, 2}),
                    });
    c.get(selectedCategoryProvider).select(LocalSeriesGroup);
    ComputedHolder<ContentList> &visible = c.get(visibleItemsProvider);
    EXPECT_EQ(idsOf(visible.value()), (QStringList{localSeriesId(u"Alpha"_s), localSeriesId(u"Bravo"_s)}));

    // Hidden episodes are left out before the folding, so Alpha now starts at a2, after b1. Its id
    // stays the same because it comes from the name.
    c.get(hiddenChannelsProvider).hideItem(u"a1"_s); // one episode: Bravo's now comes first
    EXPECT_EQ(idsOf(visible.value()), (QStringList{localSeriesId(u"Bravo"_s), localSeriesId(u"Alpha"_s)}));
    EXPECT_EQ(episodeIds(*visible.value().back()), QStringList{u"a2"_s});

    // This id exists only once the episodes are folded, so hidden ids must be applied to the
    // series items as well.
    c.get(hiddenChannelsProvider).hideItem(localSeriesId(u"Bravo"_s)); // the series tile itself
    EXPECT_EQ(idsOf(visible.value()), QStringList{localSeriesId(u"Alpha"_s)});
}
