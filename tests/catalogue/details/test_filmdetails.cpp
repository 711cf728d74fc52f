/*
 * Checks how a film's dialog chooses its first texts, looks up missing metadata and applies the
 * answer, using a real client that talks to a fake metadata server. An item built by film() goes
 * into FilmDetails together with the client; a search sends the cleaned title, and the answer
 * replaces description, image, rating and year. Answers arrive through the event loop, so the
 * tests start a search and then wait on searching() or on the server's request count. Where
 * replies overlap, a request must have reached the server before its scripted answer is changed.
 * The title cleaning is also tested alone, from tables of names.
 */
#include "catalogue/details/filmdetails.h"
#include "catalogue/details/tmdbtitles.h"

#include "details/fakemetadataclient.h"
#include "support/waitfor.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Without a plot the key is left out altogether, which is a different case from an empty text.
// Rating 6.5, year 2019 and the logo are the same for each item, so a test can tell the
// catalogue's values from those of the service.
ContentItemPtr film(const QString &name, std::optional<BoxValue> plot = std::nullopt, const QString &type = u"movie"_s)
{
    ExtraMap extra;
    extra.insert(u"type"_s, type);
    if (plot)
        extra.insert(u"plot"_s, *plot);
    extra.insert(u"rating"_s, 6.5);
    extra.insert(u"year"_s, qint64(2019));
    return makeContentItem(u"p1_20000"_s, name, u"Action"_s, u"http://panel.example/movie/u/p/20000.mkv"_s,
                           u"http://logo.example/f.png"_s, std::nullopt, std::move(extra));
}

// The server is declared first because the client is built from its address and, being destroyed
// in reverse order, the client goes before it.
struct FilmDetailsTest : ::testing::Test {
    FakeTmdbServer server;
    std::unique_ptr<TmdbClient> tmdb;

    void SetUp() override { tmdb = fakeMetadataClient(server); }
};

} // namespace

