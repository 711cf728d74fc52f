/*
 * Runs a scripted HTTP or HTTPS server on the loopback address, either on a thread of its own or
 * on the caller's. ServerCore accepts sockets through TcpServer and hands them to
 * LoopbackConnection objects along with a pointer to the shared LoopbackServerState. The public
 * methods add routes to that state and read the request log from it, so a test can do both while
 * the server is answering. Construction returns only after the attempt to listen is over, and
 * destruction deletes the core on the thread it lives on before the state goes away.
 */
#include "support/loopbackhttpserver.h"

#include "support/loopbackconnection.h"
#include "support/loopbackserverstate.h"
#include "support/waitfor.h"

#include <QHostAddress>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>

#include <optional>

namespace kelm::test {

namespace {

// Hands out TLS sockets whose handshake has started; plain sockets without an identity.
class TcpServer : public QTcpServer {
public:
    TcpServer(std::optional<LoopbackHttpServer::TlsIdentity> identity, QObject *parent)
        : QTcpServer(parent), m_identity(std::move(identity))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (!m_identity) {
            QTcpServer::incomingConnection(descriptor);
            return;
        }
        // With an identity the base class is bypassed, so this branch has to create the socket,
        // adopt the descriptor and queue the result itself.
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Certificate and key must be in place before startServerEncryption(), because the
        // handshake presents them.
        socket->setLocalCertificate(m_identity->certificate);
        socket->setPrivateKey(m_identity->key);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone); // clients present no certificate
        socket->startServerEncryption();
        // Without this call nextPendingConnection() would never return the socket. It is queued
        // while the handshake may still be running, so the receiver must not assume encryption is
        // already established.
        addPendingConnection(socket);
    }

private:
    std::optional<LoopbackHttpServer::TlsIdentity> m_identity;
};

// Owns the listening socket and the connections; lives on the server's thread.
class ServerCore : public QObject {
public:
    ServerCore(detail::LoopbackServerState *state, std::optional<LoopbackHttpServer::TlsIdentity> identity)
        : m_state(state), m_identity(std::move(identity))
    {
    }

    // Returns the port the system picked, or 0 when listening failed. Asking for port 0 means "any
    // free port", so a listening server never reports 0 and the value can double as the failure
    // mark.
    quint16 listen()
    {
        // Created here rather than in the constructor, so it is made on the thread that runs
        // listen(). The core is its parent, so deleting the core closes the listening socket too.
        m_server = new TcpServer(m_identity, this);
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting clients, so the queue is drained. The ids
            // count up from 1 in the order of acceptance: the first connection gets 1, the second
            // 2.
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                new detail::LoopbackConnection(socket, m_state, m_nextId++, this);
        });
        // Loopback only: the fixture must never be reachable from outside the machine.
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
        return m_server->serverPort();
    }

private:
    detail::LoopbackServerState *m_state;
    std::optional<LoopbackHttpServer::TlsIdentity> m_identity;
    QTcpServer *m_server = nullptr;
    int m_nextId = 1;
};

} // namespace

struct LoopbackHttpServer::Private {
    // The core keeps a raw pointer to this, so the core must be deleted before Private is
    // destroyed.
    detail::LoopbackServerState state;
    // Null in CallerThread mode; the destructor uses that to tell the two modes apart.
    QThread *thread = nullptr;
    ServerCore *core = nullptr;
    quint16 port = 0;
    bool tls = false;

    void start(Threading threading, std::optional<TlsIdentity> identity);
};

LoopbackHttpServer::LoopbackHttpServer(Threading threading) : d(std::make_unique<Private>())
{
    d->start(threading, std::nullopt);
}

LoopbackHttpServer::LoopbackHttpServer(TlsIdentity identity, Threading threading) : d(std::make_unique<Private>())
{
    d->tls = true;
    d->start(threading, std::move(identity));
}

