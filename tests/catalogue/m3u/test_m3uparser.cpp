/*
 * Checks parseM3u, which turns playlist text into a list of items, from several sides. A table of
 * small inputs pins down each parsing rule, and playlists read from disk cover irregular real
 * layouts. Item ids are recomputed with QUuid from the account and URL, and further tests drop
 * lists and edit strings to show that items and their texts live independently of each other. At
 * the end a slow parser written with QString and a regular expression acts as the model: both
 * parsers read the same pseudo-random texts and must agree on each field they share. Most tests go
 * through parseOk, then assert the item count before they index into the list.
 */
#include "catalogue/m3u/m3uparser.h"
#include "catalogue/m3u/stableitemids.h"

#include "support/qtprinters.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace kelm;

namespace {

// The account takes part in the item ids, so tests that compute an id themselves or compare
// accounts pass their own value instead of this one.
const QString kAccount = QStringLiteral("profile-1");

// The returned items must not depend on the input bytes: many callers pass a temporary that is
// destroyed before they look at the list.
ContentList parseOk(const QByteArray &text, const QString &account = kAccount)
{
    Result<ContentList> items = parseM3u(QByteArrayView(text), account);
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void. After a failure the caller receives an empty list, and its own size check
    // stops it before any indexing.
    EXPECT_TRUE(items.ok()) << (items.ok() ? std::string() : items.errorMessage().toStdString());
    return items.ok() ? std::move(items).value() : ContentList{};
}

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(KELM_SOURCE_DIR "/tests/data/m3u/") + QLatin1String(name));
    // If the file can't be opened the test is marked as failed and goes on with empty text, so the
    // item count checked by the caller fails too.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// none() means the attribute was absent, while text("") means it was present with an empty value.
// The optional keeps the two apart, which comparing plain strings could not do, since Qt treats a
// null and an empty QString as equal.
std::optional<QString> none() { return std::nullopt; }
std::optional<QString> text(const char *utf8) { return QString::fromUtf8(utf8); }

// Rows of the table fill these members by position, so a new member belongs at the end with a
// default. Trailing members left out of a row expect the item to have no such value.
struct Expected {
    const char *name;
    std::optional<QString> group;
    const char *url;
    std::optional<QString> logo = std::nullopt;
    std::optional<QString> epgId = std::nullopt;
    // The stream's own request headers, kept in extra.
    std::optional<QString> userAgent = std::nullopt;
    std::optional<QString> referrer = std::nullopt;
};

// Gives nullopt when the key is absent, so a missing header compares equal to an Expected member
// left at its default. A value of another type is reported as a failure before it is converted.
std::optional<QString> extraText(const ContentItem &item, const char *key)
{
    const BoxValue *value = item.extra.find(QString::fromLatin1(key));
    if (!value)
        return std::nullopt;
    EXPECT_TRUE(value->isText()) << key;
    return value->toText();
}

// The label only appears in gtest's output. No name generator is given, so the generated tests are
// numbered by position, and a case inserted in the middle renumbers those after it.
struct ParseCase {
    const char *label;
    QByteArray input;
    std::vector<Expected> items;
};

// gtest finds this function by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. Without it a failing case would be printed as a dump of the struct's raw bytes.
void PrintTo(const ParseCase &c, std::ostream *os) { *os << c.label; }

