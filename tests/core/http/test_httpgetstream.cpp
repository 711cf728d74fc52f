// The streamed GET: the body piece by piece, any status, stops from inside and outside.
#include "core/http/httpclient.h"
#include "core/http/httpprofile.h"

#include "support/loopbackhttpserver.h"
#include "support/testtls.h"
#include "support/waitfor.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// What one stream gave its handlers. The heads are a list so that a test can see the head came
// exactly once; pieces counts calls of the body handler, not bytes.
struct Collected {
    QList<HttpStreamInfo> heads;
    QByteArray body;
    int pieces = 0;
};

// Builds the head and body handlers that fill c; both return true, which lets the stream go on.
// They hold a reference to c, so it must outlive the stream: the tests declare it first and run
// the stream to its end in the same scope.
HttpStreamHandlers collect(Collected &c)
{
    return {[&c](const HttpStreamInfo &head) {
                c.heads << head;
                return true;
            },
            [&c](const QByteArray &piece) {
                c.body += piece;
                ++c.pieces;
                return true;
            }};
}

} // namespace

TEST(HttpStream, HandsOverTheBodyAsItArrivesWhateverTheStatus)
{
    LoopbackHttpServer server;
    const QByteArray body(600'000, 'k');
    server.on("/big", ScriptedResponse::text(body, 200, "application/octet-stream").throttled(3'000'000));
    server.on("/missing", ScriptedResponse::text("<html>not here</html>", 404, "text/html"));
    server.on("/live", ScriptedResponse::text(body).closeDelimited());
    std::unique_ptr<QNetworkAccessManager> client(createHttpClient(HttpProfile::Streams));

    Collected big;
    const auto ended = runTask(httpGetStream(client.get(), QUrl(server.url("/big")), {}, collect(big)));
    ASSERT_TRUE(ended.ok()) << ended.errorMessage().toStdString();
    EXPECT_EQ(big.body, body);
    EXPECT_GT(big.pieces, 1) << "a throttled body comes in several pieces";
    // An ASSERT, since first() below may not be called on an empty list.
    ASSERT_EQ(big.heads.size(), 1);
    EXPECT_EQ(big.heads.first().status, 200);
    EXPECT_EQ(big.heads.first().length, body.size());
    EXPECT_EQ(ended->received, body.size());

    Collected missing;
    const auto notFound = runTask(httpGetStream(client.get(), QUrl(server.url("/missing")), {}, collect(missing)));
    ASSERT_TRUE(notFound.ok()) << "a status is a response, not a failure";
    EXPECT_EQ(missing.heads.first().status, 404);
    EXPECT_EQ(missing.body, "<html>not here</html>");

    Collected live;
    const auto closeDelimited = runTask(httpGetStream(client.get(), QUrl(server.url("/live")), {}, collect(live)));
    ASSERT_TRUE(closeDelimited.ok());
    // Without an announced length the head says -1, and the closing of the connection is the
    // body's normal end, not a cut.
    EXPECT_EQ(live.heads.first().length, -1);
    EXPECT_EQ(live.body.size(), body.size());
}

TEST(HttpStream, StopsWhenAHandlerSaysSoOrTheCallerAborts)
{
    LoopbackHttpServer server;
    server.on("/slow", ScriptedResponse::text(QByteArray(2'000'000, 's')).throttled(400'000));
    server.on("/stalled", ScriptedResponse::text(QByteArray(100'000, 's')).stallAfter(1000));
    std::unique_ptr<QNetworkAccessManager> client(createHttpClient(HttpProfile::Streams));

    // The head handler refuses: nothing of the body is handed over.
    int pieces = 0;
    // A false from the head handler ends the stream with the same kind of error as an abort from
    // outside. The body handler counts first and then returns true through the comma operator, so
    // a count of 0 proves it was never called.
    const auto refused = runTask(httpGetStream(client.get(), QUrl(server.url("/slow")), {},
                                               {[](const HttpStreamInfo &) { return false; },
                                                [&](const QByteArray &) { return ++pieces, true; }}));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(isAbortedRequest(refused.error()));
    EXPECT_EQ(pieces, 0);

    // The caller aborts a stalled response from outside: it ends at once and its connection goes.
    auto abort = std::make_shared<HttpAbort>();
    // The lambda holds its own share of the abort object, which keeps it alive until the timer
    // fires.
    QTimer::singleShot(300ms, [abort] { abort->abort(); });
    QElapsedTimer clock;
    clock.start();
    // No handlers are given: the stream runs without them, and only the way it ends matters here.
    const auto aborted = runTask(httpGetStream(client.get(), QUrl(server.url("/stalled")), {}, {}, abort), 10s);
    ASSERT_FALSE(aborted.ok());
    EXPECT_TRUE(isAbortedRequest(aborted.error()));
    EXPECT_LT(clock.elapsed(), 5000);
    // The server learns of the close through the event loop, a little later, hence the wait. Zero
    // open connections also means that the refused /slow stream left none behind.
    EXPECT_TRUE(waitFor([&] { return server.openConnectionCount() == 0; }));

    // A stream aborted before it starts never sends anything.
    const auto early = runTask(httpGetStream(client.get(), QUrl(server.url("/slow")), {}, {}, abort));
    // The abort object was used by the stalled stream and stays aborted, so a stream given it
    // afterwards ends without starting. A new stream needs a new one.
    EXPECT_FALSE(early.ok());
    // The one request is that of the refused stream at the top; had the early one been sent, the
    // count would be 2.
    EXPECT_EQ(server.requestCount("/slow"), 1);
}

TEST(HttpStream, TransferFailuresAreErrors)
{
    LoopbackHttpServer server;
    const QByteArray body(200'000, 'f');
    // The reply announces 200,000 bytes and the connection closes after 50,000, so this close is a
    // cut, unlike that of a body without a length.
    server.on("/short", ScriptedResponse::text(body).closeAfter(50'000));
    server.on("/reset", ScriptedResponse::text(body).resetAfter(50'000));
    server.on("/stall", ScriptedResponse::text(body).stallAfter(10));
    std::unique_ptr<QNetworkAccessManager> client(createHttpClient(HttpProfile::Streams));
    HttpOptions options;
    // Meant for /stall, where nothing else ends the transfer; it leaves plenty of room within the
    // 10 s given to runTask.
    options.idleTimeout = 400ms;
    for (const char *path : {"/short", "/reset", "/stall"}) {
        SCOPED_TRACE(path);
        const auto r = runTask(httpGetStream(client.get(), QUrl(server.url(path)), options, {}), 10s);
        ASSERT_FALSE(r.ok());
        // Nobody asked for these ends, so they must not look like a stop, even when it is the
        // client's own idle limit that gives up on the server.
        EXPECT_FALSE(isAbortedRequest(r.error()));
    }
}

TEST(HttpStream, HttpsIsValidatedAndAnExtraAuthorityIsTrustedOnlyByItsClient)
{
    const Result<TestTls> &tls = TestTls::instance();
    ASSERT_TRUE(tls.ok()) << tls.errorMessage().toStdString();
    LoopbackHttpServer server(LoopbackHttpServer::TlsIdentity{tls->serverCertificate, tls->serverKey});
    server.on("/x", ScriptedResponse::text("secure"));
    // Both clients use the same profile; the extra authority is the only difference, so it alone
    // explains why one succeeds and the other fails.
    std::unique_ptr<QNetworkAccessManager> trusting(createHttpClient(HttpProfile::Updates, nullptr, {tls->authority}));
    std::unique_ptr<QNetworkAccessManager> plain(createHttpClient(HttpProfile::Updates));

    Collected ok;
    EXPECT_TRUE(runTask(httpGetStream(trusting.get(), QUrl(server.url("/x")), {}, collect(ok))).ok());
    EXPECT_EQ(ok.body, "secure");
    EXPECT_FALSE(runTask(httpGetStream(plain.get(), QUrl(server.url("/x")), {}, {})).ok());
    EXPECT_FALSE(runTask(httpGet(plain.get(), QUrl(server.url("/x")))).ok());
    // The TLS handshake comes before any HTTP, so a client that rejects the certificate leaves no
    // request to count. The 1 is the trusting client's.
    EXPECT_EQ(server.requestCount("/x"), 1) << "the untrusting clients never sent their request";
}
