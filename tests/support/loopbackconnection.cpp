/*
 * Plays one side of an HTTP/1.1 conversation on an accepted socket, driven by a phase that each
 * step checks before acting. Input gathers in a buffer until a full request is there; the request
 * is recorded, matched to a handler, and its scripted response is sent as a head and then a body
 * in slices. Ticks or written-bytes signals keep the body going, and marks in the script can
 * stall, reset or close it midway. A finished body returns the connection to Idle for the next
 * request, or closes it.
 */
#include "support/loopbackconnection.h"

#include <QMetaObject>
#include <QSslSocket>
#include <QTcpSocket>

#include <optional>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace kelm::test::detail {

namespace {

// A head that grows past this without its closing blank line is answered with 431.
constexpr qint64 kMaxHeadBytes = 64 * 1024;
constexpr qint64 kSliceBytes = 64 * 1024;
// An unpaced body pauses once this much is waiting in the socket, so a large file is not read into
// memory in one go.
constexpr qint64 kMaxQueuedBytes = 256 * 1024;
// Paced bodies advance on this tick: at 1000 bytes a second, about 20 bytes each time.
constexpr int kRateTickMs = 20;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

// Both positions are inclusive, and they mean nothing when satisfiable is false.
struct ByteRange {
    bool satisfiable = true;
    qint64 first = 0;
    qint64 last = 0;
};

// A single "bytes=" range against an entity of `size` bytes. Nothing when the header is to be
// ignored (malformed, another unit, several ranges): the whole entity is sent with 200 then.
std::optional<ByteRange> parseRange(const QByteArray &header, qint64 size)
{
    const QByteArray value = header.trimmed();
    if (!value.startsWith("bytes="))
        return std::nullopt;
    const QByteArray spec = value.mid(6).trimmed();
    if (spec.contains(','))
        return std::nullopt;
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    const QByteArray a = spec.left(dash).trimmed();
    const QByteArray b = spec.mid(dash + 1).trimmed();
    bool okA = false;
    bool okB = false;
    if (a.isEmpty()) {
        // Suffix range: the last N bytes.
        const qint64 n = b.toLongLong(&okB);
        if (!okB || n < 0)
            return std::nullopt;
        // A suffix of no bytes, or any suffix of an empty entity, selects nothing: that is a 416,
        // not an ignored header.
        if (n == 0 || size == 0)
            return ByteRange{false};
        // For 1000 bytes, "-200" gives 800 to 999, and "-5000" is clamped to the whole entity.
        return ByteRange{true, qMax<qint64>(0, size - n), size - 1};
    }
    const qint64 first = a.toLongLong(&okA);
    if (!okA || first < 0)
        return std::nullopt;
    qint64 last = size - 1;
    if (!b.isEmpty()) {
        last = b.toLongLong(&okB);
        if (!okB || last < first)
            return std::nullopt;
    }
    // This also catches "0-" on an empty entity, where last would be -1.
    if (first >= size)
        return ByteRange{false};
    // An end past the entity is cut back: "900-5000" of 1000 bytes gives 900 to 999.
    return ByteRange{true, first, qMin(last, size - 1)};
}

void addHeader(QList<QPair<QByteArray, QByteArray>> &headers, QPair<QByteArray, QByteArray> header)
{
    headers.append(std::move(header));
}

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Takes ownership of the socket and counts itself in the shared state until the destructor. The
// state is a plain pointer, so it must outlive the connection.
LoopbackConnection::LoopbackConnection(QTcpSocket *socket, LoopbackServerState *state, int id,
                                       QObject *parent)
    : QObject(parent), m_socket(socket), m_state(state), m_id(id)
{
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    ++m_state->openConnections;
    m_timer.setSingleShot(true);
    m_tick.setInterval(kRateTickMs);
    connect(&m_tick, &QTimer::timeout, this, [this] { pump(); });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        m_in.append(m_socket->readAll());
        processInput();
    });
    // Unpaced sending resumes when the socket drains; a paced body is left to the tick, or it
    // would be pumped at every write. A pending cut uses the same signal to learn that its last
    // bytes are gone.
    auto written = [this] {
        if (m_phase == Phase::Sending && m_response.bytesPerSecond <= 0)
            pump();
        else if (m_phase == Phase::Cutting)
            cutIfFlushed();
    };
    connect(m_socket, &QTcpSocket::bytesWritten, this, written);
    if (auto *tls = qobject_cast<QSslSocket *>(m_socket)) {
        // pendingOut() counts encrypted bytes too, so their departure must also wake a paused body
        // or a waiting cut.
        connect(tls, &QSslSocket::encryptedBytesWritten, this, written);
        // A client that refuses the certificate just goes: nothing to answer.
        connect(tls, &QSslSocket::sslErrors, this, [] {});
    }
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        m_phase = Phase::Closed;
        m_timer.stop();
        m_tick.stop();
        deleteLater();
    });
    // Bytes that came before readyRead was connected may raise no further signal, so they are
    // picked up here. Queuing the call lets construction finish first.
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, [this] {
            m_in.append(m_socket->readAll());
            processInput();
        }, Qt::QueuedConnection);
}

