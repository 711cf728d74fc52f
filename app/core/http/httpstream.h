#pragma once

#include "core/http/gzipinflater.h"
#include "core/http/httpclient.h"
#include "core/http/httpprofile.h"
#include "core/result.h"

#include <QPointer>
#include <QUrl>

#include <QCoroTask>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace kelm {

// One GET whose body is read piece by piece while it arrives, never held whole: guides of a
// gigabyte, the installer download, rate measurements. The request follows the same policy
// as httpGet: headers, redirects, time-outs and body limit from HttpOptions, any HTTP status
// a response, errors with the URL masked.
//
// Qt keeps at most readBufferSize bytes of the body waiting; while the reader does not read,
// the transfer pauses instead of piling up memory (and the idle limit waits with it: it counts
// only while the reader waits). A gzip body is handed over inflated; one cut short is an error.
//
//   HttpStream stream(HttpProfile::Guide, url);
//   Result<HttpResponse> head = co_await stream.head();   // status and headers, empty body
//   for (;;) {
//       Result<qsizetype> n = co_await stream.read(buffer, size);   // 0 at the end
//       ...
//   }
//
// The body is complete only once read() has returned 0: a transfer that fails half-way
// (connection lost, time-out, fewer bytes than Content-Length) ends with an error, after
// the bytes that did arrive. abort() ends it from outside at any moment (a cancel button, a
// time limit): the read under way and later ones fail with an error isAbortedRequest
// recognises. Destroying the stream aborts a transfer still running.
class HttpStream {
public:
    static constexpr qint64 DefaultReadBufferSize = qint64(1) << 20;

    // Through the profile's shared client, with the profile's options or options the caller
    // derived from httpProfileOptions(profile).
    HttpStream(HttpProfile profile, const QUrl &url);
    HttpStream(HttpProfile profile, const QUrl &url, const HttpOptions &options);
    // Through a client of the caller's own (tests: one that trusts their authority).
    HttpStream(QNetworkAccessManager *client, const QUrl &url, const HttpOptions &options = {},
               qint64 readBufferSize = DefaultReadBufferSize);
    ~HttpStream();
    HttpStream(const HttpStream &) = delete;
    HttpStream &operator=(const HttpStream &) = delete;

    // Waits until the status and headers are known (the first body bytes or the end of the
    // request). An error when the request failed before a response arrived.
    QCoro::Task<Result<HttpResponse>> head();
    // Up to maxSize bytes of the body into data, waiting while none are there; 0 once the
    // whole body has been read.
    QCoro::Task<Result<qsizetype>> read(char *data, qsizetype maxSize);
    // Ends the transfer now, whether it runs, has not started or is over; later reads fail.
    // Safe to call more than once.
    void abort();
    bool isAborted() const { return m_aborted; }

    qint64 bytesRead() const { return m_bytesRead; }
    // Bytes received and not read yet.
    qint64 bytesWaiting() const;

    struct State;

private:
    QCoro::Task<> nextEvent();
    Result<void> finalError() const;
    // Whether the body comes gzip-compressed; decided once the headers are in.
    bool isCompressed();
    qsizetype takeInflated(char *data, qsizetype maxSize);

    std::shared_ptr<State> m_state;
    QPointer<QNetworkReply> m_reply;
    QString m_shownUrl;
    qint64 m_maxBodyBytes = -1;
    qint64 m_bytesRead = 0; // handed to the reader (inflated)
    qint64 m_rawRead = 0;   // taken from the network (as sent)
    bool m_aborted = false;
    // A compressed body is inflated here, piece by piece: Qt's own inflation hands over a
    // stream cut short as if it were whole.
    std::optional<bool> m_compressed;
    std::unique_ptr<GzipInflater> m_inflater;
    QByteArray m_inflated;
    qsizetype m_inflatedTaken = 0;
};

// Whether a streamed GET ended because its caller stopped it (HttpStream::abort), not
// because it failed.
bool isAbortedRequest(const Error &error);

} // namespace kelm