class M3uParseCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(M3uParseCases, BuildsTheExpectedItems)
{
    const ParseCase &c = GetParam();
    const ContentList items = parseOk(c.input);
    // Fatal, since the loop below indexes both lists with the same counter.
    ASSERT_EQ(items.size(), c.items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        const ContentItem &item = *items[i];
        const Expected &want = c.items[i];
        EXPECT_EQ(item.name, QString::fromUtf8(want.name));
        EXPECT_EQ(item.group, want.group);
        EXPECT_EQ(item.url, QString::fromUtf8(want.url));
        EXPECT_EQ(item.logo, want.logo);
        EXPECT_EQ(item.epgId, want.epgId);
        EXPECT_FALSE(item.flag);
        EXPECT_EQ(item.schemaVersion, 2);
        EXPECT_EQ(extraText(item, "http_user_agent"), want.userAgent);
        EXPECT_EQ(extraText(item, "http_referrer"), want.referrer);
        // Counts the headers the case expects, so any further key in extra fails: 0 for a plain
        // entry, 1 with only a referrer, 2 with both. The two lookups above would not notice an
        // unexpected key.
        EXPECT_EQ(item.extra.size(), int(want.userAgent.has_value()) + int(want.referrer.has_value()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, M3uParseCases,
    ::testing::Values(
        ParseCase{"lf",
                  "#EXTM3U\n#EXTINF:-1 tvg-id=\"a.fr\" tvg-logo=\"http://l/a.png\" group-title=\"News\",A\nhttp://s/a\n",
                  {{"A", text("News"), "http://s/a", text("http://l/a.png"), text("a.fr")}}},
        ParseCase{"cr only",
                  "#EXTM3U\r#EXTINF:-1 tvg-id=\"a.fr\" tvg-logo=\"http://l/a.png\" group-title=\"News\",A\rhttp://s/a\r",
                  {{"A", text("News"), "http://s/a", text("http://l/a.png"), text("a.fr")}}},
        ParseCase{"crlf and mixed ends",
                  "#EXTM3U\r\n#EXTINF:-1,A\r\nhttp://s/a\n#EXTINF:-1,B\rhttp://s/b",
                  {{"A", text("Général"), "http://s/a"}, {"B", text("Général"), "http://s/b"}}},
        ParseCase{"keys in any case",
                  "#EXTINF:-1 TVG-ID=\"x.id\" Group-Title=\"Sport\" Tvg-Logo=\"L\",X\nhttp://s/x\n",
                  {{"X", text("Sport"), "http://s/x", text("L"), text("x.id")}}},
        ParseCase{"empty values are texts, not none",
                  "#EXTINF:-1 tvg-logo=\"\" tvg-id=\"\" group-title=\"\",X\nhttp://s/x\n",
                  {{"X", text(""), "http://s/x", text(""), text("")}}},
        ParseCase{"later duplicate key wins",
                  "#EXTINF:-1 group-title=\"One\" group-title=\"Two\",X\nhttp://s/x\n",
                  {{"X", text("Two"), "http://s/x"}}},
        ParseCase{"comma in the title",
                  "#EXTINF:-1 group-title=\"G\",News, Weather, Sport\nhttp://s/x\n",
                  {{"News, Weather, Sport", text("G"), "http://s/x"}}},
        ParseCase{"comma inside an attribute value is not the name's start",
                  "#EXTINF:-1 tvg-language=\"English,French\" tvg-name=\"A, B\" group-title=\"G\",Channel 3\nhttp://s/x\n",
                  {{"Channel 3", text("G"), "http://s/x"}}},
        ParseCase{"no comma",
                  "#EXTINF:-1 group-title=\"G\"\nhttp://s/x\n",
                  {{"Chaîne sans nom", text("G"), "http://s/x"}}},
        ParseCase{"unclosed value",
                  "#EXTINF:-1 tvg-id=\"a\" group-title=\"G,X\nhttp://s/x\n",
                  {{"X", text("Général"), "http://s/x", none(), text("a")}}},
        ParseCase{"url without #EXTINF",
                  "#EXTM3U\nhttp://host/path/stream.m3u8?a=b.c\nhttp://host/dir/\nhttp://host/dir/.hidden\n",
                  {{"stream", none(), "http://host/path/stream.m3u8?a=b.c"},
                   {"Channel 2", none(), "http://host/dir/"},
                   {"Channel 3", none(), "http://host/dir/.hidden"}}},
        ParseCase{"two #EXTINF lines in a row: the second wins",
                  "#EXTINF:-1 tvg-id=\"first\" tvg-logo=\"L1\" group-title=\"G1\",First\n"
                  "#EXTINF:-1 group-title=\"G2\",Second\nhttp://s/x\n",
                  {{"Second", text("G2"), "http://s/x"}}},
        ParseCase{"pending values are used once",
                  "#EXTINF:-1 tvg-id=\"a\" group-title=\"G\",A\nhttp://s/a.ts\nhttp://s/b.ts\n",
                  {{"A", text("G"), "http://s/a.ts", none(), text("a")}, {"b", none(), "http://s/b.ts"}}},
        ParseCase{"other # lines change nothing",
                  "#EXTINF:-1 group-title=\"G\",A\n#KODIPROP:x=y\n#EXTVLCOPT:network-caching=1000\n"
                  "#EXTGRP:Other\n#extinf:-1,lower\n# comment, with comma\nhttp://s/a\n",
                  {{"A", text("G"), "http://s/a"}}},
        ParseCase{"stream headers from #EXTVLCOPT lines belong to the next entry only",
                  "#EXTINF:-1 group-title=\"G\",A\n#EXTVLCOPT:http-referrer=http://r/\n"
                  "#EXTVLCOPT:http-user-agent=Mozilla/5.0 (X11; Linux) Gecko\nhttp://s/a\n"
                  "#EXTINF:-1 group-title=\"G\",B\nhttp://s/b\n",
                  {{"A", text("G"), "http://s/a", none(), none(), text("Mozilla/5.0 (X11; Linux) Gecko"), text("http://r/")},
                   {"B", text("G"), "http://s/b"}}},
        ParseCase{"stream headers before the #EXTINF line, and the later of two",
                  "#EXTVLCOPT:http-user-agent=Old\n#EXTVLCOPT:  http-user-agent=VLC/3.0.20 LibVLC/3.0.20\n"
                  "#EXTINF:-1,A\n#EXTINF:-1,B\nhttp://s/b\n",
                  {{"B", text("Général"), "http://s/b", none(), none(), text("VLC/3.0.20 LibVLC/3.0.20")}}},
        ParseCase{"stream headers without #EXTINF; empty values and other spellings are ignored",
                  "#EXTVLCOPT:http-referrer=\n#EXTVLCOPT:http-user-agent=  \n#extvlcopt:http-referrer=http://x\n"
                  "#EXTVLCOPT:HTTP-REFERRER=http://y\n#EXTVLCOPT:http-referrer=http://r/?a=b|c\nhttp://s/name.ts\n",
                  {{"name", none(), "http://s/name.ts", none(), none(), none(), text("http://r/?a=b|c")}}},
        ParseCase{"a header suffix stays in the URL",
                  "#EXTINF:-1,A\nhttp://s/a.m3u8|User-Agent=Mozilla/5.0&Referer=http://r/\n",
                  {{"A", text("Général"), "http://s/a.m3u8|User-Agent=Mozilla/5.0&Referer=http://r/"}}},
        ParseCase{"lower-case #extinf is only a comment",
                  "#extinf:-1 group-title=\"G\",Lower\nhttp://s/name.ts\n",
                  {{"name", none(), "http://s/name.ts"}}},
        ParseCase{"short lines are skipped, three characters make a URL",
                  "#EXTINF:-1,A\nab\n\xC3\xA9\xC3\xA9\nabc\n",
                  {{"A", text("Général"), "abc"}}},
        ParseCase{"white space around lines, names and URLs",
                  "  #EXTINF: -1   tvg-id=\"a\"    group-title=\"G\",   Spaced Name \t\n \t http://s/a \t\n",
                  {{"Spaced Name", text("G"), "http://s/a", none(), text("a")}}},
        ParseCase{"unicode white space is trimmed like ASCII",
                  "#EXTINF:-1,\xC2\xA0Name\xE3\x80\x80\n\xE2\x80\x83http://s/a\xC2\xA0\n",
                  {{"Name", text("Général"), "http://s/a"}}},
        ParseCase{"byte-order mark before the header",
                  "\xEF\xBB\xBF#EXTM3U\n#EXTINF:-1,A\nhttp://s/a\n",
                  {{"A", text("Général"), "http://s/a"}}},
        ParseCase{"byte-order mark before the first #EXTINF",
                  "\xEF\xBB\xBF#EXTINF:-1 group-title=\"G\",A\nhttp://s/a\n",
                  {{"A", text("G"), "http://s/a"}}},
        ParseCase{"attributes are searched on the whole line",
                  "#EXTINF:-1,Title tvg-id=\"late\"\nhttp://s/a\n",
                  {{"Title tvg-id=\"late\"", text("Général"), "http://s/a", none(), text("late")}}},
        ParseCase{"empty text", "", {}},
        ParseCase{"header only", "#EXTM3U\n\n", {}}));

// One bad byte sequence rejects the whole text, with no partial list, and the error must carry a
// message.
TEST(M3uParser, RejectsTextThatIsNotUtf8)
{
    // In the first text 0xE9 announces a three-byte sequence but a line end follows. In the second
    // the input ends right after the lead byte 0xC3, which catches a decoder that checks only
    // complete sequences.
    for (const QByteArray &bad : {QByteArray("#EXTM3U\n#EXTINF:-1,Caf\xE9\nhttp://s/a\n"),
                                  QByteArray("#EXTINF:-1,A\nhttp://s/\xC3")}) {
        const Result<ContentList> items = parseM3u(QByteArrayView(bad), kAccount);
        ASSERT_FALSE(items.ok());
        EXPECT_FALSE(items.errorMessage().isEmpty());
    }
}

// Here the mark is already a decoded character, not three bytes. Left in place, it would keep the
// first line from starting with "#", so "#EXTM3U" would be taken for a URL and the list would hold
// two items instead of one.
TEST(M3uParser, TextOverloadStripsAByteOrderMark)
{
    const QString text = QChar(0xFEFF) + QStringLiteral("#EXTM3U\n#EXTINF:-1,Élan\nhttp://s/a\n");
    const Result<ContentList> items = parseM3u(QStringView(text), kAccount);
    ASSERT_TRUE(items.ok());
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ(items->front()->name, QStringLiteral("Élan"));
}

TEST(M3uParser, NonAsciiTextsSurviveDecoding)
{
    // Long enough to go through the wide fast path and the fallback in one value.
    const QByteArray name = "Ciné+ Frisson HD | الجزيرة | 中央电视台 | 📺 very long name to cross sixteen-byte chunks";
    const ContentList items = parseOk("#EXTINF:-1 group-title=\"Télé Québec\" tvg-id=\"é.id\",\xEF\xBB\xBF" + name
                                      + "\nhttp://s/ü/\xE4\xB8\xAD.ts\n");
    ASSERT_EQ(items.size(), 1u);
    // The mark is put in front by hand because QString::fromUtf8 would drop it if it stood at the
    // start of the bytes.
    EXPECT_EQ(items[0]->name, QChar(0xFEFF) + QString::fromUtf8(name)); // a mark inside a line is text
    EXPECT_EQ(items[0]->group, QStringLiteral("Télé Québec"));
    EXPECT_EQ(items[0]->epgId, QStringLiteral("é.id"));
    EXPECT_EQ(items[0]->url, QStringLiteral("http://s/ü/中.ts"));
}

TEST(M3uParser, RealPlaylistWithIrregularSpacingAndDurations)
{
    const ContentList items = parseOk(fixture("example.m3u8"));
    ASSERT_EQ(items.size(), 50u);
    // Leading spaces, "#EXTINF: -1", wide gaps between attributes, a blank line before the URL.
    EXPECT_EQ(items[1]->name, QStringLiteral("Channel 2"));
    EXPECT_EQ(items[1]->group, QStringLiteral("Général"));
    EXPECT_EQ(items[1]->logo, QStringLiteral("http://website.com/channel2logo.png"));
    EXPECT_EQ(items[1]->epgId, QStringLiteral("Channel2"));
    EXPECT_EQ(items[1]->url, QStringLiteral("http://server:port/channel2"));
    // A positive duration is read like -1.
    EXPECT_EQ(items[4]->name, QStringLiteral("Channel 5"));
    EXPECT_EQ(items[4]->group, QStringLiteral("Entertainment"));
    // Item 0 must have channel1 and item 49 channel50, so this also proves that no entry was
    // skipped, doubled or moved.
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i]->url, QStringLiteral("http://server:port/channel%1").arg(i + 1));
}

// The last entry has a comma inside a quoted value. Cutting at the first comma of the line would
// make the name start with the second language.
TEST(M3uParser, RealPlaylistWithCommentsAndLanguageLists)
{
    const ContentList items = parseOk(fixture("comments.m3u8"));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2]->name, QStringLiteral("Channel 3")); // tvg-language="English,French"
    EXPECT_EQ(items[2]->group, QStringLiteral("Movies"));
    EXPECT_EQ(items[2]->epgId, QStringLiteral("Channel3"));
}

