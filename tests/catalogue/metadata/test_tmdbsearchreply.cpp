/*
 * Feeds hand-written bodies to parseTmdbSearchReply and checks the result built from them, without
 * any network. A reply can end in three ways: an error when the body is broken, a success without
 * a result when it lists no film or series, or a success with a filled result. Most tests go
 * through the parse helper, which insists on success, while the error test calls the parser
 * directly. The last test covers the box form in which results are cached.
 */
#include "catalogue/metadata/tmdbsearchreply.h"

#include <gtest/gtest.h>

using namespace kelm;
using namespace Qt::StringLiterals;

namespace {

const QString ImageBase = QStringLiteral("http://img.test");

// An error is recorded as a test failure before it is turned into none, so it cannot pass for a
// reply that simply has nothing to offer. The fixed caller text is the name to fall back on.
std::optional<TmdbResult> parse(const QByteArray &body, const QByteArray &contentType = "application/json")
{
    Result<std::optional<TmdbResult>> r =
        parseTmdbSearchReply(body, contentType, QStringLiteral("caller text.mkv"), ImageBase);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.errorMessage().toStdString());
    return r.ok() ? r.value() : std::nullopt;
}

TEST(TmdbSearchReply, BuildsTheResultMapFromAFilm)
{
    // A film takes its name from "title" even when "name" is present, and its year is the first
    // part of the release date.
    const auto r = parse(R"({"page":1,"results":[{"media_type":"movie","title":"Matrix",
        "name":"ignored","overview":"Un pirate informatique...","poster_path":"/p.jpg",
        "backdrop_path":"/b.jpg","vote_average":8.2,"release_date":"1999-03-31"}]})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name, u"Matrix");
    EXPECT_EQ(r->overview, u"Un pirate informatique...");
    EXPECT_EQ(r->cover, std::optional<QString>(u"http://img.test/t/p/w500/p.jpg"_s));
    EXPECT_EQ(r->backdrop, std::optional<QString>(u"http://img.test/t/p/w500/b.jpg"_s));
    EXPECT_EQ(r->rating, u"8.2");
    EXPECT_EQ(r->year, u"1999");
    EXPECT_EQ(r->type, u"movie");
}

TEST(TmdbSearchReply, FillsGapsOfASeriesWithFallbacks)
{
    // Series use other members than films: "name" and "first_air_date". The type "tv" becomes
    // "series", and a null backdrop means no backdrop, not a link without a path.
    const auto r = parse(R"({"results":[{"media_type":"tv","name":"Dark","overview":null,
        "poster_path":"/d.jpg","backdrop_path":null,"vote_average":8,"first_air_date":"2017-12-01"}]})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name, u"Dark");
    EXPECT_EQ(r->overview, u"Pas de description disponible.");
    EXPECT_EQ(r->backdrop, std::nullopt);
    // A whole number stays "8", without a decimal added.
    EXPECT_EQ(r->rating, u"8");
    EXPECT_EQ(r->year, u"2017");
    EXPECT_EQ(r->type, u"series");
}

