#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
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
    // The body length the server announced; -1 when none was, or when the body is compressed
    // in transit (its length then says nothing about the bytes handed over).
    qint64 announcedLength() const;
};

// The body length that Content-Length announces (raw header values); -1 when none does, or
// when the body is compressed in transit (its length then says nothing about the bytes handed
// over). Qt 6.4 joins the values of a followed redirect and of the final response
// ("0, 3145745"): the last value is the final response's.
qint64 announcedBodyLength(const QByteArray &contentLength, const QByteArray &contentEncoding);

// Whether a Content-Encoding header value names gzip.
bool isGzip(const QByteArray &contentEncoding);

// One GET. Network failures and time-outs are errors; any HTTP status is a response.
// Error texts carry the URL with its secrets masked (see redactUrl).
QCoro::Task<Result<HttpResponse>> httpGet(QNetworkAccessManager *client, QUrl url,
                                          HttpOptions options = {});

// The URL as it may appear in logs and error texts: the value of a "password" query item,
// the user and password segments of /live/, /movie/, /series/ and /timeshift/ paths and the
// password of the user info ("user:pw@host") become "***".
QString redactUrl(const QString &url);

// The text as redactUrl leaves it, with every occurrence of each secret (as typed, and as a
// URL would carry it, percent-encoded) replaced by "***": an error text shown to the user
// never carries an account's password, whatever service wrote it.
QString maskSecrets(const QString &text, const QStringList &secrets);

} // namespace kelm
