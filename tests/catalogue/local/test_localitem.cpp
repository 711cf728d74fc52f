/*
 * Pins down how buildLocalItem turns a path, optional metadata and an account id into a content
 * item. A table of paths covers what the file name alone gives: group, type, season, episode,
 * series name and URL. The other tests cover the encoding of the URL, the fields that metadata
 * replaces for films and episodes, and the id, which is derived from the account and the encoded
 * URL and so changes when either does.
 */
#include "catalogue/local/localgroups.h"
#include "catalogue/local/localitem.h"

#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

using namespace kelm;
using namespace Qt::StringLiterals;

namespace {

struct FileCase {
    const char *path;
    const char *fileName;
    const char *url;
    // Episode fields; season empty for a film.
    const char *season;
    const char *episode;
    // nullopt means that the item must not have the series_name key at all; this goes for films
    // and for an episode with nothing before its tag.
    std::optional<const char *> seriesName;
};

// GoogleTest finds this by argument-dependent lookup and shows the path of a failing case instead
// of the raw bytes of the struct.
void PrintTo(const FileCase &c, std::ostream *os) { *os << c.path; }

class LocalItemFromFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(LocalItemFromFile, WithoutMetadata)
{
    const FileCase &c = GetParam();
    const QString path = QString::fromUtf8(c.path);
    const ContentItemPtr item = buildLocalItem(path, std::nullopt, u"acc"_s);
    const bool episode = *c.season != '\0';

