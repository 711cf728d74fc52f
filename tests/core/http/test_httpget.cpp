#include "core/http/httpclient.h"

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
    const auto result = runTask(httpGet(&client, QUrl(server.url("/live/bob/hunter2/1.ts?password=hunter2"))));
    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(result.errorMessage().contains("hunter2")) << result.errorMessage().toStdString();
    EXPECT_EQ(redactUrl("http://h/series/u/p/5.mkv"), "http://h/series/***/***/5.mkv");
    EXPECT_EQ(redactUrl("http://bob:pw@h/list.m3u"), "http://bob:***@h/list.m3u");
    EXPECT_EQ(redactUrl("http://h/xmltv.php?username=u&password=p&x=1"),
              "http://h/xmltv.php?username=u&password=***&x=1");
}

// The announced length, from raw header values; after a followed redirect Qt 6.4 joins the
// redirect's values and the final response's.
TEST(HttpGet, AnnouncedBodyLengthReadsTheFinalResponsesValue)
{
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
