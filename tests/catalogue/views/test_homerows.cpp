/*
 * Tests the rows drawn from the catalogue for one language: which group names count for a language
 * code, which films or series come last in the list, and which started items can be resumed. The
 * first tests call the functions directly on an index built from made-up items. The last one goes
 * through the providers, where published items, stored resume entries and the language code feed
 * the rows, then reopens the store to see what was kept.
 */
#include "catalogue/views/contentlanguage.h"
#include "catalogue/views/homerows.h"
#include "core/resume/resumenotifier.h"

#include "support/waitfor.h"
#include "viewstestsupport.h"

using namespace kelm;
using namespace kelm::viewstest;
using namespace kelm::test;

TEST(ContentLanguage, MarkersOfEachCode)
{
    struct Case {
        QString name, code;
        bool matches;
    };
    // A marker's place in the name can decide: "UK Sports" matches EN and "Sports UK" does not.
    // For FR an excluded word wins over any marker, and ALL accepts even an empty name.
    const Case cases[] = {
        {u"FR | Films"_s, u"FR"_s, true},
        {u"VOSTFR Séries"_s, u"FR"_s, true},
        {u"🇫🇷 Sport"_s, u"FR"_s, true},
        {u"Cinéma VF"_s, u"FR"_s, true},
        {u"France"_s, u"FR"_s, true},       // upper-cased first
        {u"vf action"_s, u"fr"_s, true},    // the code too
        {u"Films |FR| HD"_s, u"FR"_s, true},
        {u"Canal :FR: Info"_s, u"FR"_s, true},
        {u"Le cinéma français"_s, u"FR"_s, true},
        {u"FR AFRICA"_s, u"FR"_s, false},   // a marker, but an excluded word
        {u"FRANCE PORTUGAL"_s, u"FR"_s, false},
        {u"FRENCH-AFRIQUE"_s, u"FR"_s, false},
        {u"AFRO FR"_s, u"FR"_s, false},     // " FR " needs the blank after it
        {u""_s, u"FR"_s, false},            // a film without a group
        {u"UK Sports"_s, u"EN"_s, true},
        {u"Sports UK"_s, u"EN"_s, false},
        {u"Sports UK | English"_s, u"EN"_s, true},
        {u"🇧🇷 Novelas"_s, u"PT"_s, true},
        {u"Cine ES"_s, u"ES"_s, false},     // " ES " needs a blank on both sides
        {u"Cine ES HD"_s, u"ES"_s, true},
        {u"Arabic"_s, u"AR"_s, true},
        {u"German Kino"_s, u"DE"_s, true},
        {u"Italian"_s, u"IT"_s, true},
        {u"Türk"_s, u"TR"_s, false},         // "TÜRK" is not "TURK"
        {u"TURKISH"_s, u"TR"_s, true},
        {u"NL Films"_s, u"NL"_s, true},     // a code the menu does not offer
        {u"|NL| Films"_s, u"NL"_s, true},
        {u"Films NL"_s, u"NL"_s, false},
        {u"Films NL HD"_s, u"nl"_s, true},
        {u"anything"_s, u"ALL"_s, true},
        {u""_s, u"ALL"_s, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matchesContentLanguage(c.name, c.code), c.matches) << c.name.toStdString() << " / " << c.code.toStdString();
}

TEST(RecentRows, LastFiftyOfTheKindInTheLanguageLastFirst)
{
    // Even numbers are EN and odd ones FR, while every third film is typed vod instead of movie.
    // Both types count as films: f117 is a vod and must still appear below.
    ContentList items;
    for (int i = 0; i < 120; ++i)
        items.push_back(item(u"f%1"_s.arg(i), i % 2 ? u"FR Films"_s : u"EN Films"_s, i % 3 ? u"movie"_s : u"vod"_s));
    items.push_back(item(u"series"_s, u"FR Séries"_s, u"series"_s));
    items.push_back(item(u"local"_s, u"FR Films"_s, u"movie"_s, true)); // local films count too
    const CatalogueIndex index = indexOf(items);

    // 121 films compete for 50 places: local first, then the 49 from f119 down to f71. The series
    // item takes no place.
    const ContentList all = recentItems(index, ItemKind::Film, u"ALL"_s);
    ASSERT_EQ(all.size(), 50u);
    EXPECT_EQ(all.front()->id, u"local"_s);
    EXPECT_EQ(all[1]->id, u"f119"_s);
    EXPECT_EQ(all.back()->id, u"f71"_s);

    // The language is applied before the limit, so 50 of the 61 French films come back. Cutting to
    // the last 50 films first would leave only 26.
    const ContentList french = recentItems(index, ItemKind::Film, u"FR"_s);
    ASSERT_EQ(french.size(), 50u);
    EXPECT_EQ(french[1]->id, u"f119"_s);
    EXPECT_EQ(french[2]->id, u"f117"_s);

    EXPECT_EQ(idsOf(recentItems(index, ItemKind::Series, u"FR"_s)), QStringList{u"series"_s});
    EXPECT_TRUE(recentItems(index, ItemKind::Series, u"EN"_s).empty());
}

TEST(ContinueWatching, UnfinishedEntriesNewestFirstWithTheirItems)
{
    const CatalogueIndex index = indexOf({
        item(u"film"_s, u"FR Films"_s, u"movie"_s),
        item(u"ep"_s, u"FR Séries"_s, u"series_episode"_s),
        item(u"live"_s, u"FR Sport"_s, u"live"_s),
        item(u"m3u"_s, u"FR Chaînes"_s),
        item(u"english"_s, u"EN Movies"_s, u"movie"_s),
        item(u"nogroup"_s, std::nullopt, u"movie"_s),
        item(u"at95"_s, u"FR Films"_s, u"movie"_s),
        item(u"at96"_s, u"FR Films"_s, u"movie"_s),
        item(u"done"_s, u"FR Films"_s, u"movie"_s),
        item(u"film"_s, u"FR Doublon"_s, u"vod"_s), // the same id again: the first item counts
    });
    // Each entry holds a position, a duration and a time. live and m3u fall out by kind, gone has
    // no item, at96 stands at 2880 / 3000 = 96% and done has a negative position; at95, at exactly
    // 95%, stays.
    const ResumeMap positions{
        {u"film"_s, {100, 1000, 50}},
        {u"ep"_s, {10, 1000, 80}},
        {u"live"_s, {10, 1000, 90}},
        {u"m3u"_s, {10, 1000, 91}},
        {u"english"_s, {10, 1000, 92}},
        {u"nogroup"_s, {10, 1000, 93}},
        {u"gone"_s, {10, 1000, 94}},
        {u"at95"_s, {2850, 3000, 60}},
        {u"at96"_s, {2880, 3000, 70}},
        {u"done"_s, {-1, 3000, 75}},
    };
    // Sorted by the third number, highest first: ep at 80, at95 at 60, film at 50. english and
    // nogroup are newer than these but do not match FR.
    const ContinueWatchingList french = computeContinueWatching(index, positions, u"FR"_s);
    ASSERT_EQ(french.size(), 3u);
    EXPECT_EQ(french[0].item->id, u"ep"_s);
    EXPECT_EQ(french[1].item->id, u"at95"_s);
    EXPECT_EQ(french[2].item->id, u"film"_s);
    EXPECT_EQ(french[2].item->group, u"FR Films"_s);
    EXPECT_EQ(french[2].entry, (ResumeEntry{100, 1000, 50}));

    const ContinueWatchingList any = computeContinueWatching(index, positions, u"ALL"_s);
    EXPECT_EQ(any.size(), 5u) << "english and the film without a group join";

    EXPECT_TRUE(computeContinueWatching(CatalogueIndex(), positions, u"ALL"_s).empty());
}

TEST(ContinueWatching, TheTwentyWatchedMostRecently)
{
    // Thirty films, all at 10%, with times 1000 to 1029. The limit must drop the oldest ten, which
    // leaves 1029 down to 1010, so f29 to f10.
    ContentList items;
    ResumeMap positions;
    for (int i = 0; i < 30; ++i) {
        items.push_back(item(u"f%1"_s.arg(i), u"Films"_s, u"movie"_s));
        positions.insert(u"f%1"_s.arg(i), {10, 100, 1000 + i});
    }
    const ContinueWatchingList list = computeContinueWatching(indexOf(items), positions, u"ALL"_s);
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list.front().item->id, u"f29"_s);
    EXPECT_EQ(list.back().item->id, u"f10"_s);
}

