// The streamed GET: the body piece by piece at the reader's pace, any status a response,
// failures as errors, and stops from outside at any moment.
#include "core/http/httpstream.h"

#include "support/gzip.h"
#include "support/loopbackhttpserver.h"
#include "support/testtls.h"
#include "support/waitfor.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

QByteArray pattern(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char('a' + (i * 7 + i / 251) % 26);
    return out;
}

struct Drained {
    Result<HttpResponse> head = makeError(QStringLiteral("not read"));
    QByteArray body;
    int pieces = 0;
    qsizetype largestPiece = 0;
    std::optional<Error> error; // set when the body ended with an error
};

QCoro::Task<Drained> drain(HttpStream &stream, qsizetype pieceSize)
{
    Drained out;
    QCoro::Task<Result<HttpResponse>> heading = stream.head();
    out.head = co_await std::move(heading);
    if (!out.head)
        co_return out;
    QByteArray piece(pieceSize, Qt::Uninitialized);
    for (;;) {
        QCoro::Task<Result<qsizetype>> reading = stream.read(piece.data(), piece.size());
        Result<qsizetype> n = co_await std::move(reading);
        if (!n) {
            out.error = n.error();
            co_return out;
        }
        if (*n == 0)
            co_return out;
        ++out.pieces;
        out.largestPiece = std::max(out.largestPiece, *n);
        out.body.append(piece.constData(), *n);
    }
}

Drained fetch(LoopbackHttpServer &server, const QString &path, HttpOptions options = {}, qsizetype pieceSize = 4096)
{
    QNetworkAccessManager client;
    HttpStream stream(&client, QUrl(server.url(path)), options);
    return runTask(drain(stream, pieceSize));
}

} // namespace

TEST(HttpStream, BodyArrivesWholeAndInOrderWhateverTheFraming)
{
    const QByteArray body = pattern(3 * 1024 * 1024 + 17);
    LoopbackHttpServer server;
    server.on("/length", ScriptedResponse::text(body).header("X-Guide", "yes"));
    server.on("/chunked", ScriptedResponse::text(body).chunked(5000));
    server.on("/close", ScriptedResponse::text(body).closeDelimited());
    server.on("/gzip", ScriptedResponse::text(gzipCompress(body)).header("Content-Encoding", "gzip"));
    server.on("/empty", ScriptedResponse::text({}));
    server.on("/missing", ScriptedResponse::text("nothing here", 404));
    server.on("/moved", ScriptedResponse::redirect("/length"));

    // The announced length is what an installer's progress bar divides by: none when the
    // body has no length, or when it is compressed in transit.
    struct Case {
        const char *path;
        int status;
        QByteArray body;
        qint64 announced;
    };
    const qint64 size = body.size();
    const Case cases[] = {{"/length", 200, body, size},
                          {"/chunked", 200, body, -1},
                          {"/close", 200, body, -1},
                          {"/gzip", 200, body, -1},
                          {"/empty", 200, {}, 0},
                          {"/missing", 404, "nothing here", 12},
                          {"/moved", 200, body, size}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const Drained got = fetch(server, QString::fromLatin1(c.path), {}, 64 * 1024);
        ASSERT_TRUE(got.head.ok()) << got.head.errorMessage().toStdString();
        EXPECT_EQ(got.head->status, c.status);
        EXPECT_EQ(got.head->announcedLength(), c.announced);
        EXPECT_FALSE(got.error.has_value()) << got.error->message.toStdString();
        EXPECT_TRUE(got.body == c.body) << got.body.size() << " bytes instead of " << c.body.size();
        EXPECT_LE(got.largestPiece, 64 * 1024);
    }
    EXPECT_EQ(fetch(server, "/length").head->header("x-guide"), QByteArray("yes"));
}

