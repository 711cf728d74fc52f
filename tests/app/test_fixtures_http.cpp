/*
 * Pins down how a scriptable loopback HTTP server behaves, from route choice, byte ranges and
 * framing to deliberate stalls and resets. Tests about what the application sees go through get(),
 * which runs the production client's coroutine to its end; tests about exact bytes on the wire use
 * a plain blocking socket, which needs the server to run on another thread. A test scripts its
 * routes first, sends its requests, then compares the answers and often the server's log of what
 * it received. The last test covers the helpers that turn the event loop while waiting for a
 * condition or a coroutine.
 */
#include "core/http/httpclient.h"
#include "support/gzip.h"
#include "support/loopbackhttpserver.h"
#include "support/waitfor.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryFile>

#include <QCoroNetworkReply>
#include <QCoroTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using kelm::test::LoopbackHttpServer;
using kelm::test::RecordedRequest;
using kelm::test::ScriptedResponse;
using kelm::test::runTask;

namespace {

// Sends raw bytes and collects everything until the server closes or the time runs out.
// Blocking on purpose: it also proves the threaded server answers while this thread waits.
QByteArray rawExchange(quint16 port, const QByteArray &request, int timeoutMs = 2000)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(timeoutMs))
        return {};
    socket.write(request);
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        // Each wait gets only what is left of the total, so a trickling server can't stretch the
        // limit. The floor of 1 is needed because time may run out after the loop's check: 2001 ms
        // elapsed of 2000 would give -1, which Qt takes as waiting without limit.
        if (!socket.waitForReadyRead(int(qMax<qint64>(1, timeoutMs - clock.elapsed()))))
            break;
        out += socket.readAll();
    }
    // The wait also fails when the server closes, and bytes that came with the close may still be
    // buffered, so they are read here. A request that leaves the connection open costs the full
    // time limit, which is why the callers send "Connection: close".
    return out + socket.readAll();
}

// Bytes that give away a wrong offset. Within a run of 26 each letter comes once, and i / 26
// shifts every further run by one: index 0 is 'a', 1 is 'h', and 26 is 'b' rather than 'a' again.
// The pattern repeats only after 676 bytes, so a slice that is off by a few bytes or a whole run
// doesn't match.
QByteArray pattern(int size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        out[i] = char('a' + (i * 7 + i / 26) % 26);
    return out;
}

// Blocks the test until the request is done while still turning the event loop. A request that
// outlasts the 10 seconds makes runTask throw, so it fails the test instead of hanging it.
kelm::Result<kelm::HttpResponse> get(QNetworkAccessManager *client, const QString &url, kelm::HttpOptions options = {})
{
    return runTask(kelm::httpGet(client, QUrl(url), std::move(options)), 10s);
}

class FixtureHttpTest : public ::testing::Test {
protected:
    // Declared before the client and therefore destroyed after it: the client's connections go
    // first, while the server is still there.
    LoopbackHttpServer server;
    std::unique_ptr<QNetworkAccessManager> client{kelm::createAppHttpClient()};
};

TEST_F(FixtureHttpTest, AnswersRoutesAndRecordsTheRequest)
{
    ASSERT_TRUE(server.isListening());
    EXPECT_EQ(server.url("/x"), QStringLiteral("http://127.0.0.1:%1/x").arg(server.port()));
    // The path must come through untouched: %2F isn't decoded, and %1 isn't taken for a
    // placeholder to be filled with the port.
    EXPECT_EQ(server.url("a%2Fb%1"), "http://127.0.0.1:" + QString::number(server.port()) + "/a%2Fb%1");
    server.on("/player_api.php", [](const RecordedRequest &r) {
        return ScriptedResponse::json("{\"user\":\"" + r.queryItem("username").toUtf8() + "\"}");
    });

    kelm::HttpOptions options;
    options.headers = {{"User-Agent", "Probe/1.0"}, {"X-Trace", "abc"}};
    const auto reply = get(client.get(), server.url("/player_api.php?username=j%20d&password=pw"), options);

    ASSERT_TRUE(reply.ok()) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, QByteArray("{\"user\":\"j d\"}"));
    EXPECT_EQ(reply->header("Content-Type"), QByteArray("application/json"));

    ASSERT_TRUE(server.waitForRequests(1));
    const RecordedRequest request = server.lastRequest();
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.path, QStringLiteral("/player_api.php"));
    // The target keeps the raw bytes as sent, with %20 still encoded, while queryItem() decodes:
    // the handler above answered with "j d".
    EXPECT_EQ(request.target, QByteArray("/player_api.php?username=j%20d&password=pw"));
    EXPECT_EQ(request.queryItem("password"), QStringLiteral("pw"));
    // Header names are looked up without regard to case, so both spellings here find what was sent
    // as User-Agent and X-Trace.
    EXPECT_EQ(request.header("user-agent"), QByteArray("Probe/1.0"));
    EXPECT_EQ(request.header("X-TRACE"), QByteArray("abc"));
    EXPECT_EQ(server.requestCount("/player_api.php"), 1);
    EXPECT_EQ(server.requestCount("/other"), 0);
}