TEST(M3uParser, RealPlaylistsKeepUrlsAndTitlesVerbatim)
{
    const ContentList nl = parseOk(fixture("nl_playlist_format.m3u"));
    ASSERT_EQ(nl.size(), 5u);
    EXPECT_EQ(nl[0]->name, QStringLiteral("NPO 2 (302p) [Geo-blocked]"));
    EXPECT_EQ(nl[0]->epgId, QStringLiteral("NPO2.nl"));
    // Its #EXTVLCOPT lines give the first entry its request headers; #KODIPROP lines are not ours.
    EXPECT_EQ(extraText(*nl[0], "http_referrer"), QStringLiteral("http://imn.iq"));
    EXPECT_EQ(extraText(*nl[0], "http_user_agent"),
              QStringLiteral("Mozilla/5.0 (iPhone; CPU iPhone OS 12_2 like Mac OS X) AppleWebKit/605.1.15 "
                             "(KHTML, like Gecko) Mobile/15E148"));
    // With the two lookups above, a size of 2 shows that the #KODIPROP lines added no key of their
    // own.
    EXPECT_EQ(nl[0]->extra.size(), 2);
    for (size_t i = 1; i < nl.size(); ++i)
        EXPECT_TRUE(nl[i]->extra.isEmpty()) << i;
    // Header options after "|" are part of the URL line; the player reads them.
    EXPECT_TRUE(nl[0]->url.startsWith(
        QStringLiteral("http://stream.tvtap.net:8081/live/nl-npo2.stream/playlist.m3u8?|Referer=\"https://referer.xyz/\"|")));
    EXPECT_TRUE(nl[0]->url.endsWith(QStringLiteral("|Origin=\"https://origin.xyz\"")));
    // An empty tvg-id has to arrive as an empty text. An optional without a value would not equal
    // the empty string, so this fails if the attribute is dropped.
    EXPECT_EQ(nl[4]->epgId, QStringLiteral(""));

    // Percent escapes must reach the item undecoded, because decoding changes what the URL means:
    // "a%2Fb" would turn from one path part into two, and "id=1%232" would become "id=1#2", where
    // "#2" is a fragment.
    const ContentList escapes = parseOk(fixture("reserved_escapes.m3u"));
    ASSERT_EQ(escapes.size(), 4u);
    EXPECT_EQ(escapes[0]->url, QStringLiteral("http://example.com/TVP%20Wilno%20HD/index.m3u8"));
    EXPECT_EQ(escapes[1]->url, QStringLiteral("http://example.com/a%2Fb/index.m3u8"));
    EXPECT_EQ(escapes[2]->url, QStringLiteral("http://example.com/index.m3u8?id=1%232"));
    EXPECT_EQ(escapes[3]->url,
              QStringLiteral("http://example.com/index.m3u8?name=TV%2B&url=http%3A%2F%2Fexample.org%2Fa.m3u8%3Fk%3D1%26exp%3D2"));

    const ContentList badEscape = parseOk(fixture("bad_encoding.m3u"));
    ASSERT_EQ(badEscape.size(), 1u);
    // "%ZZ" is no valid escape, yet it neither fails the parse nor gets rewritten, for instance to
    // "%25ZZ".
    EXPECT_EQ(badEscape[0]->url, QStringLiteral("http://example.com/a%ZZ"));

    const ContentList pipe = parseOk(fixture("quality_pipe.m3u"));
    ASSERT_EQ(pipe.size(), 1u);
    EXPECT_EQ(pipe[0]->name, QStringLiteral("Example (720|)"));
}