void LoopbackHttpServer::Private::start(Threading threading, std::optional<TlsIdentity> identity)
{
    Private *d = this;
    d->core = new ServerCore(&d->state, std::move(identity));
    // Here listen() is a plain call, and clients are served only while the caller's event loop
    // runs.
    if (threading == Threading::CallerThread) {
        d->port = d->core->listen();
        return;
    }
    d->thread = new QThread;
    d->thread->setObjectName(QStringLiteral("LoopbackHttpServer"));
    // The move has to come before listen(), so that the sockets are created on the thread whose
    // event loop serves them. It works only because the core has no parent.
    d->core->moveToThread(d->thread);
    d->thread->start();
    // Blocks until listen() has run, so the port is final when the constructor returns and can be
    // read without a lock. A blocking call to an object on the calling thread would deadlock,
    // which is why CallerThread returned earlier.
    QMetaObject::invokeMethod(d->core, [d] { d->port = d->core->listen(); }, Qt::BlockingQueuedConnection);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    if (!d->thread) {
        delete d->core;
        return;
    }
    // The core and its sockets belong to the server thread and must die there.
    QMetaObject::invokeMethod(d->core, [this] { delete d->core; }, Qt::BlockingQueuedConnection);
    // The event loop must end and the thread must finish before the delete, since Qt aborts the
    // program when a running QThread is destroyed.
    d->thread->quit();
    d->thread->wait();
    delete d->thread;
}

bool LoopbackHttpServer::isListening() const
{
    return d->port != 0;
}

quint16 LoopbackHttpServer::port() const
{
    return d->port;
}

bool LoopbackHttpServer::isTls() const
{
    return d->tls;
}

QString LoopbackHttpServer::url(const QString &path) const
{
    QString p = path;
    if (!p.startsWith(QLatin1Char('/')))
        p.prepend(QLatin1Char('/'));
    return (d->tls ? QStringLiteral("https://") : QStringLiteral("http://")) + hostAndPort() + p;
}

QString LoopbackHttpServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:") + QString::number(d->port);
}

int LoopbackHttpServer::openConnectionCount() const
{
    return d->state.openConnections.load();
}

void LoopbackHttpServer::on(const QString &path, RequestHandler handler)
{
    // An empty condition list accepts any query, so this route also answers the path when
    // parameters follow it.
    d->state.addRoute({path, false, {}, std::move(handler)});
}

void LoopbackHttpServer::on(const QString &path, ScriptedResponse response)
{
    // The handler keeps its own copy of the response and returns it for each matching request, so
    // the answer repeats until another route wins or the routes are cleared.
    on(path, [response](const RecordedRequest &) { return response; });
}

void LoopbackHttpServer::on(const QString &path, const QUrlQuery &query, RequestHandler handler)
{
    // The conditions are stored decoded because match() compares them with decoded request values.
    d->state.addRoute({path, false, query.queryItems(QUrl::FullyDecoded), std::move(handler)});
}

void LoopbackHttpServer::on(const QString &path, const QUrlQuery &query, ScriptedResponse response)
{
    on(path, query, [response](const RecordedRequest &) { return response; });
}

void LoopbackHttpServer::onPrefix(const QString &prefix, RequestHandler handler)
{
    // The prefix is compared as plain text, not by path segment: "/live" also matches
    // "/livestream". End it with a slash to avoid that.
    d->state.addRoute({prefix, true, {}, std::move(handler)});
}

void LoopbackHttpServer::onPrefix(const QString &prefix, ScriptedResponse response)
{
    onPrefix(prefix, [response](const RecordedRequest &) { return response; });
}

void LoopbackHttpServer::serveFile(const QString &path, const QString &filePath, const QByteArray &contentType)
{
    on(path, ScriptedResponse::file(filePath, contentType));
}

void LoopbackHttpServer::clearRoutes()
{
    d->state.clearRoutes();
}

QList<RecordedRequest> LoopbackHttpServer::requests(const QString &path) const
{
    return d->state.requests(path);
}

int LoopbackHttpServer::requestCount(const QString &path) const
{
    return d->state.requestCount(path);
}

RecordedRequest LoopbackHttpServer::lastRequest() const
{
    // An empty path selects the whole log. The result is a copy, so requests arriving meanwhile
    // cannot change it.
    const auto all = d->state.requests({});
    return all.isEmpty() ? RecordedRequest() : all.last();
}

void LoopbackHttpServer::clearRequests()
{
    d->state.clearRequests();
}

::testing::AssertionResult LoopbackHttpServer::waitForRequests(int count, std::chrono::milliseconds timeout,
                                                              const QString &path) const
{
    // Requests logged before the call count too: with two already in the log, waiting for 3 needs
    // only one more. Call clearRequests() first to count from zero.
    if (waitFor([&] { return requestCount(path) >= count; }, timeout))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << count << " request(s)"
                                         << (path.isEmpty() ? std::string() : " for " + path.toStdString())
                                         << " within " << timeout.count() << " ms, got "
                                         << requestCount(path);
}

} // namespace kelm::test
