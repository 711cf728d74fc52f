#include "core/http/httpstream.h"

#include "support/gzip.h"
#include "support/loopbackhttpserver.h"
#include "support/waitfor.h"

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
    qsizetype largestPiece = 0;
    std::optional<QString> error; // set when the body ended with an error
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
            out.error = n.errorMessage();
            co_return out;
        }
        if (*n == 0)
            co_return out;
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

    struct Case {
        const char *path;
        int status;
        QByteArray body;
    };
    const Case cases[] = {{"/length", 200, body}, {"/chunked", 200, body}, {"/close", 200, body}, {"/gzip", 200, body},
                          {"/empty", 200, {}},    {"/missing", 404, "nothing here"}, {"/moved", 200, body}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const Drained got = fetch(server, QString::fromLatin1(c.path), {}, 64 * 1024);
        ASSERT_TRUE(got.head.ok()) << got.head.errorMessage().toStdString();
        EXPECT_EQ(got.head->status, c.status);
        EXPECT_FALSE(got.error.has_value()) << got.error->toStdString();
        EXPECT_TRUE(got.body == c.body) << got.body.size() << " bytes instead of " << c.body.size();
        EXPECT_LE(got.largestPiece, 64 * 1024);
    }
    EXPECT_EQ(fetch(server, "/length").head->header("x-guide"), QByteArray("yes"));
}

TEST(HttpStream, TransferThatFailsHalfWayEndsWithAnError)
{
    const QByteArray body = pattern(512 * 1024);
    LoopbackHttpServer server;
    server.on("/cut", ScriptedResponse::text(body).closeAfter(100 * 1024));
    // Cut inside a chunk: Qt 6.4 may take a close right after a whole chunk for the end of
    // the body (the missing last chunk goes unnoticed), which a guide then fails to parse.
    server.on("/cut-chunked", ScriptedResponse::text(body).chunked(4096).closeAfter(100 * 1024 + 100));
    server.on("/reset", ScriptedResponse::text(body).resetAfter(100 * 1024));
    server.on("/stall", ScriptedResponse::text(body).stallAfter(100 * 1024));
    // Claims more than it sends, then closes.
    server.on("/short", ScriptedResponse::text(body.left(1000)).header("Content-Length", "5000").closeAfterResponse());
    HttpOptions options;
    options.idleTimeout = 500ms;
    for (const char *path : {"/cut", "/cut-chunked", "/reset", "/stall", "/short"}) {
        SCOPED_TRACE(path);
        const Drained got = fetch(server, QString::fromLatin1(path), options);
        ASSERT_TRUE(got.head.ok()) << got.head.errorMessage().toStdString();
        ASSERT_TRUE(got.error.has_value()) << "a cut body must not end as complete";
        EXPECT_TRUE(body.startsWith(got.body)); // what did arrive came in order
    }

    server.on("/drop", ScriptedResponse::drop());
    const Drained dropped = fetch(server, "/drop");
    EXPECT_FALSE(dropped.head.ok());

    // Secrets in the URL stay out of the error text.
    server.onPrefix("/live/", ScriptedResponse::text(body).resetAfter(10));
    const Drained secret = fetch(server, "/live/bob/hunter2/1.ts?password=hunter2");
    ASSERT_TRUE(secret.error.has_value());
    EXPECT_FALSE(secret.error->contains("hunter2")) << secret.error->toStdString();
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

TEST(HttpStream, EndsWhenItsClientGoesAwayOrItIsAborted)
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

    QNetworkAccessManager kept;
    HttpStream aborted(&kept, QUrl(server.url("/stall")), options);
    QTimer::singleShot(200ms, &kept, [&aborted] { aborted.abort(); });
    const std::optional<Drained> afterAbort = tryRunTask(drain(aborted, 4096), 5s);
    ASSERT_TRUE(afterAbort.has_value()) << "the read must end, not hang";
    EXPECT_TRUE(!afterAbort->head.ok() || afterAbort->error.has_value());
}