TEST_F(FixtureHttpTest, PicksTheMostSpecificRoute)
{
    // The broadest route is registered first and must still lose: an exact path beats a prefix,
    // and the longer prefix beats the shorter one. Among routes for the same path, one with a
    // query wins if its items are present, extra ones such as x=1 being ignored. For two equal
    // routes the later one counts.
    server.onPrefix("/", ScriptedResponse::text("root prefix"));
    server.onPrefix("/live/", ScriptedResponse::text("live prefix"));
    server.on("/live/a.ts", ScriptedResponse::text("exact"));
    server.on("/api", ScriptedResponse::text("api any"));
    server.on("/api", QUrlQuery("action=get_live_streams"), ScriptedResponse::text("api live"));
    server.on("/again", ScriptedResponse::text("first"));
    server.on("/again", ScriptedResponse::text("second"));
    // The client follows the redirect by itself, so the table expects status 200 and the target's
    // body, not the redirect.
    server.on("/moved", ScriptedResponse::redirect("/live/a.ts"));

    const struct {
        const char *path;
        int status;
        QByteArray body;
    } cases[] = {
        {"/live/a.ts", 200, "exact"},
        {"/live/b.ts", 200, "live prefix"},
        {"/elsewhere", 200, "root prefix"},
        {"/api?action=get_live_streams&x=1", 200, "api live"},
        {"/api?action=get_vod_streams", 200, "api any"},
        {"/again", 200, "second"},
        {"/moved", 200, "exact"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const auto reply = get(client.get(), server.url(c.path));
        ASSERT_TRUE(reply.ok()) << reply.errorMessage().toStdString();
        EXPECT_EQ(reply->status, c.status);
        EXPECT_EQ(reply->body, c.body);
    }

    server.clearRoutes();
    const auto missing = get(client.get(), server.url("/live/a.ts"));
    // ok() means that an HTTP answer arrived, whatever its status. A 404 is therefore a success
    // here and has to be told by its status.
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(missing->status, 404);
}

TEST_F(FixtureHttpTest, ThrowingHandlerBecomesServerError)
{
    // The exception is thrown inside the server's handling of the request, so it has to be caught
    // there. Its text travels in the body of the 500, where a failing test can show it.
    server.on("/boom", [](const RecordedRequest &) -> ScriptedResponse { throw std::runtime_error("kaput"); });
    const auto reply = get(client.get(), server.url("/boom"));
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply->status, 500);
    EXPECT_THAT(reply->body.toStdString(), ::testing::HasSubstr("kaput"));
}

class FixtureRangeTest : public FixtureHttpTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_file.open());
        m_file.write(m_content);
        // The server is given only the file's name, so the bytes must have left this object's
        // write buffer before anything is served.
        m_file.flush();
        server.serveFile("/movie.mp4", m_file.fileName(), "video/mp4");
    }
    const QByteArray m_content = pattern(1000);
    QTemporaryFile m_file;
};