// ---- stable ids ----

QStringList idsOf(const ContentList &items)
{
    QStringList ids;
    for (const auto &item : items)
        ids << item->id;
    return ids;
}

TEST(M3uItemIds, AreNameBasedUuidsOfAccountAndUrl)
{
    // URL lengths around the 64-byte block edges of the hash, an odd count (one id is
    // hashed alone) and one URL longer than the paired path takes.
    QByteArray text = "#EXTM3U\n";
    std::vector<QByteArray> urls;
    // Gives 28 lengths, from 10 to 199 in steps of 7, so the URLs are 19 to 208 bytes long. The
    // hash input is 16 bytes longer, since a version 5 UUID hashes the namespace before the name.
    for (int length = 10; length < 200; length += 7)
        urls.push_back("http://h/" + QByteArray(length, 'a' + char(length % 26)));
    // Placed among the short URLs, so that the long one is handled between ordinary neighbours. It
    // also raises the count from 28 to 29.
    urls.insert(urls.begin() + 5, "http://h/" + QByteArray(900, 'z'));
    for (const QByteArray &url : urls)
        text += "#EXTINF:-1,N\n" + url + "\n";

    const ContentList items = parseOk(text, QStringLiteral("acc-42"));
    ASSERT_EQ(items.size(), urls.size());
    // Guards the test's own data: after a change to the lengths above, an even count would
    // silently lose the case of one id hashed alone.
    ASSERT_EQ(items.size() % 2, 1u);
    // Ids are built in two steps. The account is hashed in the application's namespace, and the
    // resulting UUID is the namespace for that account's URLs, so equal URLs in two accounts get
    // different ids.
    const QUuid accountNs = QUuid::createUuidV5(StableItemIds::appNamespace(), QByteArray("acc-42"));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(urls[i].size());
        const QUuid expected = QUuid::createUuidV5(accountNs, urls[i]);
        EXPECT_EQ(items[i]->id, expected.toString(QUuid::WithoutBraces));
        // QUuid::Sha1 is version 5, the SHA-1 name-based kind.
        EXPECT_EQ(QUuid::fromString(items[i]->id).version(), QUuid::Sha1);
    }
}

