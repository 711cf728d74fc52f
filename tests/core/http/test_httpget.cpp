/*
 * Checks the buffered GET, mostly against a loopback server on which a test scripts the reply for
 * a path. The test then runs httpGet to its end through runTask or tryRunTask and looks at both
 * sides: the result the caller gets and the request headers the server recorded. The cases cover
 * how a request ends when its client or connection goes, what error texts may show, how gzip
 * bodies are inflated and bounded, and how a profile's headers combine with the caller's. The
 * helpers redactUrl and announcedBodyLength are also called directly, on plain strings.
 */
#include "core/http/httpclient.h"
#include "core/http/httpprofile.h"

#include "support/gzip.h"
#include "support/loopbackhttpserver.h"
#include "support/waitfor.h"

#include <QNetworkAccessManager>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

TEST(HttpGet, EndsWithAnErrorWhenItsClientGoesAwayMidRequest)
{
    LoopbackHttpServer server;
    server.on("/stall", ScriptedResponse::text(QByteArray(1000, 'x')).stallAfter(10));
    auto *client = createAppHttpClient();
    HttpOptions options;
    // Far longer than the 5 s tryRunTask waits, so the idle limit cannot be what ends the request:
    // only the client's deletion can.
    options.idleTimeout = 30s;
    QTimer::singleShot(200ms, client, [client] { client->deleteLater(); });

    auto result = tryRunTask(httpGet(client, QUrl(server.url("/stall")), options), 5s);
    ASSERT_TRUE(result.has_value()) << "the request must end, not hang";
    EXPECT_FALSE(result->ok());
}

TEST(HttpGet, MasksSecretsInErrorTexts)
{
    LoopbackHttpServer server;
    server.onPrefix("/live/", ScriptedResponse::drop());
    QNetworkAccessManager client;
    // The password stands in the path and in the query, so the single check on the error text
    // covers both places.
    const auto result = runTask(httpGet(&client, QUrl(server.url("/live/bob/hunter2/1.ts?password=hunter2"))));
    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(result.errorMessage().contains("hunter2")) << result.errorMessage().toStdString();
    // In the path both segments after /series/ are masked; in the user info and the query the user
    // name stays and only the password goes.
    EXPECT_EQ(redactUrl("http://h/series/u/p/5.mkv"), "http://h/series/***/***/5.mkv");
    EXPECT_EQ(redactUrl("http://bob:pw@h/list.m3u"), "http://bob:***@h/list.m3u");
    EXPECT_EQ(redactUrl("http://h/xmltv.php?username=u&password=p&x=1"),
              "http://h/xmltv.php?username=u&password=***&x=1");
}

// The announced length, from raw header values; after a followed redirect Qt 6.4 joins the
// redirect's values and the final response's.
TEST(HttpGet, AnnouncedBodyLengthReadsTheFinalResponsesValue)
{
    // In a joined list the last value counts: "0, 3145745" gives 3145745. An empty, non-numeric or
    // negative length gives -1, and so does gzip, because the length then counts packed bytes.
    const struct {
        const char *length;
        const char *encoding;
        qint64 announced;
    } cases[] = {{"3145745", "", 3145745},   {"0, 3145745", "", 3145745}, {"", "", -1},
                 {"abc", "", -1},            {"-5", "", -1},              {"100", "gzip", -1},
                 {"0, 100", ", gzip", -1},   {" 42 ", "", 42}};
    for (const auto &c : cases)
        EXPECT_EQ(announcedBodyLength(c.length, c.encoding), c.announced) << c.length << " / " << c.encoding;
}

// A compressed body is inflated by httpGet itself, which checks that the stream reached its end:
// a body cut short is an error, never a shorter text, and the inflated size is bounded too.
TEST(HttpGet, InflatesGzipBodiesAndRefusesCutOrOversizedOnes)
{
    QByteArray text;
    for (int i = 0; i < 4000; ++i)
        text += "#EXTINF:-1,Chaine " + QByteArray::number(i) + "\nhttp://s/" + QByteArray::number(i) + ".ts\n";
    const QByteArray packed = gzipCompress(text);
    struct Case {
        const char *name;
        QByteArray body;
        qint64 limit;
        const char *said; // empty: a success with `text` as its body
    };
    // A gzip stream ends with a four-byte checksum and a four-byte length. Dropping four bytes
    // leaves all the compressed data in place, yet the body must still count as cut.
    const Case cases[] = {
        {"whole", packed, -1, ""},
        {"cut in half", packed.left(packed.size() / 2), -1, "tronquée"},
        {"trailer missing", packed.left(packed.size() - 4), -1, "tronquée"},
        {"not gzip at all", QByteArray("plain text"), -1, "tronquée"},
        {"inflates past the bound", packed, text.size() / 2, "trop grande"},
    };
    LoopbackHttpServer server;
    QNetworkAccessManager client;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.on("/list.m3u", ScriptedResponse::text(c.body).header("Content-Encoding", "gzip"));
        HttpOptions options;
        options.maxBodyBytes = c.limit;
        const auto result = runTask(httpGet(&client, QUrl(server.url("/list.m3u")), options));
        // Qt inflates a reply itself only when the request leaves Accept-Encoding to it; setting
        // the header is what brings the packed bytes to httpGet.
        EXPECT_EQ(server.lastRequest().header("Accept-Encoding"), "gzip");
        if (*c.said == 0) {
            ASSERT_TRUE(result.ok()) << result.errorMessage().toStdString();
            EXPECT_EQ(result->body, text);
            EXPECT_TRUE(result->header("Content-Encoding").isEmpty()) << "the headers describe the inflated body";
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_TRUE(result.errorMessage().contains(QString::fromUtf8(c.said))) << result.errorMessage().toStdString();
        }
    }
}

// A profile that asks for a plain body keeps asking for it when its caller brings headers of its own.
TEST(HttpGet, AProfilesOwnHeadersHoldUnderTheCallersOptions)
{
    LoopbackHttpServer server;
    server.on("/player_api.php", ScriptedResponse::text("{}"));
    HttpOptions options;
    options.headers = {{"X-Test", "1"}};
    // The options carry only X-Test, so the encoding and user agent checked below can come only
    // from the profile: the two header lists are merged.
    ASSERT_TRUE(runTask(httpGet(HttpProfile::PlayerApi, QUrl(server.url("/player_api.php")), options)).ok());
    EXPECT_EQ(server.lastRequest().header("Accept-Encoding"), "identity");
    EXPECT_EQ(server.lastRequest().header("X-Test"), "1");
    EXPECT_EQ(server.lastRequest().header("User-Agent"), "okhttp/4.9.1");
}
