#include "core/startup/singleinstance.h"

#include "core/logging.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace kelm {

namespace {

const QByteArray showRequest = QByteArrayLiteral("show\n");
const QByteArray shownReply = QByteArrayLiteral("shown\n");

QString runtimeFolder()
{
    // XDG_RUNTIME_DIR (owner-only by definition), or a per-user folder Qt makes in /tmp.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

} // namespace

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent), m_lockPath(lockPathFor(dataFolder)), m_socketPath(socketPathFor(dataFolder))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection())
            answer(socket);
    });
}

SingleInstance::~SingleInstance()
{
    m_server.close();
}

QString SingleInstance::keyFor(const QString &dataFolder)
{
    const QByteArray digest =
        QCryptographicHash::hash(QDir::cleanPath(dataFolder).toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("kelm_pro-") + QString::fromLatin1(digest.left(24));
}

QString SingleInstance::lockPathFor(const QString &dataFolder)
{
    return runtimeFolder() + QLatin1Char('/') + keyFor(dataFolder) + QStringLiteral(".lock");
}

QString SingleInstance::socketPathFor(const QString &dataFolder)
{
    return runtimeFolder() + QLatin1Char('/') + keyFor(dataFolder) + QStringLiteral(".socket");
}

SingleInstance::Outcome SingleInstance::claim(int waitMs)
{
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Never stale by age: a lock is stale only when its process is gone (QLockFile checks).
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        listen();
        return Outcome::Primary;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        // No lock can be taken here at all (a read-only runtime folder): go on as the only copy;
        // the boxes' own locks still keep a second copy away from the files.
        qCWarning(lcCore) << "⚠️ Verrou d'instance impossible:" << m_lockPath << m_lock->error();
        return Outcome::Primary;
    }

    // Another copy holds the folder; it may still be starting, so ask until it answers.
    const QDeadlineTimer deadline(waitMs);
    do {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(std::max<qint64>(1, std::min<qint64>(500, deadline.remainingTime())))) {
            socket.write(showRequest);
            socket.flush();
            QByteArray reply;
            while (!reply.endsWith('\n') && socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                reply += socket.readAll();
            if (reply == shownReply)
                return Outcome::HandedOver;
        }
        if (m_lock->tryLock(0)) { // it ended meanwhile: this one takes over
            listen();
            return Outcome::Primary;
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return Outcome::Unreachable;
}

void SingleInstance::listen()
{
    // A socket file left by a copy that crashed would block the name.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server.listen(m_socketPath))
        qCWarning(lcCore) << "⚠️ Instance: écoute impossible sur" << m_socketPath << m_server.errorString();
}

void SingleInstance::answer(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        // One short request per connection; anything else is dropped.
        if (socket->bytesAvailable() > showRequest.size() * 4) {
            socket->abort();
            return;
        }
        if (!socket->canReadLine())
            return;
        if (socket->readLine() == showRequest) {
            qCInfo(lcCore) << "🪟 Deuxième lancement: la fenêtre revient au premier plan";
            Q_EMIT showRequested();
            socket->write(shownReply);
            socket->flush();
        }
        socket->disconnectFromServer();
    });
}

} // namespace kelm