TEST_F(FixtureRangeTest, AnswersByteRangesExactly)
{
    // Both ends of a range are included: 0-99 is 100 bytes. A missing end runs to byte 999, "-100"
    // means the last 100 bytes, from 900, and an end past the file is cut back, so 990-5000 yields
    // 10 bytes. A start at or beyond 1000 can't be met and gives 416, with the size after the
    // star.
    const struct {
        QByteArray range;
        int status;
        QByteArray contentRange;
        qint64 first;
        qint64 length;
    } cases[] = {
        {"", 200, "", 0, 1000},
        {"bytes=0-99", 206, "bytes 0-99/1000", 0, 100},
        {"bytes=500-500", 206, "bytes 500-500/1000", 500, 1},
        {"bytes=900-", 206, "bytes 900-999/1000", 900, 100},
        {"bytes=-100", 206, "bytes 900-999/1000", 900, 100},
        {"bytes=-5000", 206, "bytes 0-999/1000", 0, 1000},
        {"bytes=990-5000", 206, "bytes 990-999/1000", 990, 10},
        {"bytes=1000-", 416, "bytes */1000", 0, 0},
        {"bytes=5000-6000", 416, "bytes */1000", 0, 0},
        {"bytes=-0", 416, "bytes */1000", 0, 0},
        // Ignored: malformed, reversed, several ranges, another unit. The whole file comes back.
        {"bytes=abc", 200, "", 0, 1000},
        {"bytes=50-10", 200, "", 0, 1000},
        {"bytes=0-1,5-6", 200, "", 0, 1000},
        {"items=0-1", 200, "", 0, 1000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.range.toStdString());
        kelm::HttpOptions options;
        // The first row sends no Range header at all, which is different from sending an empty
        // one.
        if (!c.range.isEmpty())
            options.headers = {{"Range", c.range}};
        const auto reply = get(client.get(), server.url("/movie.mp4"), options);
        ASSERT_TRUE(reply.ok()) << reply.errorMessage().toStdString();
        EXPECT_EQ(reply->status, c.status);
        // An absent header reads as empty, so the rows with "" also prove that a full answer
        // carries no Content-Range.
        EXPECT_EQ(reply->header("Content-Range"), c.contentRange);
        EXPECT_EQ(reply->header("Accept-Ranges"), QByteArray("bytes"));
        EXPECT_EQ(reply->header("Content-Length").toLongLong(), c.length);
        EXPECT_EQ(reply->body, m_content.mid(c.first, c.length));
    }
}

// Bodies larger than the server's send window go out in many slices, paced by the socket.
TEST_F(FixtureHttpTest, LargeBodiesArriveWhole)
{
    // The odd 17 bytes keep the size from being a multiple of the chunk size: 3,145,745 bytes make
    // 62 chunks of 50,000 and a last one of 45,745.
    const QByteArray big = pattern(3 * 1024 * 1024 + 17);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(big);
    file.flush();
    server.serveFile("/big.mkv", file.fileName());
    server.on("/big.bin", ScriptedResponse::text(big).chunked(50000));

    const auto whole = get(client.get(), server.url("/big.mkv"));
    ASSERT_TRUE(whole.ok()) << whole.errorMessage().toStdString();
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print megabytes of content.
    EXPECT_TRUE(whole->body == big);
    kelm::HttpOptions middle;
    middle.headers = {{"Range", "bytes=1000000-2500000"}};
    const auto part = get(client.get(), server.url("/big.mkv"), middle);
    ASSERT_TRUE(part.ok()) << part.errorMessage().toStdString();
    EXPECT_EQ(part->status, 206);
    // Both ends count: 2,500,000 - 1,000,000 + 1 = 1,500,001 bytes.
    EXPECT_TRUE(part->body == big.mid(1000000, 1500001));
    const auto chunked = get(client.get(), server.url("/big.bin"));
    ASSERT_TRUE(chunked.ok()) << chunked.errorMessage().toStdString();
    EXPECT_TRUE(chunked->body == big);
}