TEST(TmdbTitles, CleanTitleForTmdb)
{
    struct Case {
        const char *name, *title;
    };
    // The first case goes through several rules at once: "FR: " is cut as a prefix, then "(2019)"
    // and "[4K]" go with the blanks around them, leaving "Le Film". A parenthesis that is not
    // closed stays.
    const Case cases[] = {
        {"FR: Le Film (2019) [4K]", "Le Film"},
        {"ABC - DEF", "DEF"},
        {"NF | The Crown", "The Crown"},
        {"4K: Dune", "Dune"},
        {"ABC DEF", "ABC DEF"},            // no separator: the capitals stay
        {"Lost: Les disparus", "Lost: Les disparus"}, // a lower-case letter ends the prefix
        {"Inception.MKV", "Inception"},
        {"Film.mp4.avi", "Film.mp4"},       // one extension
        {"Avatar {Director's Cut} (2009)", "Avatar"},
        {"[VF] Le Retour [HD]", "Le Retour"},
        {"Titre (sans fin", "Titre (sans fin"},
        {"  Espaces  ", "Espaces"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cleanTitleForTmdb(QString::fromUtf8(c.name)), QString::fromUtf8(c.title)) << c.name;

    // The series page's title keeps its case, blanks and parentheses; only lower-case
    // extensions go.
    EXPECT_EQ(seriesTmdbTitle(u"Dark [MULTI] (2017).mkv"_s), u"Dark  (2017)");
    // The upper-case extension stays here, while cleanTitleForTmdb() above drops it from
    // "Inception.MKV": the two functions cannot be swapped.
    EXPECT_EQ(seriesTmdbTitle(u"Dark.MKV"_s), u"Dark.MKV");
}

TEST_F(FilmDetailsTest, WhatTheDialogShowsAtFirst)
{
    struct Case {
        const char *name;
        std::optional<BoxValue> plot;
        bool searches;
        const char *description;
    };
    // A plot counts as missing when it is absent, empty, not a text, or one of the two filler
    // texts in the table. In each of these cases the dialog announces the search instead of
    // showing the value.
    const Case cases[] = {
        {"with a plot", BoxValue(u"Un braquage."_s), false, "Un braquage."},
        {"no plot", std::nullopt, true, "Recherche Auto TMDB..."},
        {"empty plot", BoxValue(u""_s), true, "Recherche Auto TMDB..."},
        {"metadata default", BoxValue(u"Pas de description disponible."_s), true, "Recherche Auto TMDB..."},
        {"loading text", BoxValue(u"CHARGEMENT..."_s), true, "Recherche Auto TMDB..."},
        {"plot not a text", BoxValue(qint64(3)), true, "Recherche Auto TMDB..."},
    };
    for (const Case &c : cases) {
        // Lives for one turn of the loop only, so the dialog is destroyed right after its search
        // starts. The texts are checked before that start, as they must already be right when the
        // dialog opens.
        FilmDetails details(film(u"Heat"_s, c.plot), tmdb.get());
        EXPECT_EQ(details.searchesAutomatically(), c.searches) << c.name;
        EXPECT_EQ(details.description(), QString::fromUtf8(c.description)) << c.name;
        EXPECT_EQ(details.rating(), u"6.5") << c.name;
        EXPECT_EQ(details.year(), u"2019") << c.name;
        EXPECT_EQ(details.image(), u"http://logo.example/f.png") << c.name;
        details.startAutomaticSearch();
    }
    // Five of the six cases search; the one with a real plot sends nothing. The wait is needed
    // because the requests reach the server only while the event loop runs.
    EXPECT_TRUE(waitFor([&] { return server.searchCount() == 5; })); // sent even though each dialog closed
}

TEST_F(FilmDetailsTest, AutomaticSearchFillsTheDialog)
{
    // The result is registered under the cleaned title, so the dialog finds it only if the prefix,
    // year, tag and extension have been removed from the item's name.
    server.addResults(u"Le Film"_s, "[" + FakeTmdbServer::film(u"Le Film"_s, u"2018-05-02"_s, u"/lf.jpg"_s, 7.1,
                                                               u"Un film trouvé."_s) + "]");
    FilmDetails details(film(u"FR: Le Film (2019) [4K].mkv"_s), tmdb.get());
    details.startAutomaticSearch();
    // Checked before the event loop turns: the waiting text and the flag are set by the call
    // itself, not by the answer.
    EXPECT_EQ(details.description(), FilmDetails::Searching);
    EXPECT_TRUE(details.searching());
    ASSERT_TRUE(waitFor([&] { return !details.searching(); }));
    EXPECT_EQ(server.searches().first().queryItem(u"query"_s), u"Le Film");
    EXPECT_EQ(details.description(), u"Un film trouvé.");
    // The address is the client's image base, the size folder "/t/p/w500" and the poster path of
    // the result.
    EXPECT_EQ(details.image(), u"https://images.test/t/p/w500/lf.jpg");
    EXPECT_EQ(details.rating(), u"7.1");
    // Taken from the release date "2018-05-02"; it replaces the item's own 2019.
    EXPECT_EQ(details.year(), u"2018");
}

TEST_F(FilmDetailsTest, ManualSearchThatFindsNothingSaysSoAndKeepsTheRest)
{
    FilmDetails details(film(u"Introuvable"_s, BoxValue(u"Un résumé."_s)), tmdb.get());
    details.startAutomaticSearch(); // the plot is there: nothing
    EXPECT_EQ(server.searchCount(), 0);
    // A search asked for by hand runs although the item has a plot, unlike the automatic one.
    details.searchTmdb();
    ASSERT_TRUE(waitFor([&] { return !details.searching(); }));
    // No result is registered for this title. The message takes the place of the plot, while image
    // and rating keep the item's values.
    EXPECT_EQ(details.description(), FilmDetails::NothingFound);
    EXPECT_EQ(details.image(), u"http://logo.example/f.png");
    EXPECT_EQ(details.rating(), u"6.5");

    // A service that fails answers nothing as well, and the dialog stays usable.
    server.answerAllWith(ScriptedResponse::withStatus(500));
    details.searchTmdb();
    ASSERT_TRUE(waitFor([&] { return !details.searching(); }));
    EXPECT_EQ(details.description(), FilmDetails::NothingFound);
}

// Of two searches the newer one's answer stands, whichever arrives last; an answer that
// arrives after the dialog closed is dropped.
TEST_F(FilmDetailsTest, LateAnswersAreDropped)
{
    // Held back for 500 ms so that the second search, answered without a delay, overtakes it.
    server.answerAllWith(ScriptedResponse::json(
                             R"({"results":[)" + FakeTmdbServer::film(u"Vieux"_s, u"1990-01-01"_s, u"/old.jpg"_s, 5.0,
                                                                      u"Ancienne réponse."_s) + "]}")
                             .delayed(500ms));
    FilmDetails details(film(u"Heat"_s), tmdb.get());
    details.searchTmdb();
    // The first request must have reached the server before the script changes, or it would get
    // the new answer too and there would be no late one to drop.
    ASSERT_TRUE(server.http().waitForRequests(1));
    server.answerAllWith(ScriptedResponse::json(
        R"({"results":[)" + FakeTmdbServer::film(u"Heat"_s, u"1995-12-15"_s, u"/heat.jpg"_s, 8.3, u"Nouvelle réponse."_s) + "]}"));
    details.searchTmdb();
    ASSERT_TRUE(waitFor([&] { return details.description() == u"Nouvelle réponse."; }));
    ASSERT_TRUE(waitFor([&] { return !details.searching(); }, 3s)); // the older answer has come too
    EXPECT_EQ(details.description(), u"Nouvelle réponse.");
    // The older answer carries 1990, so this shows that none of its year got through after the
    // newer one.
    EXPECT_EQ(details.year(), u"1995");

    server.answerAllWith(ScriptedResponse::json(R"({"results":[]})").delayed(300ms));
    auto closing = std::make_unique<FilmDetails>(film(u"Heat"_s), tmdb.get());
    closing->startAutomaticSearch();
    // The count runs over the whole test: two searches above and this one. The dialog may close
    // only once its request is at the server, otherwise no answer would be on its way.
    ASSERT_TRUE(server.http().waitForRequests(3));
    closing.reset();
    // Longer than the 300 ms delay, so the answer arrives within this wait.
    spinFor(500ms); // the answer finds no dialog, and nothing breaks
}

TEST_F(FilmDetailsTest, MainButton)
{
    FilmDetails movie(film(u"Heat"_s, BoxValue(u"x"_s)), tmdb.get());
    FilmDetails series(film(u"Dark"_s, BoxValue(u"x"_s), u"series"_s), tmdb.get());
    EXPECT_FALSE(movie.isSeries());
    EXPECT_TRUE(series.isSeries());
    // The flag makes no difference for a film; for a series it chooses between the two texts
    // below.
    EXPECT_EQ(movie.mainButtonText(true), u"LECTURE");
    EXPECT_EQ(movie.mainButtonText(false), u"LECTURE");
    EXPECT_EQ(series.mainButtonText(true), u"ÉPISODES");
    EXPECT_EQ(series.mainButtonText(false), u"VOIR");
    // The limit itself is still narrow: the wide layout begins above 600.
    EXPECT_FALSE(FilmDetails::usesWideLayout(600));
    EXPECT_TRUE(FilmDetails::usesWideLayout(601));

    // The spies must be connected before activate(), since a spy records only the signals sent
    // after its creation.
    QSignalSpy play(&movie, &FilmDetails::playRequested);
    QSignalSpy page(&series, &FilmDetails::seriesPageRequested);
    movie.activate();
    series.activate();
    EXPECT_EQ(play.count(), 1);
    ASSERT_EQ(page.count(), 1);
    EXPECT_EQ(page.first().first().value<ContentItemPtr>(), series.item());
}
