#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QObject;

namespace kelm {

// A plain platform client with standard certificate validation and nothing else set. New
// code names an HttpProfile instead (httpprofile.h): its shared client and its options.
QNetworkAccessManager *createAppHttpClient(QObject *parent = nullptr);

struct HttpOptions {
    QList<QPair<QByteArray, QByteArray>> headers;
    // The request ends when no byte arrives for this long (connecting included).
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(60)};
    // The request ends when it could not be sent within this long; zero means no own bound.
    std::chrono::milliseconds connectTimeout{0};
    // The whole request ends after this long; zero means no bound beyond the idle one.
    std::chrono::milliseconds totalTimeout{0};
    // A body larger than this ends the request with an error; negative means no bound.
    qint64 maxBodyBytes = -1;
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QUrl url;

    bool isSuccess() const { return status >= 200 && status <= 299; }
    QByteArray header(const QByteArray &name) const;
};

// One GET. Network failures and time-outs are errors; any HTTP status is a response.
// Error texts carry the URL with its secrets masked (see redactUrl).
QCoro::Task<Result<HttpResponse>> httpGet(QNetworkAccessManager *client, QUrl url,
                                          HttpOptions options = {});

// What a streamed GET knows of its response: the status and headers once they came, and how
// much of the body arrived.
struct HttpStreamInfo {
    int status = 0;
    // The announced body length; -1 when none was announced or the body is compressed in
    // transit (its length then says nothing about the bytes handed over).
    qint64 length = -1;
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 received = 0;

    QByteArray header(const QByteArray &name) const;
};

// Ends a streamed GET from outside, at any moment: a cancel button, a time limit. Aborting
// before the request starts ends it as soon as it does. Safe to call more than once.
class HttpAbort {
public:
    void abort();
    bool isAborted() const { return m_aborted; }

    // For httpGetStream: what abort() does while its request runs.
    void setHook(std::function<void()> hook) { m_hook = std::move(hook); }

private:
    bool m_aborted = false;
    std::function<void()> m_hook;
};

struct HttpStreamHandlers {
    // Once, when the status and headers are in (before the first body byte). Returning false
    // stops the request.
    std::function<bool(const HttpStreamInfo &)> onHead;
    // Each piece of the body as it arrives. Returning false stops the request.
    std::function<bool(const QByteArray &)> onData;
};

// One GET whose body is handed over piece by piece as it arrives, never held whole: large
// downloads and rate measurements. Any status is a response (onHead sees it). Succeeds when
// the whole body arrived; fails on network errors, time-outs and a body shorter than announced,
// and when a handler or `abort` stopped it (isAbortedRequest then tells). Error texts carry the
// URL masked as redactUrl does.
QCoro::Task<Result<HttpStreamInfo>> httpGetStream(QNetworkAccessManager *client, QUrl url,
                                                  HttpOptions options, HttpStreamHandlers handlers,
                                                  std::shared_ptr<HttpAbort> abort = nullptr);

// Whether a streamed GET ended because its caller stopped it, not because it failed.
bool isAbortedRequest(const Error &error);

// The URL as it may appear in logs and error texts: the value of a "password" query item
// and the user and password segments of /live/, /movie/, /series/ and /timeshift/ paths
// become "***".
QString redactUrl(const QString &url);

// The text as redactUrl leaves it, with every occurrence of each secret (as typed, and as a
// URL would carry it, percent-encoded) replaced by "***": an error text shown to the user
// never carries an account's password, whatever service wrote it.
QString maskSecrets(const QString &text, const QStringList &secrets);

} // namespace kelm