TEST_F(FixtureHttpTest, ManyParallelRequestsOverReusedConnections)
{
    server.onPrefix("/item/", [](const RecordedRequest &r) { return ScriptedResponse::text(r.path.toUtf8()); });
    std::vector<std::unique_ptr<QNetworkReply>> replies;
    // All 40 are started before the event loop turns, so they compete for the few connections that
    // Qt opens to one host at a time.
    for (int i = 0; i < 40; ++i)
        replies.emplace_back(client->get(QNetworkRequest(QUrl(server.url(QStringLiteral("/item/%1").arg(i))))));
    ASSERT_TRUE(kelm::test::waitFor([&] {
        return std::all_of(replies.begin(), replies.end(), [](const auto &r) { return r->isFinished(); });
    }));
    // Each reply must carry its own path, which would expose answers swapped between requests that
    // share a connection.
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(replies[i]->error(), QNetworkReply::NoError);
        EXPECT_EQ(replies[i]->readAll(), QStringLiteral("/item/%1").arg(i).toUtf8());
    }
    // Fewer distinct ids than requests means that at least one connection carried more than one of
    // them.
    QSet<int> connections;
    for (const auto &request : server.requests())
        connections.insert(request.connectionId);
    EXPECT_EQ(server.requestCount(), 40);
    EXPECT_LT(connections.size(), 40) << "keep-alive connections should be reused";
}

TEST_F(FixtureRangeTest, HeadSendsHeadersWithoutBody)
{
    // Read from a raw socket to see exactly what follows the headers. The length announced is that
    // of the file, 1000, yet the answer must stop at the blank line.
    const QByteArray answer =
        rawExchange(server.port(), "HEAD /movie.mp4 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("Content-Length: 1000\r\n"));
    EXPECT_TRUE(answer.contains("Content-Type: video/mp4\r\n"));
    EXPECT_TRUE(answer.endsWith("\r\n\r\n")) << "a HEAD answer carries no body";
    EXPECT_EQ(server.lastRequest().method, QByteArray("HEAD"));
}

TEST_F(FixtureHttpTest, MissingServedFileIsNotFound)
{
    server.serveFile("/gone.ts", "/nonexistent/gone.ts");
    const auto reply = get(client.get(), server.url("/gone.ts"));
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply->status, 404);
}

// How each misbehaviour looks to the application's HTTP client.
TEST_F(FixtureHttpTest, MisbehavioursReachTheClient)
{
    const QByteArray body = pattern(4000);
    enum class Outcome { FullBody, TimedOut, NetworkError };
    const struct {
        const char *name;
        ScriptedResponse response;
        // The cases that must time out get a short limit to keep the test quick. The others get 3
        // seconds, well above the 150 ms pauses, so that a slow but living answer isn't mistaken
        // for a dead one.
        std::chrono::milliseconds idle;
        Outcome outcome;
    } cases[] = {
        {"stall forever", ScriptedResponse::text(body).stallAfter(100), 300ms, Outcome::TimedOut},
        {"short stall resumes", ScriptedResponse::text(body).stallAfter(100, 150ms), 3s, Outcome::FullBody},
        {"delayed headers", ScriptedResponse::text(body).delayed(150ms), 3s, Outcome::FullBody},
        {"never answers", ScriptedResponse::hang(), 300ms, Outcome::TimedOut},
        {"reset mid-body", ScriptedResponse::text(body).resetAfter(100), 3s, Outcome::NetworkError},
        {"reset before headers", ScriptedResponse::drop(), 3s, Outcome::NetworkError},
        {"truncated by a close", ScriptedResponse::text(body).closeAfter(100), 3s, Outcome::NetworkError},
        {"chunked", ScriptedResponse::text(body).chunked(700), 3s, Outcome::FullBody},
        {"close-delimited", ScriptedResponse::text(body).closeDelimited(), 3s, Outcome::FullBody},
        {"throttled", ScriptedResponse::text(body).throttled(40000), 3s, Outcome::FullBody},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is scripted anew on each turn; the latest registration wins, so no
        // clearing is needed.
        server.on("/case", c.response);
        kelm::HttpOptions options;
        options.idleTimeout = c.idle;
        const auto reply = get(client.get(), server.url("/case"), options);
        switch (c.outcome) {
        case Outcome::FullBody:
            ASSERT_TRUE(reply.ok()) << reply.errorMessage().toStdString();
            EXPECT_EQ(reply->status, 200);
            EXPECT_EQ(reply->body, body);
            break;
        case Outcome::TimedOut:
            ASSERT_FALSE(reply.ok());
            EXPECT_THAT(reply.errorMessage().toStdString(), ::testing::HasSubstr("Délai dépassé"));
            break;
        case Outcome::NetworkError:
            // The message is only built when the expectation fails, that is when the reply is ok,
            // so reading its body there is valid.
            ASSERT_FALSE(reply.ok()) << "a cut body of " << reply->body.size() << " bytes came back as a success";
            // A cut connection must be reported as such. Without this check, a client that missed
            // the cut and sat out its idle limit would pass too.
            EXPECT_THAT(reply.errorMessage().toStdString(), ::testing::Not(::testing::HasSubstr("Délai dépassé")));
            break;
        }
    }
}