TEST(TmdbSearchReply, FallsBackToCallerTextAndEmptyFields)
{
    // With neither title nor name, the caller's text becomes the name. A missing date gives an
    // empty year, not an error.
    const auto r = parse(R"({"results":[{"media_type":"movie","overview":"","vote_average":7.0}]})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name, u"caller text.mkv");
    EXPECT_EQ(r->overview, u"");
    EXPECT_EQ(r->cover, std::nullopt);
    EXPECT_EQ(r->rating, u"7.0") << "a decimal rating keeps its form";
    EXPECT_EQ(r->year, u"");
}

TEST(TmdbSearchReply, OnlyAMissingOverviewGetsThePlaceholder)
{
    // An overview that is present but empty counts as an answer and is kept, with blanks trimmed
    // to nothing. Null is treated like a missing member and gets the placeholder.
    const struct {
        const char *member;
        const char16_t *overview;
    } cases[] = {
        {R"("overview":"Un plan.",)", u"Un plan."},
        {R"("overview":"",)", u""},
        {R"("overview":"  \n ",)", u""},
        {R"("overview":null,)", u"Pas de description disponible."},
        {"", u"Pas de description disponible."},
    };
    for (const auto &c : cases) {
        // Each member brings its own trailing comma, so the row without one still gives valid
        // JSON.
        const auto r = parse(QByteArray(R"({"results":[{"media_type":"movie",)") + c.member + R"("title":"T"}]})");
        ASSERT_TRUE(r) << c.member;
        EXPECT_EQ(r->overview, QString::fromUtf16(c.overview)) << c.member;
    }
}

TEST(TmdbSearchReply, ChoosesFilmOrSeriesWithPosterFirstAndNeverPeople)
{
    struct Case {
        const char *name;
        QByteArray body;
        std::optional<QString> chosen;
    };
    // A poster counts before position: in the first row the third entry beats the second. In the
    // next row no film or series has one, so the earliest of them wins. The rows that expect none
    // must still parse successfully, since an empty answer is not an error.
    const Case cases[] = {
        {"person with poster is skipped, posterless film loses to later series with poster",
         R"({"results":[{"media_type":"person","name":"Keanu","poster_path":"/k.jpg"},
            {"media_type":"movie","title":"No Poster"},
            {"media_type":"tv","name":"With Poster","poster_path":"/w.jpg"}]})",
         u"With Poster"_s},
        {"no poster anywhere: the first film or series",
         R"({"results":[{"media_type":"person","name":"P"},{"media_type":"tv","name":"First"},
            {"media_type":"movie","title":"Second"}]})",
         u"First"_s},
        {"people only", R"({"results":[{"media_type":"person","name":"P","poster_path":"/p.jpg"}]})",
         std::nullopt},
        {"empty list", R"({"results":[]})", std::nullopt},
        {"odd entries are ignored", R"({"results":[42,null,"x",{"media_type":"movie","title":"Ok"}]})",
         u"Ok"_s},
    };
    for (const Case &c : cases) {
        const auto r = parse(c.body);
        EXPECT_EQ(r ? std::optional<QString>(r->name) : std::nullopt, c.chosen) << c.name;
    }
}

TEST(TmdbSearchReply, DecodesTheDeclaredCharset)
{
    // The byte 0xE9 is é in ISO-8859-1 but an incomplete sequence in UTF-8, so the title comes out
    // right only if the declared charset is used.
    const QByteArray latin1 = QByteArray(R"({"results":[{"media_type":"movie","title":"Am)")
                              + char(0xE9) + QByteArray(R"(lie"}]})");
    const auto r = parse(latin1, "application/json; charset=ISO-8859-1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name, u"Amélie");
}

TEST(TmdbSearchReply, BrokenRepliesAreErrors)
{
    // Valid JSON is not enough: the top level must be an object and "results" must be a list. An
    // error message from the service therefore counts as a failure and not as an empty list.
    for (const QByteArray body : {QByteArray("<html>502</html>"), QByteArray(R"({"results":)"),
                                  QByteArray(R"({"status_message":"Invalid API key"})"),
                                  QByteArray(R"({"results":{"a":1}})"), QByteArray("[]")}) {
        EXPECT_FALSE(parseTmdbSearchReply(body, "application/json", u"x"_s, ImageBase).ok())
            << body.constData();
    }
}

TEST(TmdbResultMap, RoundTripsThroughABoxValue)
{
    const TmdbResult full{u"Matrix"_s, u"Plot"_s, u"http://c"_s, std::nullopt, u"8.2"_s,
                          u"1999"_s, u"movie"_s};
    const BoxValue stored = full.toBoxValue();
    // The missing backdrop is stored as an explicit null under its key. Checking the pointer first
    // keeps a lost key from being dereferenced.
    EXPECT_TRUE(stored.find(u"backdrop") && stored.find(u"backdrop")->isNull());
    EXPECT_EQ(TmdbResult::fromBoxValue(stored), full);
    // A value that is no map, or a map without members, reads as none, so a cache entry of that
    // shape cannot turn into an empty result.
    EXPECT_EQ(TmdbResult::fromBoxValue(BoxValue(u"not a map"_s)), std::nullopt);
    EXPECT_EQ(TmdbResult::fromBoxValue(BoxValue::Map{}), std::nullopt);
}

} // namespace