TEST(M3uItemIds, UrlsOfOneServerGiveTheSameIdsAsWholeUrls)
{
    // Providers' URLs share long beginnings (host, account, path), which the id hashing
    // reuses between items: vary the tail length across block edges, change server in the
    // middle of a pair and between pairs, and include beginnings of exactly 48 bytes.
    const QByteArray serverA = "http://line.provider.tv:8080/live/sub8231/Xk3p9QwZ/"; // 51 bytes
    const QByteArray serverB = "http://line.provider.tv:8080/live/sub8231/Xk3p9Qw/"; // differs at 49
    const QByteArray exact48 = "http://other.example.net:80/movie/abcdefghijklm/"; // 48 bytes
    // The 48 matters because the 16 namespace bytes plus 48 URL bytes fill exactly one 64-byte
    // hash block. The check keeps an edit of the literal from moving the case off that edge.
    ASSERT_EQ(exact48.size(), 48);
    std::vector<QByteArray> urls;
    // Sixteen URLs with the same first 48 bytes and growing tails, so the block after the shared
    // beginning is filled to different degrees and then overflows into further ones.
    for (int tail = 0; tail < 140; tail += 9)
        urls.push_back(serverA + QByteArray::number(1000000 + tail) + QByteArray(tail, 'x') + ".ts");
    // serverA and serverB agree in their first 48 bytes and so in their first hash block. The ids
    // come out right only if the differing bytes after it are still hashed for each URL.
    urls.push_back(serverB + "1.ts");
    urls.push_back(serverA + "2.ts");
    // Nothing is left after the shared beginning here, so the remaining input is only the hash's
    // padding. The next URL adds a single byte.
    urls.push_back(exact48);
    urls.push_back(exact48 + "7");
    urls.push_back(serverB + "3.ts");
    urls.push_back(serverB + QByteArray(600, 'q'));
    // One byte short of 48: with the namespace it makes 63 bytes, so there is no full first block
    // to reuse even though the text matches serverA.
    urls.push_back(serverA.left(47));
    urls.push_back(serverA + "4.ts");
    QByteArray text = "#EXTM3U\n";
    for (const QByteArray &url : urls)
        text += "#EXTINF:-1,N\n" + url + "\n";

    const ContentList items = parseOk(text, QStringLiteral("acc-7"));
    ASSERT_EQ(items.size(), urls.size());
    const QUuid accountNs = QUuid::createUuidV5(StableItemIds::appNamespace(), QByteArray("acc-7"));
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i]->id, QUuid::createUuidV5(accountNs, urls[i]).toString(QUuid::WithoutBraces))
            << urls[i].constData();
}