TEST_F(FixtureHttpTest, ChunkedFramingOnTheWire)
{
    server.on("/c", ScriptedResponse::text("hello world").chunked(4));
    const QByteArray answer = rawExchange(server.port(), "GET /c HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(answer.contains("Transfer-Encoding: chunked\r\n"));
    EXPECT_FALSE(answer.contains("Content-Length"));
    // Eleven bytes in pieces of four make 4 + 4 + 3, each led by its size in hexadecimal, and a
    // chunk of size 0 ends the body. The expected text starts with the blank line after the
    // headers, so nothing may stand before the first chunk.
    EXPECT_TRUE(answer.endsWith("\r\n\r\n4\r\nhell\r\n4\r\no wo\r\n3\r\nrld\r\n0\r\n\r\n")) << answer.toStdString();
}

TEST_F(FixtureHttpTest, KeepsConnectionsAliveAndAnswersPipelinedRequestsInOrder)
{
    server.on("/a", ScriptedResponse::text("first"));
    server.on("/b", ScriptedResponse::text("second"));
    // Both requests leave in one write, before any answer is read. Only the second asks for a
    // close: the first must keep the connection open, and the close then ends the exchange without
    // waiting for the time limit.
    const QByteArray answer = rawExchange(
        server.port(), "GET /a HTTP/1.1\r\nHost: x\r\n\r\nGET /b HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const qsizetype first = answer.indexOf("first");
    const qsizetype second = answer.indexOf("second");
    EXPECT_GE(first, 0) << answer.toStdString();
    EXPECT_GT(second, first);
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].connectionId, log[1].connectionId);
}

TEST_F(FixtureHttpTest, RecordsRequestBodies)
{
    server.on("/post", ScriptedResponse::withStatus(201));
    const QByteArray answer = rawExchange(
        server.port(), "POST /post HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nConnection: close\r\n\r\nab=cd");
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 201 Created")) << answer.toStdString();
    EXPECT_EQ(server.lastRequest().body, QByteArray("ab=cd"));
}