struct HomeRowsStoreTest : ViewsStoreTest {};

TEST_F(HomeRowsStoreTest, RowsFollowTheLanguageAndTheResumePositions)
{
    (void)box(BoxNames::resume).put(u"fr"_s, resumeEntryToMap({10, 100, 2}));
    (void)box(BoxNames::resume).put(u"en"_s, resumeEntryToMap({10, 100, 1}));
    publishItems(*container, {item(u"fr"_s, u"FR Films"_s, u"movie"_s), item(u"en"_s, u"EN Films"_s, u"movie"_s)});

    ComputedHolder<ContinueWatchingList> &resume = container->get(continueWatchingProvider);
    ComputedHolder<ContentList> &films = container->get(recentMoviesProvider);
    ContentLanguageNotifier &language = container->get(contentLanguageProvider);
    EXPECT_EQ(language.code(), u"FR"_s) << "the default";
    ASSERT_EQ(resume.value().size(), 1u);
    EXPECT_EQ(idsOf(films.value()), QStringList{u"fr"_s});

    QObject screen;
    int rebuilds = 0;
    // The language change and the removal below both alter this row before waitFor runs, yet the
    // count must stand at 1: the watcher is told once for both, not once for each.
    container->watch(continueWatchingProvider, &screen, [&] { ++rebuilds; });
    language.setCode(u"ALL"_s);
    EXPECT_EQ(resume.value().size(), 2u);
    EXPECT_EQ(idsOf(films.value()), (QStringList{u"en"_s, u"fr"_s}));
    EXPECT_EQ(idsOf(container->get(recentSeriesProvider).value()), QStringList());

    container->get(resumeServiceProvider).remove(u"fr"_s);
    ASSERT_EQ(resume.value().size(), 1u);
    EXPECT_EQ(resume.value().front().item->id, u"en"_s);
    ASSERT_TRUE(waitFor([&] { return rebuilds == 1; }));

    // The providers are fetched again after reopening, so the code and the removal of "fr" must
    // both come back from the store.
    reopen();
    EXPECT_EQ(container->get(contentLanguageProvider).code(), u"ALL"_s) << "the code survives a restart";
    EXPECT_FALSE(container->get(resumeProvider).value().contains(u"fr"_s));
}