// Repeated parses must give equal ids, so an id can't come from a random source or from state left
// by an earlier parse.
TEST(M3uItemIds, StayTheSameAcrossParsesAndDifferPerAccount)
{
    const QByteArray text = fixture("example.m3u8");
    const QStringList first = idsOf(parseOk(text, QStringLiteral("p1")));
    EXPECT_EQ(idsOf(parseOk(text, QStringLiteral("p1"))), first);
    const QStringList other = idsOf(parseOk(text, QStringLiteral("p2")));
    ASSERT_EQ(other.size(), first.size());
    for (int i = 0; i < first.size(); ++i)
        EXPECT_NE(other[i], first[i]);
    // A set drops repeats, so equal sizes mean that no two entries of the playlist share an id.
    EXPECT_EQ(std::set<QString>(first.begin(), first.end()).size(), size_t(first.size()));
}

TEST(M3uItemIds, DuplicateUrlsAreToldApartByName)
{
    const QByteArray a = "#EXTINF:-1 group-title=\"FR\",TF1\nhttp://s/1.ts\n";
    const QByteArray b = "#EXTINF:-1 group-title=\"Sport\",TF1 Sport\nhttp://s/1.ts\n";
    const QByteArray c = "#EXTINF:-1,Other\nhttp://s/2.ts\n";
    // The two lists hold the same entries in opposite order, so forward index 0 corresponds to
    // backward index 2. An id that depended on which duplicate came first would differ between
    // them.
    const ContentList forward = parseOk(a + b + c);
    const ContentList backward = parseOk(c + b + a);
    ASSERT_EQ(forward.size(), 3u);
    EXPECT_NE(forward[0]->id, forward[1]->id);
    // The same channel keeps its id when the provider reorders the list.
    EXPECT_EQ(forward[0]->id, backward[2]->id);
    EXPECT_EQ(forward[1]->id, backward[1]->id);
    EXPECT_EQ(forward[2]->id, backward[0]->id);
    // A channel with its own URL is not affected by duplicates elsewhere.
    EXPECT_EQ(parseOk(c).front()->id, forward[2]->id);

    // Entries that agree in URL and name as well still get ids of their own.
    const ContentList same = parseOk(a + a + a);
    const QStringList ids = idsOf(same);
    EXPECT_EQ(std::set<QString>(ids.begin(), ids.end()).size(), 3u);
    // The ids of full duplicates must be repeatable as well as distinct, so they can't be drawn at
    // random on each parse.
    EXPECT_EQ(idsOf(parseOk(a + a + a)), ids);
}

