#include "support/loopbackhttpserver.h"

#include "support/loopbackconnection.h"
#include "support/loopbackserverstate.h"
#include "support/waitfor.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QThread>

namespace kelm::test {

namespace {

// Owns the listening socket and the connections; lives on the server's thread.
class ServerCore : public QObject {
public:
    explicit ServerCore(detail::LoopbackServerState *state) : m_state(state) {}

    quint16 listen()
    {
        m_server = new QTcpServer(this);
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] {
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
    QTcpServer *m_server = nullptr;
    int m_nextId = 1;
};

} // namespace

struct LoopbackHttpServer::Private {
    detail::LoopbackServerState state;
    QThread *thread = nullptr;
    ServerCore *core = nullptr;
    quint16 port = 0;
};

LoopbackHttpServer::LoopbackHttpServer(Threading threading) : d(std::make_unique<Private>())
{
    d->core = new ServerCore(&d->state);
    if (threading == Threading::CallerThread) {
        d->port = d->core->listen();
        return;
    }
    d->thread = new QThread;
    d->thread->setObjectName(QStringLiteral("LoopbackHttpServer"));
    d->core->moveToThread(d->thread);
    d->thread->start();
    QMetaObject::invokeMethod(d->core, [this] { d->port = d->core->listen(); }, Qt::BlockingQueuedConnection);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    if (!d->thread) {
        delete d->core;
        return;
    }
    // The core and its sockets belong to the server thread and must die there.
    QMetaObject::invokeMethod(d->core, [this] { delete d->core; }, Qt::BlockingQueuedConnection);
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

QString LoopbackHttpServer::url(const QString &path) const
{
    QString p = path;
    if (!p.startsWith(QLatin1Char('/')))
        p.prepend(QLatin1Char('/'));
    return QStringLiteral("http://127.0.0.1:") + QString::number(d->port) + p;
}

void LoopbackHttpServer::on(const QString &path, RequestHandler handler)
{
    d->state.addRoute({path, false, {}, std::move(handler)});
}

void LoopbackHttpServer::on(const QString &path, ScriptedResponse response)
{
    on(path, [response](const RecordedRequest &) { return response; });
}

void LoopbackHttpServer::on(const QString &path, const QUrlQuery &query, RequestHandler handler)
{
    d->state.addRoute({path, false, query.queryItems(QUrl::FullyDecoded), std::move(handler)});
}

void LoopbackHttpServer::on(const QString &path, const QUrlQuery &query, ScriptedResponse response)
{
    on(path, query, [response](const RecordedRequest &) { return response; });
}

void LoopbackHttpServer::onPrefix(const QString &prefix, RequestHandler handler)
{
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
    if (waitFor([&] { return requestCount(path) >= count; }, timeout))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << count << " request(s)"
                                         << (path.isEmpty() ? std::string() : " for " + path.toStdString())
                                         << " within " << timeout.count() << " ms, got "
                                         << requestCount(path);
}

} // namespace kelm::test
