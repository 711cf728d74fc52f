/*
 * Checks the URLs built from an Xtream account, the encoding and masking of its credentials, and
 * how an item's id leads back to the panel's stream id. Ordinary accounts are compared with
 * literal URLs. Awkward ones are checked by taking the URL apart with Qt and expecting the
 * original text back as one query value or one path segment. The masking test builds its expected
 * URLs with the same functions, from accounts whose secrets are already stars.
 */
#include "catalogue/xtream/xtreamurls.h"
#include "core/http/httpclient.h"
#include "core/records/contentitem.h"

#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace kelm;

namespace {

// Dots, hyphens and underscores need no encoding, so the literal URLs below show these credentials
// as they are.
const XtreamAccount plain{QStringLiteral("http://panel.example:8080"), QStringLiteral("john.doe"),
                          QStringLiteral("s3cr-et_X")};

// The path segments of a URL, each decoded on its own.
QStringList decodedPathSegments(const QString &url)
{
    // The path is split while still encoded and decoded afterwards. The other way round, a "%2F"
    // inside a user name would turn into a separator and give one segment too many.
    QStringList segments = QUrl(url).path(QUrl::FullyEncoded).split(u'/');
    for (QString &segment : segments)
        segment = QUrl::fromPercentEncoding(segment.toUtf8());
    return segments;
}

} // namespace

TEST(XtreamHost, NormalForm)
{
    const struct {
        const char *raw;
        const char *normal;
    } cases[] = {
        {"panel.example:8080", "http://panel.example:8080"},
        {"panel.example:8080/", "http://panel.example:8080"},
        {"http://panel.example/", "http://panel.example"},
        {"https://panel.example", "https://panel.example"},
        {"panel.example//", "http://panel.example/"}, // only one slash goes
        // A host whose name merely begins with "http" still needs a scheme.
        {"httpstream.tv:80", "http://httpstream.tv:80"},
        {"HTTPS://Panel.example", "HTTPS://Panel.example"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normaliseXtreamHost(QString::fromUtf8(c.raw)), QString::fromUtf8(c.normal)) << c.raw;
}

TEST(XtreamUrls, LayoutsForAnOrdinaryAccount)
{
    EXPECT_EQ(xtreamAccountInfoUrl(plain),
              "http://panel.example:8080/player_api.php?username=john.doe&password=s3cr-et_X");
    EXPECT_EQ(xtreamApiUrl(plain, QStringLiteral("get_live_streams")),
              "http://panel.example:8080/player_api.php?username=john.doe&password=s3cr-et_X&action=get_live_streams");
    // The id parameter differs by action: series_id for a series, stream_id for the guide table
    // below.
    EXPECT_EQ(xtreamSeriesInfoUrl(plain, QStringLiteral("30000")),
              "http://panel.example:8080/player_api.php?username=john.doe&password=s3cr-et_X&action=get_series_info&series_id=30000");
    EXPECT_EQ(xtreamEpgTableUrl(plain, QStringLiteral("10000")),
              "http://panel.example:8080/player_api.php?username=john.doe&password=s3cr-et_X&action=get_simple_data_table&stream_id=10000");
    EXPECT_EQ(xtreamLiveUrl(plain, QStringLiteral("10000")),
              "http://panel.example:8080/live/john.doe/s3cr-et_X/10000.ts");
    EXPECT_EQ(xtreamMovieUrl(plain, QStringLiteral("20000"), QStringLiteral("mkv")),
              "http://panel.example:8080/movie/john.doe/s3cr-et_X/20000.mkv");
    // An empty extension falls back to "mp4", for films as for the episodes below.
    EXPECT_EQ(xtreamMovieUrl(plain, QStringLiteral("20000"), QString()),
              "http://panel.example:8080/movie/john.doe/s3cr-et_X/20000.mp4");
    EXPECT_EQ(xtreamEpisodeUrl(plain, QStringLiteral("80000"), QString()),
              "http://panel.example:8080/series/john.doe/s3cr-et_X/80000.mp4");
    EXPECT_EQ(xtreamXmltvUrl(plain),
              "http://panel.example:8080/xmltv.php?username=john.doe&password=s3cr-et_X");
}

TEST(XtreamUrls, OrdinaryCredentialsStayVerbatim)
{
    // Characters that do not change a URL's structure are left alone, as panels expect.
    for (const char *text : {"user@mail.example", "Abc-123_~.!*'()", "a=b:c;d,e$", "MixedCase42"}) {
        const QString value = QString::fromUtf8(text);
        EXPECT_EQ(encodeXtreamComponent(value), value) << text;
    }
}

TEST(XtreamUrls, StructuralCharactersInCredentialsAreEncoded)
{
    // Text beyond ASCII is encoded byte by byte from its UTF-8 form, so "é" gives the two groups
    // %C3%A9. The percent sign must be encoded itself, or "100%" would read as the start of an
    // escape. A plus is encoded because many servers read a bare one in a query as a space.
    const struct {
        const char *value;
        const char *encoded;
    } cases[] = {
        {"a&b", "a%26b"},       {"a#b", "a%23b"},     {"a?b", "a%3Fb"},
        {"a/b", "a%2Fb"},       {"a+b", "a%2Bb"},     {"a b", "a%20b"},
        {"100%", "100%25"},     {"élan", "%C3%A9lan"}, {"密码", "%E5%AF%86%E7%A0%81"},
        {"tab\there", "tab%09here"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(encodeXtreamComponent(QString::fromUtf8(c.value)), QString::fromUtf8(c.encoded)) << c.value;
}

TEST(XtreamUrls, AwkwardCredentialsSurviveAsOneQueryValueAndOnePathSegment)
{
    // Between them the two texts hold the characters that end a path segment, a query value, the
    // query or the whole URL, and the password even imitates a parameter.
    const XtreamAccount awkward{QStringLiteral("http://panel.example"), QStringLiteral("jo&an/na #1"),
                                QStringLiteral("p?w=%+/é&action=x")};

    const QUrlQuery query(QUrl(xtreamApiUrl(awkward, QStringLiteral("get_vod_streams"))));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded), awkward.user);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded), awkward.pass);
    // The password's own "&action=x" must not become a second action.
    EXPECT_EQ(query.allQueryItemValues(QStringLiteral("action")), QStringList{QStringLiteral("get_vod_streams")});

    const QStringList live = decodedPathSegments(xtreamLiveUrl(awkward, QStringLiteral("7")));
    // The path starts with a slash, so the first segment is empty: "", "live", user, password,
    // "7.ts". A bare slash in the user name would make it six.
    ASSERT_EQ(live.size(), 5) << live.join(u'|').toStdString();
    EXPECT_EQ(live[2], awkward.user);
    EXPECT_EQ(live[3], awkward.pass);
    EXPECT_EQ(live[4], "7.ts");
}