// Items and texts of a large playlist share big blocks of memory. Whatever survives the
// list, a few items here, a few strings there, dropped on another thread, stays intact.
TEST(M3uParser, ItemsAndTextsOutliveTheListInAnyOrder)
{
    constexpr int kCount = 40'000; // several blocks of items and of texts
    QByteArray text = "#EXTM3U\n";
    for (int i = 0; i < kCount; ++i)
        text += "#EXTINF:-1 tvg-id=\"e" + QByteArray::number(i) + "\" group-title=\"G\",Chaîne "
            + QByteArray::number(i) + "\nhttp://s.example/live/u/p/" + QByteArray::number(i) + ".ts\n";
    ContentList items = parseOk(text);
    ASSERT_EQ(items.size(), size_t(kCount));

    // Takes the first two neighbours, the last entry and some far from both ends, so that
    // survivors sit beside dropped items in different places of the list.
    const std::vector<int> keptIndexes = {0, 1, 9'999, 20'000, kCount - 1};
    ContentList kept;
    for (int i : keptIndexes)
        kept.push_back(items[size_t(i)]);
    // These copies hold on to strings only, not to their items, which tests that a text survives
    // after its item is destroyed. Steps of 4,999 give nine names, the last from item 39,992.
    QStringList names;
    for (int i = 0; i < kCount; i += 4'999)
        names << items[size_t(i)]->name;
    // The second half stays alive through this list when items is cleared. The first half is
    // therefore released on this thread and the second on the other, apart from the kept items.
    ContentList later(items.begin() + kCount / 2, items.end());
    items.clear();
    // The join has to come before the checks, both because the lambda refers to a local variable
    // and so that the release on the other thread is finished when the survivors are read.
    std::thread([&later] { later.clear(); }).join();

    for (size_t k = 0; k < kept.size(); ++k) {
        const QByteArray n = QByteArray::number(keptIndexes[k]);
        EXPECT_EQ(kept[k]->name, QString::fromUtf8("Chaîne " + n));
        EXPECT_EQ(kept[k]->url, QString::fromUtf8("http://s.example/live/u/p/" + n + ".ts"));
        EXPECT_EQ(kept[k]->epgId, QString::fromUtf8("e" + n));
        EXPECT_EQ(kept[k]->id.size(), 36);
    }
    // Entry j was taken from item j * 4,999, so names[2] must end in 9998.
    for (int j = 0; j < names.size(); ++j)
        EXPECT_EQ(names[j], QString::fromUtf8("Chaîne " + QByteArray::number(j * 4'999)));
}

TEST(M3uParser, ItemTextsBehaveAsIndependentStrings)
{
    ContentList items = parseOk("#EXTINF:-1 tvg-id=\"epg\" tvg-logo=\"logo\",Name\nhttp://s/url\n");
    ASSERT_EQ(items.size(), 1u);
    ContentItem &item = *items[0];
    const QString id = item.id;
    QString url = item.url;

    // The name first grows and is then written in place. The checks below show that neither spills
    // into the url, epgId or id of the same item.
    item.name.append(QStringLiteral(" changed"));
    item.name[0] = QLatin1Char('n');
    // Only the copy is edited. QString shares its data until a write, so the item's own url must
    // still start with "http".
    url.replace(0, 4, QStringLiteral("rtmp"));
    *item.logo += QStringLiteral("-x");

    EXPECT_EQ(item.name, QStringLiteral("name changed"));
    EXPECT_EQ(item.url, QStringLiteral("http://s/url"));
    EXPECT_EQ(url, QStringLiteral("rtmp://s/url"));
    EXPECT_EQ(item.logo, QStringLiteral("logo-x"));
    EXPECT_EQ(item.epgId, QStringLiteral("epg"));
    EXPECT_EQ(item.id, id);
    // Zero-terminated like any QString.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t *>(item.epgId->utf16())), QStringLiteral("epg"));

    // Texts outlive the item they came from, and the last owner of a block can grow its
    // slice in place or move it.
    const QString keptId = item.id;
    QString keptEpg = *item.epgId;
    // The reference named item must not be used from here on, since its item goes with the list.
    // Only the copied strings remain.
    items.clear();
    EXPECT_EQ(keptId, id);
    EXPECT_EQ(keptEpg, QStringLiteral("epg"));
    keptEpg += QStringLiteral("-more");
    EXPECT_EQ(keptEpg, QStringLiteral("epg-more"));
    keptEpg += QString(5000, QLatin1Char('z'));
    keptEpg.squeeze();
    // 3 characters of "epg", 5 of "-more" and 5000 of "z". The squeeze before it makes the string
    // give up spare capacity, which must leave the text unchanged.
    EXPECT_EQ(keptEpg.size(), 5008);
    EXPECT_TRUE(keptEpg.startsWith(QLatin1String("epg-morezz")));
    keptEpg.prepend(QStringLiteral(">"));
    EXPECT_TRUE(keptEpg.startsWith(QLatin1String(">epg-more")));
}

} // namespace

// ---- the fast scanner against a plain implementation of the same rules ----

namespace reference {

// Holds the fields that are compared with the real parser. Ids are absent because other tests
// check them against QUuid.
struct Item {
    QString name;
    std::optional<QString> group, url, logo, epgId, userAgent, referrer;
};

// The rules written the obvious way, on QString, for differential testing only.
std::vector<Item> parse(QString text)
{
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A key takes in every letter, digit and hyphen directly before the "=", so
    // "#EXTINF:-1tvg-id="a"" yields the key "-1tvg-id", which is ignored. A value without a
    // closing quote does not match at all.
    static const QRegularExpression attribute(QStringLiteral("([a-zA-Z0-9-]+)=\"([^\"]*)\""));
    std::vector<Item> items;
    bool pending = false;
    Item next;
    // Kept outside next, because each #EXTINF line resets next while headers read before that line
    // still belong to the coming URL.
    std::optional<QString> userAgent, referrer;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        // Trimming removes Unicode white space too, such as the no-break space.
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("#EXTVLCOPT:"))) {
            // 11 is the length of "#EXTVLCOPT:". After it only spaces and tabs are skipped, unlike
            // the wider trimming of the line itself.
            QStringView option = QStringView(line).mid(11);
            while (option.startsWith(u' ') || option.startsWith(u'\t'))
                option = option.mid(1);
            for (auto [name, value] : {std::pair(QLatin1String("http-user-agent="), &userAgent),
                                       std::pair(QLatin1String("http-referrer="), &referrer)})
                if (option.startsWith(name) && option.size() > name.size())
                    *value = option.mid(name.size()).toString();
            continue;
        }
        if (line.startsWith(QLatin1String("#EXTINF"))) {
            pending = true;
            // Starts from a fresh item, so nothing of an earlier #EXTINF line that never got a URL
            // is carried over.
            next = Item{};
            next.group = QStringLiteral("Général");
            // Start and end offsets of the quoted values, end excluded, for the comma search
            // below. Values of unknown keys are recorded too, as their commas must be skipped just
            // the same.
            std::vector<std::pair<qsizetype, qsizetype>> values;
            for (auto it = attribute.globalMatch(line); it.hasNext();) {
                const auto match = it.next();
                values.emplace_back(match.capturedStart(2), match.capturedEnd(2));
                const QString key = match.captured(1).toLower();
                if (key == QLatin1String("tvg-logo"))
                    next.logo = match.captured(2);
                else if (key == QLatin1String("group-title"))
                    next.group = match.captured(2);
                else if (key == QLatin1String("tvg-id"))
                    next.epgId = match.captured(2);
            }
            // The name starts after the first comma outside a quoted value. In "#EXTINF:-1
            // key="v,w",N" the value covers offsets 16 to 18, so the comma at 17 is passed over
            // and the one at 20 gives the name "N".
            qsizetype comma = -1;
            for (qsizetype i = 0; i < line.size() && comma < 0; ++i) {
                const bool inValue = std::any_of(values.begin(), values.end(),
                                                 [&](const auto &v) { return i >= v.first && i < v.second; });
                if (line[i] == QLatin1Char(',') && !inValue)
                    comma = i;
            }
            next.name = comma >= 0 ? line.mid(comma + 1).trimmed() : QStringLiteral("Chaîne sans nom");
            continue;
        }
        // Skipped lines leave pending and the stored headers alone, so a comment or a short line
        // may stand between #EXTINF and its URL. Length counts UTF-16 units, not bytes: "éé" is 2
        // and is skipped although it takes 4 bytes.
        if (line.startsWith(QLatin1Char('#')) || line.size() < 3)
            continue;
        if (!pending) {
            next = Item{};
            QString part = line.mid(line.lastIndexOf(QLatin1Char('/')) + 1);
            // Cuts at the first dot, not the last: "stream.m3u8?a=b.c" gives "stream", while
            // ".hidden" leaves an empty part and gets the numbered name.
            if (part.contains(QLatin1Char('.')))
                part = part.left(part.indexOf(QLatin1Char('.')));
            next.name = part.isEmpty() ? QStringLiteral("Channel %1").arg(items.size() + 1) : part;
        }
        next.url = line;
        // The exchange takes each header and empties the variable in one step, so it applies to
        // this URL and not to later ones.
        next.userAgent = std::exchange(userAgent, std::nullopt);
        next.referrer = std::exchange(referrer, std::nullopt);
        items.push_back(next);
        // A second URL without a new #EXTINF line then counts as bare: it gets a name from its own
        // path and no group.
        pending = false;
        next = Item{};
    }
    return items;
}

} // namespace reference

