#include "core/http/httpstream.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <limits>

#include <QCoroFuture>

namespace kelm {

// Shared with the reply's connections, which may outlive the stream by a moment.
struct HttpStream::State {
    std::shared_ptr<QPromise<void>> waiting;
    // The idle limit runs only while the reader waits: a body left unread at the read buffer
    // is the reader's pause (a catalogue load reads its lists one after another), not a
    // silent server.
    QPointer<QTimer> idle;
    bool timedOut = false;
    bool tooLarge = false;

    void wake()
    {
        if (idle)
            idle->stop();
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
    // Qt's own transfer limit would also end a transfer paused because nobody reads it: the
    // idle timer below replaces it. Set, so that a profile's client does not add its own.
    request.setTransferTimeout(std::numeric_limits<int>::max());
    // Asked for here and inflated in read(), so that a body cut short is told from a whole one.
    if (!request.hasRawHeader("Accept-Encoding"))
        request.setRawHeader("Accept-Encoding", "gzip");
    m_maxBodyBytes = options.maxBodyBytes;

    QNetworkReply *reply = client->get(request);
    m_reply = reply;
    reply->setReadBufferSize(readBufferSize);

    const std::shared_ptr<State> state = m_state;
    QObject::connect(reply, &QIODevice::readyRead, reply, [state] { state->wake(); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [state] { state->wake(); });
    // A reply deleted with its client never finishes: wake the reader so it sees it gone.
    QObject::connect(reply, &QObject::destroyed, [state] { state->wake(); });

    if (options.idleTimeout.count() > 0) {
        auto *idle = new QTimer(reply);
        idle->setSingleShot(true);
        idle->setInterval(options.idleTimeout);
        QObject::connect(idle, &QTimer::timeout, reply, [state, reply] {
            state->timedOut = true;
            reply->abort();
        });
        m_state->idle = idle;
    }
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
        // An announced length past the bound is refused before its body comes.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [state, reply, limit](qint64 received, qint64 total) {
            if (received > limit || total > limit) {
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
    if (m_state->idle)
        m_state->idle->start();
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

bool HttpStream::isCompressed()
{
    if (!m_compressed && m_reply && (m_reply->bytesAvailable() > 0 || m_reply->isFinished())) {
        m_compressed = isGzip(m_reply->rawHeader("Content-Encoding"));
        if (*m_compressed) {
            m_inflater = std::make_unique<GzipInflater>(
                [this](const char *piece, qsizetype size) {
                    m_inflated.append(piece, size);
                    return true;
                },
                m_maxBodyBytes >= 0 ? m_maxBodyBytes : GzipInflater::DefaultOutputLimit);
        }
    }
    return m_compressed.value_or(false);
}

qsizetype HttpStream::takeInflated(char *data, qsizetype maxSize)
{
    const qsizetype n = std::min(maxSize, m_inflated.size() - m_inflatedTaken);
    std::memcpy(data, m_inflated.constData() + m_inflatedTaken, size_t(n));
    m_inflatedTaken += n;
    if (m_inflatedTaken == m_inflated.size()) {
        m_inflated.resize(0);
        m_inflatedTaken = 0;
    }
    m_bytesRead += n;
    return n;
}

QCoro::Task<Result<qsizetype>> HttpStream::read(char *data, qsizetype maxSize)
{
    // Compressed bytes go through the inflater a piece at a time, and the next piece only once
    // the reader has taken what the last one gave.
    constexpr qint64 kCompressedPiece = 16 * 1024;
    for (;;) {
        if (m_aborted || !m_reply) {
            Result<void> ended = finalError();
            co_return makeError(ended.errorMessage());
        }
        if (isCompressed()) {
            if (m_inflated.size() > m_inflatedTaken)
                co_return takeInflated(data, maxSize);
            if (m_reply->bytesAvailable() > 0) {
                const QByteArray piece = m_reply->read(std::min(m_reply->bytesAvailable(), kCompressedPiece));
                m_rawRead += piece.size();
                if (!m_inflater->feed(piece.constData(), piece.size())) {
                    m_reply->abort();
                    if (m_inflater->limitExceeded())
                        co_return makeError(QStringLiteral("Réponse trop grande: %1").arg(m_shownUrl));
                    co_return makeError(QStringLiteral("Réponse illisible (%1): %2").arg(m_inflater->error(), m_shownUrl));
                }
                continue;
            }
        } else if (m_reply->bytesAvailable() > 0) {
            const qint64 n = m_reply->read(data, maxSize);
            if (n < 0)
                co_return makeError(QStringLiteral("%1: %2").arg(redactUrl(m_reply->errorString()), m_shownUrl));
            m_rawRead += n;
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
    // declared length (of the bytes as sent) tells, and so does a compressed stream that
    // stops before its end.
    const qint64 declaredLength = announcedBodyLength(m_reply->rawHeader("Content-Length"), QByteArray());
    if (declaredLength >= 0 && m_rawRead != declaredLength)
        co_return makeError(QStringLiteral("Réponse tronquée: %1").arg(m_shownUrl));
    // The loop above left nothing inflated, and the end of the stream inflates nothing more.
    if (m_inflater && m_rawRead > 0 && !m_inflater->finish())
        co_return makeError(QStringLiteral("Réponse tronquée: %1").arg(m_shownUrl));
    co_return qsizetype(0);
}

} // namespace kelm