LoopbackConnection::~LoopbackConnection()
{
    // The socket goes first, while the timers and buffers its signals might touch still exist.
    m_socket->disconnect(this);
    delete m_socket;
    --m_state->openConnections;
}

qint64 LoopbackConnection::pendingOut() const
{
    qint64 pending = m_socket->bytesToWrite();
    if (const auto *tls = qobject_cast<const QSslSocket *>(m_socket))
        pending += tls->encryptedBytesToWrite();
    return pending;
}

// Parses requests off the front of the buffer while the phase is Idle. A response in progress
// leaves Idle and ends the loop, so pipelined requests wait in the buffer and are answered in
// order. An incomplete request is left untouched and parsed again from its start when more bytes
// arrive.
void LoopbackConnection::processInput()
{
    while (m_phase == Phase::Idle) {
        const qsizetype headEnd = m_in.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (m_in.size() > kMaxHeadBytes)
                badRequest(431);
            return;
        }
        const QList<QByteArray> lines = m_in.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/")) {
            badRequest(400);
            return;
        }
        RecordedRequest request;
        request.method = requestLine[0];
        request.target = requestLine[1];
        request.httpVersion = requestLine[2].mid(5);
        request.connectionId = m_id;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // The split is on '\n' alone; trimming removes the '\r' left at the end.
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) {
                badRequest(400);
                return;
            }
            addHeader(request.headers, {line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // Chunked request bodies are not decoded, so the end of this request could not be found;
        // it gets a 501 and the connection closes.
        if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
            badRequest(501);
            return;
        }
        qint64 bodyLength = 0;
        if (request.hasHeader("Content-Length")) {
            bool ok = false;
            bodyLength = request.header("Content-Length").toLongLong(&ok);
            if (!ok || bodyLength < 0) {
                badRequest(400);
                return;
            }
        }
        // The 4 skips the blank line's "\r\n\r\n", which indexOf points at the start of.
        const qint64 bodyStart = headEnd + 4;
        if (m_in.size() < bodyStart + bodyLength) {
            // curl and ffmpeg hold a larger body back until told to go on.
            if (!m_sentContinue && request.header("Expect").toLower() == "100-continue") {
                // The head is parsed again on each arrival of body bytes; the flag keeps the 100
                // from being sent more than once per request.
                m_sentContinue = true;
                m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            return; // the body is still on its way
        }
        m_sentContinue = false;
        request.body = m_in.mid(bodyStart, bodyLength);
        m_in.remove(0, bodyStart + bodyLength);

        const qsizetype question = request.target.indexOf('?');
        const QByteArray rawPath = question < 0 ? request.target : request.target.left(question);
        // The path is percent-decoded for matching, while the query keeps its escapes.
        request.path = QUrl::fromPercentEncoding(rawPath);
        if (question >= 0)
            request.query = QString::fromUtf8(request.target.mid(question + 1));

        const QByteArray connectionHeader = request.header("Connection").toLower();
        // HTTP/1.0 closes unless keep-alive is asked for; later versions stay open unless close is
        // asked for.
        m_closeAfter = connectionHeader.contains("close")
                       || (request.httpVersion == "1.0" && !connectionHeader.contains("keep-alive"));
        // Recorded before the handler is looked up, so requests that get no route, a throwing
        // handler or a hanging response are recorded too.
        m_state->record(request);
        m_request = request;

        ScriptedResponse response;
        if (const RequestHandler handler = m_state->match(request)) {
            // A throwing handler must not take the server thread down: it becomes a 500.
            try {
                response = handler(request);
            } catch (const std::exception &e) {
                response = ScriptedResponse::withStatus(500, QByteArray("handler threw: ") + e.what());
            } catch (...) {
                response = ScriptedResponse::withStatus(500, "handler threw");
            }
        } else {
            response = ScriptedResponse::text("no route for " + request.path.toUtf8(), 404);
        }
        respond(std::move(response));
    }
}

