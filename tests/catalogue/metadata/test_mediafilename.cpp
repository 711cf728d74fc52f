/*
 * Checks how a media file name is reduced to a title and a year, and how these become a key for
 * the TMDB cache. A table of names drives one parameterised test of parseMediaFileName. The key
 * tests pass its result on to tmdbCacheKey, or build the terms by hand where they need exact
 * lengths. Together they ensure that spellings of one title share an entry while different long
 * titles do not.
 */
#include "catalogue/metadata/mediafilename.h"
#include "catalogue/metadata/tmdbcache.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kelm;

namespace {

struct NameCase {
    const char *input;
    const char *title;
    std::optional<const char *> year;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of NameCase.
// Failures then show the file name instead of raw bytes.
void PrintTo(const NameCase &c, std::ostream *os) { *os << c.input; }

class ParseMediaFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ParseMediaFileName, GivesTitleAndYear)
{
    const NameCase &c = GetParam();
    const MediaSearchTerms terms = parseMediaFileName(QString::fromUtf8(c.input));
    EXPECT_EQ(terms.title, QString::fromUtf8(c.title));
    // Comparing optionals keeps "no year found" distinct from an empty year.
    if (c.year)
        EXPECT_EQ(terms.year, std::optional<QString>(QString::fromUtf8(*c.year)));
    else
        EXPECT_EQ(terms.year, std::nullopt);
}

// Dots, underscores and a lone dash collapse into single spaces, so "Amélie_-_Le" gives "Amélie
// Le". The year moves out of the title into its own field, and season or episode marks are cut in
// their English, French and S02E05 forms.
INSTANTIATE_TEST_SUITE_P(
    RealWorldNames, ParseMediaFileName,
    ::testing::Values(
        NameCase{"The.Matrix.1999.1080p.BluRay.mkv", "The Matrix", "1999"},
        NameCase{"Show.Name.S02E05.FRENCH.720p.mkv", "Show Name", std::nullopt},
        NameCase{"Film.2019.1080p.MP4", "Film", "2019"},
        NameCase{"Dune.Part.Two.2024.MULTI.VOSTFR.WEBRip.4K.mkv", "Dune Part Two", "2024"},
        NameCase{"Amélie_-_Le_Fabuleux_Destin.2001.avi", "Amélie Le Fabuleux Destin", "2001"},
        NameCase{"Breaking Bad Season 2 Episode 3.avi", "Breaking Bad", std::nullopt},
        NameCase{"La.Casa.de.Papel.saison.3.mkv", "La Casa de Papel", std::nullopt},
        // Quality words go only as whole words; the extension goes only at the end.
        NameCase{"HDTV Memories hd.ts", "HDTV Memories", std::nullopt},
        NameCase{"Nomadland FHD-french.wmv.flv", "Nomadland wmv", std::nullopt},
        NameCase{"The Office", "The Office", std::nullopt},
        // A name that is only a year leaves nothing to search for.
        NameCase{"2012.mkv", "", "2012"},
        // The season pattern ignores case, so a word ending in s before a number is cut.
        NameCase{"Mars 2", "Mar", std::nullopt},
        NameCase{"", "", std::nullopt}));

TEST(TmdbCacheKey, IsLowerCaseTitleBarAndYear)
{
    EXPECT_EQ(tmdbCacheKey(parseMediaFileName(QStringLiteral("The.Matrix.1999.1080p.BluRay.mkv"))),
              QStringLiteral("the matrix|1999"));
    // The bar stays even without a year, so the key ends with it.
    EXPECT_EQ(tmdbCacheKey(parseMediaFileName(QStringLiteral("Show.Name.S02E05.mkv"))),
              QStringLiteral("show name|"));
}

TEST(TmdbCacheKey, NamesDifferingInCaseOrQualityWordsShareOneKey)
{
    EXPECT_EQ(tmdbCacheKey(parseMediaFileName(QStringLiteral("the matrix 1999 720p.avi"))),
              tmdbCacheKey(parseMediaFileName(QStringLiteral("THE.MATRIX.1999.BluRay.FRENCH.mkv"))));
}

TEST(TmdbCacheKey, LongKeysFitTheBoxLimitAndStayDistinct)
{
    // 3-byte and 4-byte UTF-8 characters around the cut, so a naive byte cut would split one.
    const QString stem = QString(90, QChar(u'é')) + QString::fromUtf8("日本語🎬");
    // The stem alone takes 193 bytes: 90 times 2 for é, 9 for the three Japanese characters and 4
    // for the emoji. With 200 more letters both titles are well over the limit.
    const MediaSearchTerms a{stem + QString(200, QChar(u'a')), QStringLiteral("2001")};
    const MediaSearchTerms b{stem + QString(200, QChar(u'b')), QStringLiteral("2001")};
    const MediaSearchTerms aOtherYear{a.title, QStringLiteral("2002")};

    const QString keyA = tmdbCacheKey(a);
    EXPECT_LE(keyA.toUtf8().size(), MaxTmdbCacheKeyBytes);
    // Decoding replaces a broken UTF-8 sequence with another character, so a key cut inside a
    // character would not survive the trip to bytes and back.
    EXPECT_EQ(QString::fromUtf8(keyA.toUtf8()), keyA) << "the cut split a character";
    EXPECT_TRUE(keyA.startsWith(stem.toLower())) << "a readable prefix is kept";
    EXPECT_EQ(keyA, tmdbCacheKey(a)) << "the same title always gives the same key";
    // Both titles begin with the same 94 characters and the years stand at the very end, so a key
    // that was merely cut off would be the same for all three.
    EXPECT_NE(keyA, tmdbCacheKey(b));
    EXPECT_NE(keyA, tmdbCacheKey(aOtherYear));

    // Exactly at the limit nothing changes.
    const MediaSearchTerms fits{QString(250, QChar(u'x')), QStringLiteral("1999")};
    // 250 letters plus the 5 characters of "|1999" make 255 bytes, which still go through
    // unshortened.
    EXPECT_EQ(tmdbCacheKey(fits), QString(250, QChar(u'x')) + QStringLiteral("|1999"));
}

} // namespace
