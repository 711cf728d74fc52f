#include "core/http/httpprofile.h"

#include "support/loopbackhttpserver.h"
#include "support/waitfor.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

RecordedRequest requestThrough(HttpProfile profile, LoopbackHttpServer &server, const QString &path)
{
    const Result<HttpResponse> reply = runTask(httpGet(profile, QUrl(server.url(path))), 10s);
    EXPECT_TRUE(reply.ok()) << (reply.ok() ? "" : reply.errorMessage().toStdString());
    EXPECT_TRUE(server.waitForRequests(1, 5s, path));
    return server.requests(path).last();
}

// What goes on the wire is what the providers see; these are the bytes every call site sent
// before it named its profile.
TEST(HttpProfiles, EachProfileSendsItsHeaders)
{
    LoopbackHttpServer server;
    server.onPrefix(QStringLiteral("/"), ScriptedResponse::text("ok"));
    const struct {
        HttpProfile profile;
        const char *path;
        QByteArray userAgent; // empty: the platform's own
        QByteArray accept;    // empty: the platform's own
        QByteArray connection;
    } cases[] = {
        {HttpProfile::Catalogue, "/catalogue", "ZUZI Dederari Doz", "*/*", ""},
        {HttpProfile::PlayerApi, "/api", "okhttp/4.9.1", "", "close"},
        {HttpProfile::Guide, "/guide", "ZUZI Dederari Doz", "", ""},
        {HttpProfile::Playlist, "/playlist", "", "", ""},
        {HttpProfile::Images, "/image", "", "", ""},
        {HttpProfile::Metadata, "/metadata", "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const RecordedRequest r = requestThrough(c.profile, server, QString::fromLatin1(c.path));
        if (c.userAgent.isEmpty())
            EXPECT_NE(r.header("User-Agent"), QByteArray(StreamUserAgent));
        else
            EXPECT_EQ(r.header("User-Agent"), c.userAgent);
        if (!c.accept.isEmpty())
            EXPECT_EQ(r.header("Accept"), c.accept);
        if (!c.connection.isEmpty())
            EXPECT_EQ(r.header("Connection").toLower(), c.connection);
    }
    // The player API asks for a plain body; the others leave compression to the platform.
    EXPECT_EQ(server.requests(QStringLiteral("/api")).last().header("Accept-Encoding"), "identity");
    EXPECT_EQ(httpProfileOptions(HttpProfile::Streams).headers,
              (QList<QPair<QByteArray, QByteArray>>{{"User-Agent", "ZUZI Dederari Doz"}}));
}

TEST(HttpProfiles, OneSharedClientPerPurpose)
{
    QNetworkAccessManager *catalogue = sharedHttpClient(HttpProfile::Catalogue);
    EXPECT_EQ(sharedHttpClient(HttpProfile::Catalogue), catalogue);
    EXPECT_NE(sharedHttpClient(HttpProfile::PlayerApi), catalogue);
    EXPECT_NE(sharedHttpClient(HttpProfile::Images), sharedHttpClient(HttpProfile::Metadata));

    // Consecutive catalogue requests to one server share its connection; the player API's
    // "Connection: close" still gives every request a connection of its own.
    LoopbackHttpServer server;
    server.onPrefix(QStringLiteral("/"), ScriptedResponse::text("ok"));
    const RecordedRequest c1 = requestThrough(HttpProfile::Catalogue, server, QStringLiteral("/c1"));
    const RecordedRequest c2 = requestThrough(HttpProfile::Catalogue, server, QStringLiteral("/c2"));
    EXPECT_EQ(c1.connectionId, c2.connectionId);
    const RecordedRequest a1 = requestThrough(HttpProfile::PlayerApi, server, QStringLiteral("/a1"));
    const RecordedRequest a2 = requestThrough(HttpProfile::PlayerApi, server, QStringLiteral("/a2"));
    EXPECT_NE(a1.connectionId, a2.connectionId);
}

// Playlists, the player API and guides used a fresh client per request: sharing one must not
// make their requests carry cookies an earlier answer set.
TEST(HttpProfiles, OnlyTheProfilesThatAlwaysKeptCookiesKeepThem)
{
    LoopbackHttpServer server;
    server.on(QStringLiteral("/set"), ScriptedResponse::text("ok").header("Set-Cookie", "session=abc; Path=/"));
    server.on(QStringLiteral("/check"), ScriptedResponse::text("ok"));
    const struct {
        HttpProfile profile;
        bool keeps;
    } cases[] = {
        {HttpProfile::Playlist, false},
        {HttpProfile::PlayerApi, false},
        {HttpProfile::Guide, false},
        {HttpProfile::Catalogue, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.profile));
        server.clearRequests();
        requestThrough(c.profile, server, QStringLiteral("/set"));
        const RecordedRequest check = requestThrough(c.profile, server, QStringLiteral("/check"));
        EXPECT_EQ(check.header("Cookie").contains("session=abc"), c.keeps);
    }
}