void LoopbackConnection::badRequest(int status)
{
    m_in.clear();
    m_request = RecordedRequest();
    m_request.method = "GET";
    m_closeAfter = true;
    respond(ScriptedResponse::withStatus(status));
}

// Starts a response by leaving Idle, which holds back further requests. The head then goes out at
// once, after a delay, or never, as the script says.
void LoopbackConnection::respond(ScriptedResponse response)
{
    m_response = std::move(response);
    m_phase = Phase::Waiting;
    if (m_response.dropBeforeHeaders) {
        resetSocket();
        return;
    }
    const auto delay = m_response.delayBeforeHeaders;
    if (delay < std::chrono::milliseconds(0))
        return; // hangs until the client gives up or the server stops
    if (delay.count() == 0) {
        sendHead();
        return;
    }
    // The same timer also ends stalls, so the slot of an earlier use must go before a new one is
    // connected.
    m_timer.disconnect();
    connect(&m_timer, &QTimer::timeout, this, [this] { sendHead(); });
    m_timer.start(delay);
}

// Settles the status, the slice of the entity to send and the framing, in that order, since each
// depends on the one before. Then it writes the head and starts the body.
void LoopbackConnection::sendHead()
{
    if (m_phase != Phase::Waiting)
        return;
    int status = m_response.status;
    qint64 entitySize = m_response.body.size();
    if (!m_response.filePath.isEmpty()) {
        m_file.setFileName(m_response.filePath);
        if (m_file.open(QIODevice::ReadOnly)) {
            entitySize = m_file.size();
        } else {
            // A file that cannot be opened becomes a 404 with a text body; clearing the path and
            // the range support makes the rest treat it as a plain answer.
            status = 404;
            m_response.body = "missing file " + m_response.filePath.toUtf8();
            m_response.filePath.clear();
            m_response.acceptRanges = false;
            entitySize = m_response.body.size();
        }
    }

    QList<QPair<QByteArray, QByteArray>> headers;
    m_offset = 0;
    m_length = entitySize;
    if (m_response.acceptRanges) {
        addHeader(headers, {"Accept-Ranges", "bytes"});
        // A range applies only to what would be a 200 to a GET or HEAD; a scripted error keeps its
        // status.
        const bool rangeable = status == 200
                               && (m_request.method == "GET" || m_request.method == "HEAD");
        if (rangeable && m_request.hasHeader("Range")) {
            if (const auto range = parseRange(m_request.header("Range"), entitySize)) {
                if (range->satisfiable) {
                    status = 206;
                    m_offset = range->first;
                    // Inclusive ends need the + 1: 500 to 999 is 500 bytes.
                    m_length = range->last - range->first + 1;
                    addHeader(headers, {"Content-Range", QByteArray("bytes ") + QByteArray::number(range->first)
                                                         + '-' + QByteArray::number(range->last) + '/'
                                                         + QByteArray::number(entitySize)});
                } else {
                    status = 416;
                    // The 416 has an empty body, so pump() goes straight to finishBody(); the
                    // closed file keeps it from being read.
                    m_length = 0;
                    m_file.close();
                    addHeader(headers, {"Content-Range", "bytes */" + QByteArray::number(entitySize)});
                }
            }
        }
    }

    // HEAD gets no body but, unlike 204 and 304, still gets the length or chunked header below, as
    // a GET would.
    m_bodyAllowed = m_request.method != "HEAD" && status >= 200 && status != 204 && status != 304;
    using Framing = ScriptedResponse::Framing;
    // Without a length or chunks, only the close tells the client that the body is over.
    if (m_response.framing == Framing::CloseDelimited || m_response.closeConnection)
        m_closeAfter = true;
    if (status >= 200 && status != 204 && status != 304) {
        if (m_response.framing == Framing::ContentLength)
            addHeader(headers, {"Content-Length", QByteArray::number(m_length)});
        else if (m_response.framing == Framing::Chunked)
            addHeader(headers, {"Transfer-Encoding", "chunked"});
    }
    if (m_closeAfter)
        addHeader(headers, {"Connection", "close"});
    // Scripted headers replace the computed ones of the same name, ignoring case. A scripted
    // Content-Length therefore changes what is announced, not how many bytes are sent.
    for (const auto &custom : m_response.headers)
        headers.removeIf([&](const auto &h) { return sameName(h.first, custom.first); });
    headers.append(m_response.headers);

    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    m_socket->write(head);

    m_sent = 0;
    m_stallDone = false;
    if (!m_bodyAllowed) {
        m_length = 0;
        finishBody();
        return;
    }
    if (m_file.isOpen() && !m_file.seek(m_offset)) {
        startCut(true);
        return;
    }
    m_phase = Phase::Sending;
    if (m_response.bytesPerSecond > 0) {
        // The rate allowance is counted from this base and clock, both set before the first
        // pump().
        m_rateBase = 0;
        m_rateClock.start();
        m_tick.start();
    }
    pump();
}