TEST(XtreamUrls, RedactionHidesEveryPasswordShape)
{
    // The log mask cuts at "/", "&" and "#": a verbatim password holding one of them
    // would leave its tail in the logs. Masked, every URL must read as if the secrets
    // were "***".
    const QString stars = QStringLiteral("***");
    for (const char *pass : {"s3cret", "a/b/c", "x&y=z", "p w#1", "q?r"}) {
        const XtreamAccount account{QStringLiteral("http://panel.example"), QStringLiteral("us/er"),
                                    QString::fromUtf8(pass)};
        // In a query only the password is masked and the user name stays readable; in a path both
        // are masked. The encoder leaves stars alone, so the expected URLs show them as they are.
        const XtreamAccount queryMasked{account.host, account.user, stars};
        const XtreamAccount pathMasked{account.host, stars, stars};
        // If part of a password were left behind, the masked URL would be longer than the expected
        // one and the comparison would fail.
        EXPECT_EQ(redactUrl(xtreamApiUrl(account, QStringLiteral("get_live_streams"))),
                  xtreamApiUrl(queryMasked, QStringLiteral("get_live_streams"))) << pass;
        EXPECT_EQ(redactUrl(xtreamXmltvUrl(account)), xtreamXmltvUrl(queryMasked)) << pass;
        EXPECT_EQ(redactUrl(xtreamLiveUrl(account, QStringLiteral("1"))),
                  xtreamLiveUrl(pathMasked, QStringLiteral("1"))) << pass;
        EXPECT_EQ(redactUrl(xtreamMovieUrl(account, QStringLiteral("2"), QStringLiteral("mkv"))),
                  xtreamMovieUrl(pathMasked, QStringLiteral("2"), QStringLiteral("mkv"))) << pass;
    }
}

