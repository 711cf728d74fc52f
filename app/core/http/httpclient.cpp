#include "core/http/httpclient.h"

#include "core/concurrency/workerthreads.h"
#include "core/http/gzipinflater.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

#include <QCoroFuture>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace kelm {

QNetworkAccessManager *createAppHttpClient(QObject *parent)
{
    // Qt validates server certificates against the system store by default; nothing is relaxed.
    return new QNetworkAccessManager(parent);
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

qint64 announcedBodyLength(const QByteArray &contentLength, const QByteArray &contentEncoding)
{
    const auto lastValue = [](const QByteArray &value) {
        const qsizetype comma = value.lastIndexOf(',');
        return (comma < 0 ? value : value.mid(comma + 1)).trimmed();
    };
    bool known = false;
    const qint64 length = lastValue(contentLength).toLongLong(&known);
    return known && lastValue(contentEncoding).isEmpty() && length >= 0 ? length : -1;
}

bool isGzip(const QByteArray &contentEncoding)
{
    const QByteArray coding = contentEncoding.trimmed().toLower();
    return coding == "gzip" || coding == "x-gzip";
}

qint64 HttpResponse::announcedLength() const
{
    return announcedBodyLength(header("Content-Length"), header("Content-Encoding"));
}

QString redactUrl(const QString &url)
{
    // Xtream addresses carry the account in the path: /live/user/pw/1.ts, and the short form
    // host/user/pw/1.ts that panels put in their M3U lists.
    static const QRegularExpression pathSecrets(
        QStringLiteral("/(live|movie|series|timeshift)/[^/?#\\s]*/[^/?#\\s]*/"));
    static const QRegularExpression shortStreamPath(
        QStringLiteral("(://[^/?#\\s]+/)[^/?#\\s]+/[^/?#\\s]+/(\\d+(?:\\.\\w+)?)(?![\\w/])"));
    static const QRegularExpression querySecret(
        QStringLiteral("([?&;#](?:password|passwd|pass|pwd|token|access_token|auth|authorization|key|"
                       "api_key|apikey|secret|signature|sig)=)[^&#\\s]*"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression userInfoPassword(QStringLiteral("(://[^/?#\\s:@]*:)[^@\\s/?#]*@"));
    // A user info without a password is often a token on its own ("https://tok@host/").
    static const QRegularExpression userInfoAlone(QStringLiteral("(://)[^/?#\\s:@]+@"));
    QString out = url;
    out.replace(pathSecrets, QStringLiteral("/\\1/***/***/"));
    out.replace(shortStreamPath, QStringLiteral("\\1***/***/\\2"));
    out.replace(querySecret, QStringLiteral("\\1***"));
    out.replace(userInfoPassword, QStringLiteral("\\1***@"));
    out.replace(userInfoAlone, QStringLiteral("\\1***@"));
    return out;
}

QString maskSecrets(const QString &text, const QStringList &secrets)
{
    QString out = redactUrl(text);
    for (const QString &secret : secrets) {
        if (secret.isEmpty())
            continue;
        out.replace(secret, QStringLiteral("***"));
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
        if (encoded != secret)
            out.replace(encoded, QStringLiteral("***"), Qt::CaseInsensitive);
    }
    return out;
}

namespace {

// Resumes when the reply finishes, and also when it is deleted without finishing
// (its client went away mid-request), which the reply's own finished signal never reports.
QFuture<void> finishedOrDestroyed(QNetworkReply *reply)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    auto done = [promise] {
        if (!promise->future().isFinished())
            promise->finish();
    };
    QObject::connect(reply, &QNetworkReply::finished, reply, done);
    QObject::connect(reply, &QObject::destroyed, done);
    if (reply->isFinished())
        done();
    return future;
}

enum class Inflation { Done, Cut, TooLarge };

// The body inflated in place; a stream that stops before its end is cut, never a shorter body.
Inflation inflateBody(QByteArray &body, qint64 outputLimit)
{
    QByteArray inflated;
    GzipInflater inflater(
        [&](const char *data, qsizetype size) {
            inflated.append(data, size);
            return true;
        },
        outputLimit >= 0 ? outputLimit : GzipInflater::DefaultOutputLimit);
    const bool read = inflater.feed(body.constData(), body.size()) && inflater.finish();
    if (inflater.limitExceeded())
        return Inflation::TooLarge;
    if (!read)
        return Inflation::Cut;
    body = std::move(inflated);
    return Inflation::Done;
}

} // namespace

QCoro::Task<Result<HttpResponse>> httpGet(QNetworkAccessManager *client, QUrl url, HttpOptions options)
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : options.headers)
        request.setRawHeader(name, value);
    // Compression is asked for here and undone below: Qt's own inflation hands over a gzip body
    // cut short as if it were whole.
    if (!request.hasRawHeader("Accept-Encoding"))
        request.setRawHeader("Accept-Encoding", "gzip");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    if (options.idleTimeout.count() > 0)
        request.setTransferTimeout(int(options.idleTimeout.count()));

    QPointer<QNetworkReply> reply = client->get(request);
    bool timedOut = false;
    bool tooLarge = false;
    QTimer total;
    if (options.totalTimeout.count() > 0) {
        total.setSingleShot(true);
        QObject::connect(&total, &QTimer::timeout, reply, [&] {
            timedOut = true;
            reply->abort();
        });
        total.start(options.totalTimeout);
    }
    if (options.maxBodyBytes >= 0) {
        // An announced length past the bound is refused before its body comes.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 announced) {
            if (received > options.maxBodyBytes || announced > options.maxBodyBytes) {
                tooLarge = true;
                reply->abort();
            }
        });
    }

    if (options.connectTimeout.count() > 0) {
        // Until the request has been sent, the server is not reachable yet.
        auto *connectTimer = new QTimer(reply);
        connectTimer->setSingleShot(true);
        QObject::connect(connectTimer, &QTimer::timeout, reply, [&] {
            timedOut = true;
            reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::requestSent, connectTimer, &QTimer::stop);
        connectTimer->start(options.connectTimeout);
    }

    // Awaited from a local: g++ 12 mishandles temporaries inside a co_await expression.
    QFuture<void> finished = finishedOrDestroyed(reply.data());
    co_await finished;
    total.stop();

    const QString shownUrl = redactUrl(url.toString());
    if (!reply)
        co_return makeError(QStringLiteral("Requête interrompue: %1").arg(shownUrl));
    reply->deleteLater();

    if (tooLarge)
        co_return makeError(QStringLiteral("Réponse trop grande: %1").arg(shownUrl));
    const QNetworkReply::NetworkError error = reply->error();
    if (timedOut || error == QNetworkReply::OperationCanceledError
        || error == QNetworkReply::TimeoutError)
        co_return makeError(QStringLiteral("Délai dépassé: %1").arg(shownUrl));

    HttpResponse response;
    response.url = reply->url();
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A connection lost after the headers still leaves a status, but the body is cut short:
    // that is a failure, not a response.
    const bool transportFailed = error != QNetworkReply::NoError
                                 && (error < QNetworkReply::ContentAccessDenied
                                     || error == QNetworkReply::ProtocolFailure);
    if (response.status == 0 || transportFailed) {
        co_return makeError(QStringLiteral("%1: %2").arg(redactUrl(reply->errorString()), shownUrl));
    }
    response.body = reply->readAll();
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append(pair);
    // Qt sometimes ends a reply whose connection dropped mid-body without an error; the declared
    // length (of the bytes as sent, compressed or not) tells.
    const qint64 declaredLength = announcedBodyLength(response.header("Content-Length"), QByteArray());
    if (declaredLength >= 0 && response.body.size() != declaredLength)
        co_return makeError(QStringLiteral("Réponse tronquée: %1").arg(shownUrl));
    if (isGzip(response.header("Content-Encoding"))) {
        // A whole playlist inflates to hundreds of megabytes: off this thread.
        QFuture<std::pair<Inflation, QByteArray>> inflating =
            QtConcurrent::run(longWorkPool(), [body = std::move(response.body), limit = options.maxBodyBytes]() mutable {
                const Inflation outcome = inflateBody(body, limit);
                return std::pair<Inflation, QByteArray>(outcome, std::move(body));
            });
        std::pair<Inflation, QByteArray> inflated = co_await inflating;
        if (inflated.first == Inflation::TooLarge)
            co_return makeError(QStringLiteral("Réponse trop grande: %1").arg(shownUrl));
        if (inflated.first == Inflation::Cut)
            co_return makeError(QStringLiteral("Réponse tronquée: %1").arg(shownUrl));
        response.body = std::move(inflated.second);
        // The headers now describe the inflated body.
        response.headers.removeIf([](const QPair<QByteArray, QByteArray> &h) {
            return h.first.compare("Content-Encoding", Qt::CaseInsensitive) == 0
                   || h.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
        });
    }
    co_return response;
}

} // namespace kelm