// Sends slices until the body ends, a mark is reached, or the pace or the queue says to wait. It
// keeps its place in m_sent, so the tick, the written-bytes signals and the end of a stall can all
// call it again.
void LoopbackConnection::pump()
{
    while (m_phase == Phase::Sending) {
        if (reachedMark())
            return;
        if (m_sent >= m_length) {
            finishBody();
            return;
        }
        qint64 limit = m_length - m_sent;
        // Cuts the slice so that it ends exactly on the mark: with 900 bytes sent and a mark at
        // 1000, at most 100 go out. Negative marks are unset.
        auto capAt = [&](qint64 mark) {
            if (mark >= 0)
                limit = qMin(limit, mark - m_sent);
        };
        if (!m_stallDone)
            capAt(m_response.stallAfterBytes);
        capAt(m_response.resetAfterBytes);
        capAt(m_response.closeAfterBytes);
        if (m_response.bytesPerSecond > 0) {
            // At 1000 bytes a second, 500 ms after the clock started from a base of 0, 480 bytes
            // sent leave 20 allowed.
            const qint64 allowed = m_rateBase + m_response.bytesPerSecond * m_rateClock.elapsed() / 1000 - m_sent;
            if (allowed <= 0)
                return; // the next tick sends more
            limit = qMin(limit, allowed);
        } else {
            if (pendingOut() >= kMaxQueuedBytes)
                return; // bytesWritten brings us back
            limit = qMin(limit, kSliceBytes);
        }
        if (m_response.framing == ScriptedResponse::Framing::Chunked)
            limit = qMin<qint64>(limit, m_response.chunkSize);

        // The file was already moved to the range's start and advances by itself; the in-memory
        // body needs its offset worked out each time.
        const QByteArray data = m_file.isOpen() ? m_file.read(limit)
                                                : m_response.body.mid(m_offset + m_sent, limit);
        if (data.isEmpty()) {
            // The file shrank under us: end the way a broken server would.
            startCut(true);
            return;
        }
        // Each chunk is its size in hexadecimal, the data, and a line end. Only the data counts in
        // m_sent, so marks and rates ignore the framing.
        if (m_response.framing == ScriptedResponse::Framing::Chunked)
            m_socket->write(QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
        else
            m_socket->write(data);
        m_sent += data.size();
    }
}

// Acts on a mark once enough body bytes are sent, and returns true when pump() must stop. A mark
// at or past the body's length has no effect: the body completes normally. At equal marks the
// stall comes first, then the reset, then the close.
bool LoopbackConnection::reachedMark()
{
    if (!m_stallDone && m_response.stallAfterBytes >= 0 && m_sent >= m_response.stallAfterBytes
        && m_sent < m_length) {
        // Set before resuming, or the same byte count would stall the body again at once.
        m_stallDone = true;
        m_phase = Phase::Stalled;
        m_tick.stop();
        // A negative duration starts no timer, so the body stays stalled until the connection
        // goes.
        if (m_response.stallDuration >= std::chrono::milliseconds(0)) {
            m_timer.disconnect();
            connect(&m_timer, &QTimer::timeout, this, [this] {
                if (m_phase != Phase::Stalled)
                    return;
                m_phase = Phase::Sending;
                if (m_response.bytesPerSecond > 0) {
                    // The pace restarts from here. Otherwise a 5 s stall at 1000 bytes a second
                    // would build up an allowance of 5000 bytes and release it in one burst.
                    m_rateBase = m_sent;
                    m_rateClock.restart();
                    m_tick.start();
                }
                pump();
            });
            m_timer.start(m_response.stallDuration);
        }
        return true;
    }
    if (m_response.resetAfterBytes >= 0 && m_sent >= m_response.resetAfterBytes && m_sent < m_length) {
        startCut(true);
        return true;
    }
    if (m_response.closeAfterBytes >= 0 && m_sent >= m_response.closeAfterBytes && m_sent < m_length) {
        startCut(false);
        return true;
    }
    return false;
}

void LoopbackConnection::finishBody()
{
    m_tick.stop();
    m_file.close();
    // The zero-size chunk ends a chunked body; a response without a body must not carry it.
    if (m_response.framing == ScriptedResponse::Framing::Chunked && m_bodyAllowed)
        m_socket->write("0\r\n\r\n");
    if (m_closeAfter) {
        m_phase = Phase::Closed;
        // disconnectFromHost() lets the queued bytes go out before closing, where abort() would
        // drop them.
        m_socket->disconnectFromHost();
        return;
    }
    m_phase = Phase::Idle;
    m_response = ScriptedResponse();
    // A body finished from a tick or a socket signal has no parsing loop around it, so waiting
    // pipelined requests need this call. It is queued so that the current call chain unwinds
    // first.
    if (!m_in.isEmpty())
        QMetaObject::invokeMethod(this, [this] { processInput(); }, Qt::QueuedConnection);
}

// Ends the response early, with a reset or an orderly close. The cut waits for the bytes already
// written, so the client gets the body up to the mark.
void LoopbackConnection::startCut(bool reset)
{
    m_phase = Phase::Cutting;
    m_cutIsReset = reset;
    m_tick.stop();
    m_file.close();
    cutIfFlushed();
}

// Runs at once from startCut() and again as bytes are written, until nothing is pending. Moving to
// Closed keeps later signals from cutting twice.
void LoopbackConnection::cutIfFlushed()
{
    if (m_phase != Phase::Cutting || pendingOut() > 0)
        return;
    m_phase = Phase::Closed;
    if (!m_cutIsReset) {
        m_socket->disconnectFromHost();
        return;
    }
    // Give the kernel a moment to hand the bytes already written to the client, since a reset
    // throws away whatever is still queued.
    QTimer::singleShot(20, this, [this] { resetSocket(); });
}

// Drops the connection without an orderly close. The socket option must be set before abort(),
// while the descriptor is still open; elsewhere than on Unix, abort() alone does the work.
void LoopbackConnection::resetSocket()
{
    m_phase = Phase::Closed;
    m_timer.stop();
    m_tick.stop();
#ifdef Q_OS_UNIX
    // Linger with a zero time-out turns close() into a TCP reset.
    const qintptr fd = m_socket->socketDescriptor();
    if (fd >= 0) {
        const linger hard{1, 0};
        ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
#endif
    m_socket->abort();
    deleteLater();
}

} // namespace kelm::test::detail