TEST(XtreamUrls, TimeshiftLayout)
{
    const QDateTime start(QDate(2024, 3, 5), QTime(20, 0), Qt::UTC);
    // The length is written in whole minutes, rounded down: from 20:00:00 to 21:29:59 is 89
    // minutes and 59 seconds, which gives 89. The colon in the time becomes a hyphen.
    EXPECT_EQ(xtreamTimeshiftUrl(plain, start, QDateTime(QDate(2024, 3, 5), QTime(21, 29, 59), Qt::UTC),
                                 QStringLiteral("123"), QStringLiteral("ts")),
              "http://panel.example:8080/timeshift/john.doe/s3cr-et_X/89/2024-03-05:20-00/123.ts");

    // The start is written in its own zone, not converted to UTC.
    const QDateTime paris(QDate(2024, 3, 5), QTime(20, 30), QTimeZone(3600));
    EXPECT_EQ(xtreamTimeshiftUrl(plain, paris, paris.addSecs(45 * 60), QStringLiteral("9"), QStringLiteral("m3u8")),
              "http://panel.example:8080/timeshift/john.doe/s3cr-et_X/45/2024-03-05:20-30/9.m3u8");

    // A stream id that would change the path is encoded; an extension that is not plain
    // letters and digits becomes "ts" rather than a path of the user's making.
    const QStringList segments = decodedPathSegments(
        xtreamTimeshiftUrl(plain, start, start.addSecs(600), QStringLiteral("7/../x"), QStringLiteral("mp4")));
    // Empty start, "timeshift", user, password, minutes, start time and file name make seven. Bare
    // slashes in the id would add two more.
    ASSERT_EQ(segments.size(), 7) << segments.join(u'|').toStdString();
    EXPECT_EQ(segments[6], "7/../x.mp4");
    // Letter case is kept, so "TS" stays "TS". A trailing blank, an accented letter or any
    // punctuation rejects the whole text: it is replaced by "ts", not trimmed to its usable part.
    const struct {
        const char *format;
        const char *extension;
    } formats[] = {{"m3u8", "m3u8"}, {"TS", "TS"}, {"mp4", "mp4"}, {"", "ts"}, {"m3u8?x=1", "ts"},
                   {"../../a", "ts"}, {"ts ", "ts"}, {"mkv#", "ts"}, {"é", "ts"}};
    for (const auto &f : formats) {
        EXPECT_EQ(timeshiftExtension(QString::fromUtf8(f.format)), QString::fromUtf8(f.extension)) << f.format;
        // The full URL is checked as well, to show that the builder applies the same rule to the
        // format it is given.
        EXPECT_TRUE(xtreamTimeshiftUrl(plain, start, start.addSecs(600), QStringLiteral("9"), QString::fromUtf8(f.format))
                        .endsWith(QStringLiteral("/9.") + QString::fromUtf8(f.extension)))
            << f.format;
    }
}

TEST(XtreamUrls, ServerStreamIdOfAnItem)
{
    ContentItem withOriginal(QStringLiteral("abc_123"), QStringLiteral("Chan"), std::nullopt, QString());
    // When the item carries the panel's own id, that is the id returned.
    withOriginal.extra.insert(QStringLiteral("original_id"), QStringLiteral("123"));
    EXPECT_EQ(xtreamServerStreamId(withOriginal), "123");

    // Without original_id the text after the last underscore counts. The part before it may
    // contain underscores itself, so cutting at the first one would give "b2_456".
    ContentItem profileScoped(QStringLiteral("5f1e_b2_456"), QStringLiteral("Chan"), std::nullopt, QString());
    EXPECT_EQ(xtreamServerStreamId(profileScoped), "456");

    // An id without an underscore is taken whole.
    ContentItem bare(QStringLiteral("789"), QStringLiteral("Chan"), std::nullopt, QString());
    EXPECT_EQ(xtreamServerStreamId(bare), "789");
}