TEST_F(FixtureHttpTest, AsksForTheBodyWhenTheClientExpectsContinue)
{
    server.on("/upload", ScriptedResponse::withStatus(204));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nExpect: 100-continue\r\n\r\n");
    ASSERT_TRUE(socket.waitForReadyRead(2000));
    // The interim answer must come before any byte of the body is sent. The exact comparison also
    // shows that the final status wasn't sent along with it.
    EXPECT_EQ(socket.readAll(), QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
    socket.write("xyz");
    ASSERT_TRUE(socket.waitForReadyRead(2000));
    EXPECT_TRUE(socket.readAll().startsWith("HTTP/1.1 204 No Content\r\n"));
    EXPECT_EQ(server.lastRequest().body, QByteArray("xyz"));
}

TEST_F(FixtureHttpTest, CompressedBodyArrivesInflated)
{
    const QByteArray xml = "<tv>" + QByteArray(5000, 'x') + "</tv>";
    const QByteArray packed = kelm::test::gzipCompress(xml);
    ASSERT_FALSE(packed.isEmpty());
    EXPECT_TRUE(packed.startsWith("\x1f\x8b")) << "gzip magic";
    // The two routes serve the same packed bytes and differ in what the headers say.
    // Content-Encoding describes the transfer, so Qt inflates the body on its own; a gzip content
    // type describes the file itself, which arrives still packed and is left to the caller.
    server.on("/epg.xml", ScriptedResponse::text(packed, 200, "application/xml").header("Content-Encoding", "gzip"));
    server.on("/epg.xml.gz", ScriptedResponse::text(packed, 200, "application/gzip"));

    const auto inflated = get(client.get(), server.url("/epg.xml"));
    ASSERT_TRUE(inflated.ok()) << inflated.errorMessage().toStdString();
    EXPECT_EQ(inflated->body, xml);
    const auto raw = get(client.get(), server.url("/epg.xml.gz"));
    ASSERT_TRUE(raw.ok()) << raw.errorMessage().toStdString();
    EXPECT_EQ(raw->body, packed);
}

TEST_F(FixtureHttpTest, MalformedRequestGetsBadRequest)
{
    const QByteArray answer = rawExchange(server.port(), "NONSENSE\r\n\r\n");
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 400 ")) << answer.toStdString();
    // A request line that can't be parsed is answered but not logged, so counts in other tests
    // cover well-formed requests only.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(FixtureHttpServer, CallerThreadModeServesThroughTheTestsEventLoop)
{
    // In this mode the server needs this thread's event loop to answer. get() turns that loop
    // while it waits; the blocking rawExchange() would starve the server and come back empty.
    LoopbackHttpServer server(LoopbackHttpServer::Threading::CallerThread);
    int calls = 0; // no lock needed: the handler runs on this thread
    server.on("/n", [&](const RecordedRequest &) {
        ++calls;
        return ScriptedResponse::text(QByteArray::number(calls));
    });
    std::unique_ptr<QNetworkAccessManager> client(kelm::createAppHttpClient());
    const auto reply = get(client.get(), server.url("/n"));
    ASSERT_TRUE(reply.ok()) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply->body, QByteArray("1"));
    EXPECT_EQ(calls, 1);
}

TEST(FixtureHttpServer, DestroyingTheServerEndsPendingRequests)
{
    std::unique_ptr<QNetworkAccessManager> client(kelm::createAppHttpClient());
    auto server = std::make_unique<LoopbackHttpServer>();
    server->on("/hang", ScriptedResponse::hang());
    QNetworkReply *reply = client->get(QNetworkRequest(QUrl(server->url("/hang"))));
    // Waits until the server really holds the request. Destroying it earlier would test a refused
    // or unfinished connection instead of a pending answer.
    ASSERT_TRUE(server->waitForRequests(1));
    server.reset();
    ASSERT_TRUE(kelm::test::waitFor([&] { return reply->isFinished(); }, 3s));
    EXPECT_NE(reply->error(), QNetworkReply::NoError);
    // The reply is deleted here, before the client that is its parent. If an assertion leaves the
    // test earlier, the client deletes it.
    delete reply;
}

TEST(FixtureWaitFor, ReportsTimeoutsAndRunsTasks)
{
    EXPECT_FALSE(kelm::test::waitFor([] { return false; }, 30ms));
    bool flag = false;
    QTimer::singleShot(10, [&] { flag = true; });
    EXPECT_TRUE(kelm::test::waitFor([&] { return flag; }, 2s));

    int finished = 0;
    // A coroutine made from a lambda reads its captures from the lambda object, not from its own
    // frame. Both this object and the counter must therefore outlive every run, including those
    // given up below.
    auto slow = [&finished]() -> QCoro::Task<int> {
        QTimer timer;
        timer.start(20ms);
        co_await timer;
        ++finished;
        co_return 42;
    };
    EXPECT_EQ(runTask(slow()), 42);
    // Giving up after 1 ms of a 20 ms task shows the two ways of reporting it: tryRunTask returns
    // nothing, runTask throws. Neither stops the coroutine, so with the completed run the counter
    // still reaches 3, and the wait below keeps the captured variables alive until then.
    EXPECT_FALSE(kelm::test::tryRunTask(slow(), 1ms).has_value());
    EXPECT_THROW(runTask(slow(), 1ms), std::runtime_error);
    // The abandoned coroutines go on and finish on live memory.
    EXPECT_TRUE(kelm::test::waitFor([&] { return finished == 3; }, 2s));
}

} // namespace