// Clients made for other owners (the QML engine's) give plain requests the profile's headers
// and idle limit, and leave headers a request sets alone.
TEST(HttpProfiles, OwnClientsApplyTheProfileToPlainRequests)
{
    LoopbackHttpServer server;
    server.onPrefix(QStringLiteral("/"), ScriptedResponse::text("ok"));
    std::unique_ptr<QNetworkAccessManager> guide(createHttpClient(HttpProfile::Guide));
    const auto get = [&](QNetworkRequest request) {
        QNetworkReply *reply = guide->get(request);
        EXPECT_TRUE(waitFor([&] { return reply->isFinished(); }, 15s));
        reply->deleteLater();
        return reply->error();
    };

    EXPECT_EQ(get(QNetworkRequest(QUrl(server.url("/plain")))), QNetworkReply::NoError);
    EXPECT_EQ(server.requests(QStringLiteral("/plain")).last().header("User-Agent"), StreamUserAgent);

    QNetworkRequest own(QUrl(server.url("/own")));
    own.setRawHeader("User-Agent", "Probe/1.0");
    EXPECT_EQ(get(own), QNetworkReply::NoError);
    EXPECT_EQ(server.requests(QStringLiteral("/own")).last().header("User-Agent"), "Probe/1.0");

    std::unique_ptr<QNetworkAccessManager> images(createHttpClient(HttpProfile::Images));
    QNetworkReply *image = images->get(QNetworkRequest(QUrl(server.url("/image"))));
    EXPECT_EQ(image->request().transferTimeout(),
              int(httpProfileOptions(HttpProfile::Images).idleTimeout.count()));
    EXPECT_TRUE(waitFor([&] { return image->isFinished(); }, 15s));
    image->deleteLater();
}

} // namespace

// A server that trickles a byte now and then never trips an idle limit: every profile that asks
// a server for something bounds the whole request and the body it keeps. Streams is the media
// the engine plays for hours; it applies its own limits.
TEST(HttpProfiles, EveryRemoteCallHasATotalDeadlineAndABodyBound)
{
    const HttpProfile remote[] = {HttpProfile::Catalogue, HttpProfile::PlayerApi, HttpProfile::SeriesPage,
                                  HttpProfile::Playlist,  HttpProfile::Guide,     HttpProfile::Images,
                                  HttpProfile::Metadata,  HttpProfile::Updates};
    for (const HttpProfile profile : remote) {
        SCOPED_TRACE(int(profile));
        const HttpOptions options = httpProfileOptions(profile);
        EXPECT_GT(options.totalTimeout.count(), 0);
        EXPECT_GE(options.totalTimeout, options.idleTimeout);
        EXPECT_LE(options.totalTimeout, std::chrono::minutes(15));
        if (profile != HttpProfile::Guide) // streamed through the parser, bounded by what it inflates
            EXPECT_GT(options.maxBodyBytes, 0);
    }
    // What a real panel sends, with room: not the gigabyte that let three replies take 5 GB.
    EXPECT_LE(httpProfileOptions(HttpProfile::Catalogue).maxBodyBytes, qint64(200) << 20);
    EXPECT_LE(httpProfileOptions(HttpProfile::PlayerApi).maxBodyBytes, qint64(64) << 20);

    // The deadline holds against a reply that keeps a byte coming well inside the idle limit.
    LoopbackHttpServer server;
    server.on("/trickle", ScriptedResponse::text(QByteArray(100'000, 'x')).throttled(20));
    HttpOptions options = httpProfileOptions(HttpProfile::Catalogue);
    options.idleTimeout = 2s;
    options.totalTimeout = 700ms;
    QElapsedTimer clock;
    clock.start();
    const auto reply = tryRunTask(httpGet(HttpProfile::Catalogue, QUrl(server.url("/trickle")), options), 10s);
    ASSERT_TRUE(reply.has_value()) << "the request must end";
    ASSERT_FALSE(reply->ok());
    EXPECT_TRUE(reply->errorMessage().contains(QStringLiteral("Délai dépassé"))) << reply->errorMessage().toStdString();
    EXPECT_LT(clock.elapsed(), 5000);
}
