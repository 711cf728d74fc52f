#pragma once

#include "support/qtprinters.h"
#include "support/recordedrequest.h"
#include "support/scriptedresponse.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace kelm::test {

// Answers one request. Runs on the server's thread: touch only thread-safe state from it.
using RequestHandler = std::function<ScriptedResponse(const RecordedRequest &)>;

// An HTTP/1.1 server on 127.0.0.1 with a free port, scripted per test. It never binds
// another address and stops when destroyed.
//
// Routes: an exact path, or a path prefix, optionally with query items that must be present
// with the given values. An exact route beats a prefix route, a longer prefix beats a shorter
// one, more query conditions beat fewer, and among equals the route added last wins (so a test
// can replace an answer half-way). A request that matches nothing gets 404.
//
// By default the server runs on its own thread, so it keeps answering while the test's thread
// blocks (a synchronous engine call, a QProcess wait). CallerThread runs it on the calling
// thread's event loop instead: handlers may then touch test objects without locking.
class LoopbackHttpServer {
public:
    enum class Threading { OwnThread, CallerThread };

    // What an HTTPS server presents (see TestTls for one made at test time).
    struct TlsIdentity {
        QSslCertificate certificate;
        QSslKey key;
    };

    explicit LoopbackHttpServer(Threading threading = Threading::OwnThread);
    // The same server speaking HTTPS only, with this identity.
    explicit LoopbackHttpServer(TlsIdentity identity, Threading threading = Threading::OwnThread);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    bool isListening() const;
    quint16 port() const;
    bool isTls() const;
    // "http://127.0.0.1:<port>" (https for a TLS server) followed by path.
    QString url(const QString &path = QStringLiteral("/")) const;
    // "127.0.0.1:<port>": the host and port as a host setting holds them.
    QString hostAndPort() const;
    // Connections open right now: a client that aborts a request closes its connection.
    int openConnectionCount() const;

    void on(const QString &path, RequestHandler handler);
    void on(const QString &path, ScriptedResponse response);
    void on(const QString &path, const QUrlQuery &query, RequestHandler handler);
    void on(const QString &path, const QUrlQuery &query, ScriptedResponse response);
    void onPrefix(const QString &prefix, RequestHandler handler);
    void onPrefix(const QString &prefix, ScriptedResponse response);
    // A file from disk with byte ranges, HEAD and the given content type.
    void serveFile(const QString &path, const QString &filePath,
                   const QByteArray &contentType = "application/octet-stream");
    void clearRoutes();

    // Every request received so far, in arrival order; with a path, only those for that path.
    QList<RecordedRequest> requests(const QString &path = {}) const;
    int requestCount(const QString &path = {}) const;
    // The latest request; a default one when there is none.
    RecordedRequest lastRequest() const;
    void clearRequests();
    // Spins the caller's event loop until `count` requests (for `path`, if given) have arrived.
    [[nodiscard]] ::testing::AssertionResult
    waitForRequests(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5),
                    const QString &path = {}) const;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace kelm::test
