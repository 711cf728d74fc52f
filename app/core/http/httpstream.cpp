#include "core/http/httpstream.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QTimer>

#include <QCoroFuture>

namespace kelm {

// Shared with the reply's connections, which may outlive the stream by a moment.
struct HttpStream::State {
    std::shared_ptr<QPromise<void>> waiting;
    bool timedOut = false;
    bool tooLarge = false;

    void wake()
    {
        if (const auto promise = std::exchange(waiting, nullptr))
            promise->finish();
    }
};

namespace {

const QString abortedText = QStringLiteral("Requête arrêtée");

} // namespace

bool isAbortedRequest(const Error &error)
{
    return error.message.startsWith(abortedText);
}

HttpStream::HttpStream(HttpProfile profile, const QUrl &url)
    : HttpStream(sharedHttpClient(profile), url, httpProfileOptions(profile))
{
}

HttpStream::HttpStream(HttpProfile profile, const QUrl &url, const HttpOptions &options)
    : HttpStream(sharedHttpClient(profile), url, options)
{
}

HttpStream::HttpStream(QNetworkAccessManager *client, const QUrl &url, const HttpOptions &options,
                       qint64 readBufferSize)
    : m_state(std::make_shared<State>()), m_shownUrl(redactUrl(url.toString()))
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : options.headers)
        request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (options.idleTimeout.count() > 0)
        request.setTransferTimeout(int(options.idleTimeout.count()));

    QNetworkReply *reply = client->get(request);
    m_reply = reply;
    reply->setReadBufferSize(readBufferSize);

    const std::shared_ptr<State> state = m_state;
    QObject::connect(reply, &QIODevice::readyRead, reply, [state] { state->wake(); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [state] { state->wake(); });
    // A reply deleted with its client never finishes: wake the reader so it sees it gone.
    QObject::connect(reply, &QObject::destroyed, [state] { state->wake(); });

    if (options.totalTimeout.count() > 0) {
        auto *total = new QTimer(reply);
        total->setSingleShot(true);
        QObject::connect(total, &QTimer::timeout, reply, [state, reply] {
            state->timedOut = true;
            reply->abort();
        });
        total->start(options.totalTimeout);
    }
    if (options.connectTimeout.count() > 0) {
        // Until the request has been sent, the server is not reachable yet.
        auto *connectTimer = new QTimer(reply);
        connectTimer->setSingleShot(true);
        QObject::connect(connectTimer, &QTimer::timeout, reply, [state, reply] {
            state->timedOut = true;
            reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::requestSent, connectTimer, &QTimer::stop);
        connectTimer->start(options.connectTimeout);
    }
    if (options.maxBodyBytes >= 0) {
        const qint64 limit = options.maxBodyBytes;
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [state, reply, limit](qint64 received, qint64) {
            if (received > limit) {
                state->tooLarge = true;
                reply->abort();
            }
        });
    }
}

HttpStream::~HttpStream()
{
    if (!m_reply)
        return;
    // The reply's connections only touch the shared state, which stays valid without us.
    if (!m_reply->isFinished())
        m_reply->abort();
    m_reply->deleteLater();
}

void HttpStream::abort()
{
    if (m_aborted)
        return;
    m_aborted = true;
    if (m_reply && !m_reply->isFinished())
        m_reply->abort();
}

qint64 HttpStream::bytesWaiting() const
{
    return m_reply ? m_reply->bytesAvailable() : 0;
}

namespace {

// Finished on the next readyRead, finished or destruction of the reply.
QFuture<void> wakeUp(HttpStream::State &state)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    state.waiting = std::move(promise);
    return future;
}

} // namespace

QCoro::Task<> HttpStream::nextEvent()
{
    QFuture<void> woken = wakeUp(*m_state);
    co_await woken;
}

Result<void> HttpStream::finalError() const
{
    if (m_aborted)
        return makeError(abortedText + QStringLiteral(": ") + m_shownUrl);
    if (!m_reply)
        return makeError(QStringLiteral("Requête interrompue: %1").arg(m_shownUrl));
    if (m_state->tooLarge)
        return makeError(QStringLiteral("Réponse trop grande: %1").arg(m_shownUrl));
    const QNetworkReply::NetworkError error = m_reply->error();
    if (m_state->timedOut || error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        return makeError(QStringLiteral("Délai dépassé: %1").arg(m_shownUrl));
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A connection lost after the headers still leaves a status, but the body is cut short:
    // that is a failure, not a response.
    const bool transportFailed = error != QNetworkReply::NoError
                                 && (error < QNetworkReply::ContentAccessDenied || error == QNetworkReply::ProtocolFailure);
    if (status == 0 || transportFailed)
        return makeError(QStringLiteral("%1: %2").arg(redactUrl(m_reply->errorString()), m_shownUrl));
    return {};
}

QCoro::Task<Result<HttpResponse>> HttpStream::head()
{
    while (m_reply && !m_reply->isFinished() && m_reply->bytesAvailable() == 0) {
        QCoro::Task<> event = nextEvent();
        co_await std::move(event);
    }
    if (m_aborted || !m_reply || (m_reply->isFinished() && m_reply->bytesAvailable() == 0)) {
        // Over before any body byte: a request that failed, or a response without a body.
        if (Result<void> failed = finalError(); !failed)
            co_return makeError(failed.errorMessage());
    }
    HttpResponse response;
    response.url = m_reply->url();
    response.status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto &pair : m_reply->rawHeaderPairs())
        response.headers.append(pair);
    co_return response;
}

QCoro::Task<Result<qsizetype>> HttpStream::read(char *data, qsizetype maxSize)
{
    for (;;) {
        if (m_aborted || !m_reply) {
            Result<void> ended = finalError();
            co_return makeError(ended.errorMessage());
        }
        if (m_reply->bytesAvailable() > 0) {
            const qint64 n = m_reply->read(data, maxSize);
            if (n < 0)
                co_return makeError(QStringLiteral("%1: %2").arg(redactUrl(m_reply->errorString()), m_shownUrl));
            m_bytesRead += n;
            co_return qsizetype(n);
        }
        if (m_reply->isFinished())
            break;
        QCoro::Task<> event = nextEvent();
        co_await std::move(event);
    }
    if (Result<void> failed = finalError(); !failed)
        co_return makeError(failed.errorMessage());
    // Qt sometimes ends a reply whose connection dropped mid-body without an error; the
    // declared length tells. A compressed body is inflated by Qt, so its length says nothing.
    const qint64 declaredLength =
        announcedBodyLength(m_reply->rawHeader("Content-Length"), m_reply->rawHeader("Content-Encoding"));
    if (declaredLength >= 0 && m_bytesRead != declaredLength)
        co_return makeError(QStringLiteral("Réponse tronquée: %1").arg(m_shownUrl));
    co_return qsizetype(0);
}

} // namespace kelm
