/*
 * Starts the fake panel and asks it over HTTP for the kinds of address the URL helpers build, then
 * compares the status and a piece of the body. A wrong password is refused in two ways: an API
 * action replies 200 with "auth" 0, while guide and stream addresses reply 401. At the end the
 * server switches its id style, and the same API address must then give ids as texts or as
 * numbers.
 */
#include "catalogue/xtream/xtreamurls.h"
#include "core/http/httpclient.h"

#include "support/fakextreamserver.h"
#include "support/waitfor.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <memory>

using namespace kelm;
using namespace kelm::test;

// The fake panel is shared by the catalogue, catch-up, guide and series tests: its own
// routes must answer as a real panel does.
TEST(FakeXtreamServer, AnswersLikeAPanel)
{
    // The slash in the password would split the path of a stream address if it went in unescaped,
    // so the stream cases also check the escaping.
    FakeXtreamServer server(QStringLiteral("demo"), QStringLiteral("pa/ss"));
    std::unique_ptr<QNetworkAccessManager> client(createAppHttpClient());
    const XtreamAccount good{server.host(), server.user(), server.pass()};
    // Host and user are right and only the password is wrong, so a refusal can come from nothing
    // else.
    const XtreamAccount bad{server.host(), server.user(), QStringLiteral("nope")};
    const auto get = [&](const QString &url) { return runTask(httpGet(client.get(), QUrl(url))); };
    const QDateTime start(QDate(2026, 12, 17), QTime(1, 0), Qt::UTC);

    // An unknown film and an unknown action still get status 200, so only the body tells them from
    // a real answer.
    const struct {
        const char *name;
        QString url;
        int status;
        const char *bodyContains;
    } cases[] = {
        {"account info", xtreamAccountInfoUrl(good), 200, "\"auth\":1"},
        {"vod info", xtreamApiUrl(good, QStringLiteral("get_vod_info")) + "&vod_id=20000", 200, "\"movie_data\""},
        {"missing film", xtreamApiUrl(good, QStringLiteral("get_vod_info")) + "&vod_id=1", 200, "{\"info\":[]}"},
        {"short EPG", xtreamApiUrl(good, QStringLiteral("get_short_epg")) + "&stream_id=10000", 200, "R2xvYmFsIEhlYWRsaW5lcw=="},
        {"unknown action", xtreamApiUrl(good, QStringLiteral("get_nothing")), 200, "[]"},
        {"refused API call", xtreamApiUrl(bad, QStringLiteral("get_live_streams")), 200, "\"auth\":0"},
        {"guide", xtreamXmltvUrl(good), 200, "<tv "},
        {"guide, wrong password", xtreamXmltvUrl(bad), 401, "Unauthorized"},
        {"live", xtreamLiveUrl(good, QStringLiteral("10000")), 200, "\x47"},
        {"episode", xtreamEpisodeUrl(good, QStringLiteral("80000"), QStringLiteral("mkv")), 200, "\x47"},
        {"timeshift", xtreamTimeshiftUrl(good, start, start.addSecs(3600), QStringLiteral("10000"), QStringLiteral("ts")), 200, "\x47"},
        {"live, wrong password", xtreamLiveUrl(bad, QStringLiteral("10000")), 401, "Unauthorized"},
    };
    for (const auto &c : cases) {
        const Result<HttpResponse> reply = get(c.url);
        // Stops before the reply is read, since a failed request has no response to look into.
        ASSERT_TRUE(reply.ok()) << c.name;
        EXPECT_EQ(reply->status, c.status) << c.name;
        EXPECT_TRUE(reply->body.contains(c.bodyContains)) << c.name << ": " << reply->body.left(200).toStdString();
    }

    // Ids in the style asked for.
    server.setIdStyle(FakeXtreamServer::IdStyle::Texts);
    // The style takes effect on the running server: texts come in quotes, numbers without.
    EXPECT_TRUE(get(xtreamApiUrl(good, QStringLiteral("get_live_streams")))->body.contains("\"stream_id\":\"10000\""));
    server.setIdStyle(FakeXtreamServer::IdStyle::Numbers);
    EXPECT_TRUE(get(xtreamApiUrl(good, QStringLiteral("get_live_streams")))->body.contains("\"category_id\":101"));
}
