#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>

namespace kelm::test {

// A duration that never ends: a delay or stall with it lasts until the client or the server goes.
inline constexpr std::chrono::milliseconds kForever{-1};

// What the loopback server sends for one request, including how badly it behaves.
// Built with the static makers and refined with the chainable setters:
//   ScriptedResponse::text("#EXTM3U\n").delayed(200ms).stallAfter(4)
struct ScriptedResponse {
    enum class Framing {
        ContentLength, // Content-Length header, keep-alive possible
        Chunked,       // Transfer-Encoding: chunked
        CloseDelimited // no length at all; the body ends when the connection closes (live streams)
    };

    int status = 200;
    // Sent after the server's own headers; a name given here replaces the server's header of that name.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // When set, the body is this file's content, read as it is sent.
    QString filePath;
    // Answer "Range: bytes=..." with 206/416 and send "Accept-Ranges: bytes".
    bool acceptRanges = false;
    Framing framing = Framing::ContentLength;
    int chunkSize = 16 * 1024;

    std::chrono::milliseconds delayBeforeHeaders{0};
    qint64 stallAfterBytes = -1;
    std::chrono::milliseconds stallDuration = kForever;
    qint64 resetAfterBytes = -1;
    qint64 closeAfterBytes = -1;
    bool dropBeforeHeaders = false;
    qint64 bytesPerSecond = 0;
    bool closeConnection = false;

    static ScriptedResponse text(QByteArray body, int status = 200,
                                 QByteArray contentType = "text/plain; charset=utf-8");
    static ScriptedResponse json(QByteArray body, int status = 200);
    static ScriptedResponse withStatus(int status, QByteArray body = {});
    // A file from disk with byte-range support, as media servers answer.
    static ScriptedResponse file(QString path, QByteArray contentType = "application/octet-stream");
    static ScriptedResponse redirect(QByteArray location, int status = 302);
    // Resets the connection as soon as the request is read: no status line at all.
    static ScriptedResponse drop();
    // Reads the request and never answers.
    static ScriptedResponse hang();

    ScriptedResponse &header(QByteArray name, QByteArray value);
    ScriptedResponse &contentType(QByteArray value);
    ScriptedResponse &delayed(std::chrono::milliseconds delay);
    // Sends `bytes` bytes of the body, then nothing for `duration` (kForever by default), then the rest.
    ScriptedResponse &stallAfter(qint64 bytes, std::chrono::milliseconds duration = kForever);
    // Sends `bytes` bytes of the body, then resets the connection (TCP RST).
    ScriptedResponse &resetAfter(qint64 bytes);
    // Sends `bytes` bytes of the body, then closes the connection normally: a truncated body.
    ScriptedResponse &closeAfter(qint64 bytes);
    ScriptedResponse &chunked(int chunkBytes = 16 * 1024);
    ScriptedResponse &closeDelimited();
    // Sends the body at about this rate, in small slices.
    ScriptedResponse &throttled(qint64 bytesPerSecond);
    ScriptedResponse &ranges(bool accept = true);
    ScriptedResponse &closeAfterResponse();
};

} // namespace kelm::test