// Read as fast as it comes, a slow body is handed over as it arrives, not once at the end.
TEST(HttpStream, ASlowBodyIsHandedOverAsItArrives)
{
    LoopbackHttpServer server;
    const QByteArray body(600'000, 'k');
    server.on("/big", ScriptedResponse::text(body, 200, "application/octet-stream").throttled(3'000'000));
    QNetworkAccessManager client;
    HttpStream stream(&client, QUrl(server.url("/big")));
    const Drained got = runTask(drain(stream, 1 << 20));
    ASSERT_TRUE(got.head.ok());
    EXPECT_FALSE(got.error.has_value());
    EXPECT_EQ(got.body, body);
    EXPECT_GT(got.pieces, 1) << "a throttled body comes in several pieces";
    EXPECT_EQ(stream.bytesRead(), body.size());
}

TEST(HttpStream, TransferThatFailsHalfWayEndsWithAnError)
{
    const QByteArray body = pattern(512 * 1024);
    LoopbackHttpServer server;
    server.on("/cut", ScriptedResponse::text(body).closeAfter(100 * 1024));
    server.on("/reset", ScriptedResponse::text(body).resetAfter(100 * 1024));
    server.on("/stall", ScriptedResponse::text(body).stallAfter(100 * 1024));
    // Claims more than it sends, then closes.
    server.on("/short", ScriptedResponse::text(body.left(1000)).header("Content-Length", "5000").closeAfterResponse());
    HttpOptions options;
    // Only the stall waits for it; long enough that a loaded machine still delivers the head.
    options.idleTimeout = 2s;
    for (const char *path : {"/cut", "/reset", "/stall", "/short"}) {
        SCOPED_TRACE(path);
        const Drained got = fetch(server, QString::fromLatin1(path), options);
        ASSERT_TRUE(got.head.ok()) << got.head.errorMessage().toStdString();
        ASSERT_TRUE(got.error.has_value()) << "a cut body must not end as complete";
        EXPECT_FALSE(isAbortedRequest(*got.error)) << "a failure, not a stop";
        EXPECT_TRUE(body.startsWith(got.body)); // what did arrive came in order
    }

    // Cut inside a chunk. Qt 6.4 reports such a body as complete now and then, on a loaded
    // machine (the missing last chunk goes unnoticed), so this layer cannot promise an error;
    // what arrived is short and in order, and a guide cut this way fails to parse (its tests).
    server.on("/cut-chunked", ScriptedResponse::text(body).chunked(4096).closeAfter(100 * 1024 + 100));
    const Drained chunked = fetch(server, "/cut-chunked", options);
    ASSERT_TRUE(chunked.head.ok());
    EXPECT_LT(chunked.body.size(), body.size());
    EXPECT_TRUE(body.startsWith(chunked.body));

    server.on("/drop", ScriptedResponse::drop());
    const Drained dropped = fetch(server, "/drop");
    ASSERT_FALSE(dropped.head.ok());
    EXPECT_FALSE(isAbortedRequest(dropped.head.error()));

    // Secrets in the URL stay out of the error text.
    server.onPrefix("/live/", ScriptedResponse::text(body).resetAfter(10));
    const Drained secret = fetch(server, "/live/bob/hunter2/1.ts?password=hunter2");
    ASSERT_TRUE(secret.error.has_value());
    EXPECT_FALSE(secret.error->message.contains("hunter2")) << secret.error->message.toStdString();
}

// While nobody reads, the transfer pauses instead of piling the body up in memory.
TEST(HttpStream, UnreadBodyWaitsAtTheReadBufferSize)
{
    const QByteArray body = pattern(24 * 1024 * 1024);
    LoopbackHttpServer server;
    server.on("/big", ScriptedResponse::text(body));
    QNetworkAccessManager client;
    constexpr qint64 kBuffer = 256 * 1024;
    HttpStream stream(&client, QUrl(server.url("/big")), {}, kBuffer);
    const Result<HttpResponse> head = runTask(stream.head());
    ASSERT_TRUE(head.ok());
    spinFor(400ms);
    EXPECT_LE(stream.bytesWaiting(), 2 * kBuffer);
    const Drained rest = runTask(drain(stream, 1 << 20));
    EXPECT_FALSE(rest.error.has_value());
    EXPECT_EQ(stream.bytesRead(), body.size());
}

// The idle limit is the server's silence while the reader waits: a reader that pauses (a load
// reading its lists one after another) does not end its own transfer; a silent server still
// ends it.
TEST(HttpStream, TheIdleLimitCountsOnlyWhileTheReaderWaits)
{
    const QByteArray body = pattern(4 * 1024 * 1024);
    LoopbackHttpServer server;
    server.on("/big", ScriptedResponse::text(body));
    server.on("/silent", ScriptedResponse::text(body).stallAfter(1000));
    QNetworkAccessManager client;
    HttpOptions options;
    options.idleTimeout = 300ms;

    HttpStream paused(&client, QUrl(server.url("/big")), options, 256 * 1024);
    ASSERT_TRUE(runTask(paused.head()).ok());
    spinFor(1200ms); // four idle limits without reading
    const Drained rest = runTask(drain(paused, 1 << 20));
    EXPECT_FALSE(rest.error.has_value()) << (rest.error ? rest.error->message.toStdString() : "");
    EXPECT_EQ(paused.bytesRead(), body.size());

    QElapsedTimer clock;
    clock.start();
    const Drained silent = fetch(server, "/silent", options);
    ASSERT_TRUE(silent.error.has_value());
    EXPECT_TRUE(silent.error->message.contains(u"Délai dépassé")) << silent.error->message.toStdString();
    EXPECT_LT(clock.elapsed(), 3000);
}

// A gzip body is handed over inflated, whatever the pieces; one cut short, or inflating past
// the bound, is an error, never a shorter body.
TEST(HttpStream, GzipBodiesAreInflatedAndACutOneIsAnError)
{
    const QByteArray body = pattern(600 * 1024);
    const QByteArray packed = gzipCompress(body);
    QByteArray cut = packed;
    cut.chop(packed.size() / 3);
    LoopbackHttpServer server;
    server.on("/whole", ScriptedResponse::text(packed).header("Content-Encoding", "gzip"));
    server.on("/chunked", ScriptedResponse::text(packed).header("Content-Encoding", "gzip").chunked(1000));
    server.on("/cut", ScriptedResponse::text(cut).header("Content-Encoding", "gzip"));
    server.on("/plain-gzip-bytes", ScriptedResponse::text(packed, 200, "application/gzip"));

    for (const char *path : {"/whole", "/chunked"}) {
        SCOPED_TRACE(path);
        const Drained whole = fetch(server, QString::fromLatin1(path), {}, 7000);
        ASSERT_FALSE(whole.error.has_value()) << whole.error->message.toStdString();
        EXPECT_EQ(whole.body, body);
        EXPECT_LE(whole.largestPiece, 7000);
    }
    EXPECT_EQ(server.lastRequest().header("Accept-Encoding"), "gzip");

    const Drained cutShort = fetch(server, "/cut");
    ASSERT_TRUE(cutShort.error.has_value());
    EXPECT_TRUE(cutShort.error->message.contains(u"tronquée")) << cutShort.error->message.toStdString();

    HttpOptions bounded;
    bounded.maxBodyBytes = 100 * 1024; // the compressed body fits; the inflated one does not
    ASSERT_LT(packed.size(), bounded.maxBodyBytes);
    const Drained tooLarge = fetch(server, "/whole", bounded);
    ASSERT_TRUE(tooLarge.error.has_value());
    EXPECT_TRUE(tooLarge.error->message.contains(u"trop grande")) << tooLarge.error->message.toStdString();

    // Without Content-Encoding the bytes are the body: a .gz file stays as sent.
    EXPECT_EQ(fetch(server, "/plain-gzip-bytes").body, packed);
}

TEST(HttpStream, TheCallerStopsItAtAnyMoment)
{
    LoopbackHttpServer server;
    server.on("/slow", ScriptedResponse::text(QByteArray(2'000'000, 's')).throttled(400'000));
    server.on("/stalled", ScriptedResponse::text(QByteArray(100'000, 's')).stallAfter(1000));
    QNetworkAccessManager client;
    HttpOptions options;
    options.idleTimeout = 30s;

    // Stopped once the head is in (a status the caller does not want): no body is handed over.
    {
        HttpStream stream(&client, QUrl(server.url("/slow")), options);
        ASSERT_TRUE(runTask(stream.head()).ok());
        stream.abort();
        // Body bytes were already waiting; none of them is handed over.
        char piece[4096];
        const Result<qsizetype> rest = runTask(stream.read(piece, sizeof piece));
        ASSERT_FALSE(rest.ok());
        EXPECT_TRUE(isAbortedRequest(rest.error()));
        EXPECT_EQ(stream.bytesRead(), 0);
        EXPECT_FALSE(runTask(stream.head()).ok()) << "nor is the head any more";
    }

    // Stopped from outside while a read waits on a stalled body: the read ends at once and the
    // connection goes.
    {
        HttpStream stream(&client, QUrl(server.url("/stalled")), options);
        QTimer::singleShot(300ms, &client, [&stream] { stream.abort(); });
        QElapsedTimer clock;
        clock.start();
        const std::optional<Drained> stopped = tryRunTask(drain(stream, 4096), 10s);
        ASSERT_TRUE(stopped.has_value()) << "the read must end, not hang";
        ASSERT_TRUE(stopped->head.ok());
        ASSERT_TRUE(stopped->error.has_value());
        EXPECT_TRUE(isAbortedRequest(*stopped->error));
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_TRUE(waitFor([&] { return server.openConnectionCount() == 0; }));
        stream.abort(); // again: nothing more happens
        EXPECT_TRUE(stream.isAborted());
    }

    // Stopped before the event loop ever ran: it ends as stopped, with no head and no byte.
    // (Qt's network thread may already have sent the request: whether the server saw it is
    // not this layer's to promise.)
    {
        HttpStream stream(&client, QUrl(server.url("/slow")), options);
        stream.abort();
        const Drained never = runTask(drain(stream, 4096));
        ASSERT_FALSE(never.head.ok());
        EXPECT_TRUE(isAbortedRequest(never.head.error()));
        EXPECT_TRUE(never.body.isEmpty());
        EXPECT_EQ(stream.bytesRead(), 0);
    }
}

TEST(HttpStream, EndsWhenItsClientGoesAway)
{
    LoopbackHttpServer server;
    server.on("/stall", ScriptedResponse::text(QByteArray(100000, 'x')).stallAfter(1000));
    HttpOptions options;
    options.idleTimeout = 30s;

    auto *client = new QNetworkAccessManager;
    HttpStream gone(client, QUrl(server.url("/stall")), options);
    QTimer::singleShot(200ms, client, [client] { client->deleteLater(); });
    const std::optional<Drained> afterDelete = tryRunTask(drain(gone, 4096), 5s);
    ASSERT_TRUE(afterDelete.has_value()) << "the read must end, not hang";
    EXPECT_TRUE(!afterDelete->head.ok() || afterDelete->error.has_value());
}

TEST(HttpStream, GoesThroughItsProfile)
{
    LoopbackHttpServer server;
    server.on("/guide.xml", ScriptedResponse::text("<tv/>"));
    HttpStream stream(HttpProfile::Guide, QUrl(server.url("/guide.xml")));
    const Drained got = runTask(drain(stream, 4096));
    ASSERT_TRUE(got.head.ok()) << got.head.errorMessage().toStdString();
    EXPECT_EQ(got.body, "<tv/>");
    EXPECT_EQ(server.lastRequest().header("User-Agent"), QByteArray(StreamUserAgent));
}

TEST(HttpStream, HttpsIsValidatedAndAnExtraAuthorityIsTrustedOnlyByItsClient)
{
    const Result<TestTls> &tls = TestTls::instance();
    ASSERT_TRUE(tls.ok()) << tls.errorMessage().toStdString();
    LoopbackHttpServer server(LoopbackHttpServer::TlsIdentity{tls->serverCertificate, tls->serverKey});
    server.on("/x", ScriptedResponse::text("secure"));
    std::unique_ptr<QNetworkAccessManager> trusting(createHttpClient(HttpProfile::Updates, nullptr, {tls->authority}));
    std::unique_ptr<QNetworkAccessManager> plain(createHttpClient(HttpProfile::Updates));

    HttpStream trusted(trusting.get(), QUrl(server.url("/x")));
    const Drained ok = runTask(drain(trusted, 4096));
    ASSERT_TRUE(ok.head.ok()) << ok.head.errorMessage().toStdString();
    EXPECT_EQ(ok.body, "secure");
    HttpStream refused(plain.get(), QUrl(server.url("/x")));
    EXPECT_FALSE(runTask(drain(refused, 4096)).head.ok());
    EXPECT_FALSE(runTask(httpGet(plain.get(), QUrl(server.url("/x")))).ok());
    EXPECT_EQ(server.requestCount("/x"), 1) << "the untrusting clients never sent their request";

    // A redirect may not lower the protection: https to http is refused, by both GETs.
    LoopbackHttpServer plainServer;
    plainServer.on("/installer.exe", ScriptedResponse::text("MZ plain"));
    server.on("/down", ScriptedResponse::redirect(plainServer.url("/installer.exe").toUtf8()));
    HttpStream downgraded(trusting.get(), QUrl(server.url("/down")));
    const Drained refusedRedirect = runTask(drain(downgraded, 4096));
    EXPECT_TRUE(!refusedRedirect.head.ok() || refusedRedirect.head->status == 302)
        << "followed to " << refusedRedirect.head->url.toString().toStdString();
    EXPECT_NE(refusedRedirect.body, "MZ plain");
    const Result<HttpResponse> got = runTask(httpGet(trusting.get(), QUrl(server.url("/down"))));
    EXPECT_TRUE(!got.ok() || got->status == 302);
    EXPECT_EQ(plainServer.requestCount("/installer.exe"), 0);
}