    EXPECT_EQ(item->name, QString::fromUtf8(c.fileName));
    EXPECT_EQ(item->url, QString::fromUtf8(c.url));
    EXPECT_EQ(item->group, episode ? LocalSeriesGroup : LocalFilmsGroup);
    EXPECT_EQ(item->logo, std::nullopt);
    EXPECT_EQ(item->epgId, std::nullopt);
    EXPECT_FALSE(item->flag);
    EXPECT_EQ(item->schemaVersion, 2);
    EXPECT_TRUE(item->extra.isTrue(u"is_local"));
    EXPECT_EQ(item->type(), episode ? u"series_episode"_s : u"movie"_s);
    EXPECT_EQ(item->extra.text(u"season"), QString::fromUtf8(c.season));
    EXPECT_EQ(item->extra.text(u"episode"), QString::fromUtf8(c.episode));
    EXPECT_EQ(item->extra.contains(u"series_name"), c.seriesName.has_value());
    if (c.seriesName)
        EXPECT_EQ(item->extra.text(u"series_name"), QString::fromUtf8(*c.seriesName));
    EXPECT_FALSE(item->extra.contains(u"plot"));
}

// Numbers lose their leading zeros and separators in the name become spaces: "The_Wire.Season 3 Ep
// 07.ts" gives season 3, episode 7 and "The Wire". In the Windows row the backslashes become
// slashes, and each é becomes its two UTF-8 bytes, %C3%A9.
INSTANTIATE_TEST_SUITE_P(
    RealWorldFiles, LocalItemFromFile,
    ::testing::Values(
        FileCase{"/media/Show.S01E02.mkv", "Show.S01E02.mkv", "file:///media/Show.S01E02.mkv", "1", "2", "Show"},
        FileCase{"/media/Show s1x3.avi", "Show s1x3.avi", "file:///media/Show%20s1x3.avi", "1", "3", "Show"},
        FileCase{"/m/Show - S02E10 - Title.mp4", "Show - S02E10 - Title.mp4",
                 "file:///m/Show%20-%20S02E10%20-%20Title.mp4", "2", "10", "Show"},
        FileCase{"/m/The_Wire.Season 3 Ep 07.ts", "The_Wire.Season 3 Ep 07.ts",
                 "file:///m/The_Wire.Season%203%20Ep%2007.ts", "3", "7", "The Wire"},
        FileCase{"/m/Lost.S1 E04.MKV", "Lost.S1 E04.MKV", "file:///m/Lost.S1%20E04.MKV", "1", "4", "Lost"},
        // No name before the tag: the episode joins the unknown series.
        FileCase{"/m/S03E01.mkv", "S03E01.mkv", "file:///m/S03E01.mkv", "3", "1", std::nullopt},
        FileCase{"/m/Film.2019.1080p.MP4", "Film.2019.1080p.MP4", "file:///m/Film.2019.1080p.MP4", "", "", std::nullopt},
        // Only the last path segment is the file name, dots in folders or not.
        FileCase{"/srv/v1.2/Films.S/Alien.mkv", "Alien.mkv", "file:///srv/v1.2/Films.S/Alien.mkv", "", "", std::nullopt},
        FileCase{"C:\\Vidéos\\Séries.HD\\My.Show.S10E07.ts", "My.Show.S10E07.ts",
                 "file:///C:/Vid%C3%A9os/S%C3%A9ries.HD/My.Show.S10E07.ts", "10", "7", "My Show"}));

TEST(LocalItem, FileUrlsArePercentEncodedLikeQUrlAndStayOpenable)
{
    struct Case {
        const char *path;
        const char *url;
    };
    // An unencoded # would start a fragment and ? a query, which would cut the path short, and a
    // bare % would read as the start of an escape. In the last row the server name becomes the
    // host, hence two slashes after the scheme and not three.
    const Case cases[] = {
        {"/m/100% Pure #1.mp4", "file:///m/100%25%20Pure%20%231.mp4"},
        {"/m/Who?.S01E01.mkv", "file:///m/Who%3F.S01E01.mkv"},
        {"/m/Plain.mkv", "file:///m/Plain.mkv"},
        {"C:\\Films\\50% off #2.mkv", "file:///C:/Films/50%25%20off%20%232.mkv"},
        {"\\\\nas\\films\\a b.mkv", "file://nas/films/a%20b.mkv"},
    };
    for (const Case &c : cases) {
        const QString path = QString::fromUtf8(c.path);
        SCOPED_TRACE(c.path);
        const ContentItemPtr item = buildLocalItem(path, std::nullopt, u"acc"_s);
        EXPECT_EQ(item->url, QString::fromUtf8(c.url));
        // Strict mode refuses what the default tolerant mode would repair, such as a stray %, so
        // an encoding slip is not hidden.
        const QUrl url(item->url, QUrl::StrictMode);
        ASSERT_TRUE(url.isValid());
        EXPECT_TRUE(url.isLocalFile());
        // Backslash paths are left out because how fromLocalFile reads them depends on the
        // platform.
        if (path.startsWith(u'/')) {
            // On a POSIX path the form is exactly Qt's, and it leads back to the file.
            EXPECT_EQ(item->url, QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
            EXPECT_EQ(url.toLocalFile(), path);
        }
        // The stable id follows the encoded URL.
        EXPECT_EQ(item->id, localItemId(u"acc"_s, item->url));
    }
}

TEST(LocalItem, FilmTakesNameCoverAndDetailsFromMetadata)
{
    // Values are matched by position: name, overview and cover first, rating and year fifth and
    // sixth. Swapping two texts would still compile.
    const TmdbResult meta{u"Alien, le huitième passager"_s, u"Dans l'espace..."_s, u"http://img/a.jpg"_s,
                          std::nullopt, u"8.1"_s, u"1979"_s, u"movie"_s};
    const ContentItemPtr item = buildLocalItem(u"/m/Alien.1979.mkv"_s, meta, u"acc"_s);
    EXPECT_EQ(item->name, meta.name);
    EXPECT_EQ(item->logo, meta.cover);
    EXPECT_EQ(item->extra.text(u"plot"), meta.overview);
    EXPECT_EQ(item->extra.text(u"rating"), u"8.1");
    EXPECT_EQ(item->extra.text(u"year"), u"1979");
    EXPECT_EQ(item->extra.text(u"cover"), u"http://img/a.jpg");
}

TEST(LocalItem, EpisodeKeepsFileNameAndTakesSeriesNameFromMetadata)
{
    // The file says "dark" and the metadata "Dark", so the check on series_name shows which of the
    // two wins.
    const TmdbResult meta{u"Dark"_s, u"Plot"_s, std::nullopt, std::nullopt, u""_s, u"2017"_s, u"series"_s};
    const ContentItemPtr item = buildLocalItem(u"/m/dark.s02e03.mkv"_s, meta, u"acc"_s);
    EXPECT_EQ(item->name, u"dark.s02e03.mkv");
    EXPECT_EQ(item->extra.text(u"series_name"), u"Dark");
    EXPECT_EQ(item->logo, std::nullopt);
    EXPECT_FALSE(item->extra.contains(u"cover")) << "no cover key without a poster";
    EXPECT_EQ(item->extra.text(u"plot"), u"Plot");
}

TEST(LocalItem, IdIsAStableUuidScopedByAccountAndFile)
{
    const QString a1 = buildLocalItem(u"/m/Alien.mkv"_s, std::nullopt, u"account-1"_s)->id;
    const QString again = buildLocalItem(u"/m/Alien.mkv"_s, std::nullopt, u"account-1"_s)->id;
    const QString otherAccount = buildLocalItem(u"/m/Alien.mkv"_s, std::nullopt, u"account-2"_s)->id;
    const QString otherFile = buildLocalItem(u"/m/Aliens.mkv"_s, std::nullopt, u"account-1"_s)->id;

    EXPECT_EQ(a1, again);
    EXPECT_NE(a1, otherAccount);
    EXPECT_NE(a1, otherFile);
    const QUuid uuid(a1);
    EXPECT_FALSE(uuid.isNull());
    // Sha1 is a name-based kind of UUID: it is hashed from its input, so equal input gives an
    // equal id without anything being stored.
    EXPECT_EQ(uuid.version(), QUuid::Sha1);
    EXPECT_EQ(a1, uuid.toString(QUuid::WithoutBraces)) << "plain UUID text, no braces";
}

} // namespace