TEST(M3uParser, AgreesWithAPlainImplementationOnRandomText)
{
    // Fragments that stress the scanner: quotes, commas, keys, every line end, white space
    // of several widths, multi-byte text and runs that cross 16-byte boundaries.
    const std::vector<QByteArray> fragments = {
        "#EXTINF:-1", "#EXTINF:", "#extinf", "#EXTM3U", "#", " ", "\t", "\xC2\xA0", "\xE3\x80\x80",
        "\n", "\r", "\r\n", "\n\n", ",", ",", "\"", "\"", "=", "=\"", "tvg-id=\"", "group-title=\"",
        "TVG-LOGO=\"", "tvg-name=\"", "-", "x", "é", "中", "🎬", "http://h/p/", "stream.ts", ".",
        "/", "abcdefghijklmnopqrstuvwxyz0123456789", "key=\"v,w\"", "\xEF\xBB\xBF", "#EXTVLCOPT:",
        "http-user-agent=", "http-referrer=", "|User-Agent=a&Referer=b"};
    // The fixed seed makes each run produce the same texts, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        QByteArray text;
        // From 1 to 80 fragments. Each fragment is complete UTF-8, so any sequence of them is
        // valid and parseOk may insist on success.
        const int pieces = 1 + int(random() % 80);
        for (int i = 0; i < pieces; ++i)
            text += fragments[random() % fragments.size()];
        // Adds the generated text to every failure message of this round, as it is stored nowhere
        // else.
        SCOPED_TRACE(text.toStdString());

        // Decoded keeping a leading mark (QString::fromUtf8 drops it): the reference strips one.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        const std::vector<reference::Item> expected = reference::parse(decoder.decode(text));
        const ContentList items = parseOk(text);
        ASSERT_EQ(items.size(), expected.size());
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i]->name, expected[i].name);
            EXPECT_EQ(items[i]->group, expected[i].group);
            EXPECT_EQ(items[i]->url, expected[i].url);
            EXPECT_EQ(items[i]->logo, expected[i].logo);
            EXPECT_EQ(items[i]->epgId, expected[i].epgId);
            EXPECT_EQ(extraText(*items[i], "http_user_agent"), expected[i].userAgent);
            EXPECT_EQ(extraText(*items[i], "http_referrer"), expected[i].referrer);
        }
        // Stops after the first round that fails, since the EXPECT checks alone would let the
        // remaining rounds run on and bury the first mismatch.
        if (::testing::Test::HasFailure())
            return;
    }
}
