/*
 * Builds descriptions of server answers; nothing is sent here. The static makers start from the
 * defaults and fill in a few fields, and the setters change one aspect and return the same object
 * for chaining. Calls that write the same field override each other, so their order matters.
 */
#include "support/scriptedresponse.h"

namespace kelm::test {

ScriptedResponse ScriptedResponse::text(QByteArray body, int status, QByteArray contentType)
{
    ScriptedResponse r;
    r.status = status;
    r.body = std::move(body);
    r.headers.append({"Content-Type", std::move(contentType)});
    return r;
}

ScriptedResponse ScriptedResponse::json(QByteArray body, int status)
{
    return text(std::move(body), status, "application/json");
}

ScriptedResponse ScriptedResponse::withStatus(int status, QByteArray body)
{
    // Unlike text(), this adds no Content-Type header, even when a body is given.
    ScriptedResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

ScriptedResponse ScriptedResponse::file(QString path, QByteArray contentType)
{
    ScriptedResponse r;
    // Only the path is stored; the file is not opened or checked here.
    r.filePath = std::move(path);
    r.acceptRanges = true;
    r.headers.append({"Content-Type", std::move(contentType)});
    return r;
}

ScriptedResponse ScriptedResponse::redirect(QByteArray location, int status)
{
    ScriptedResponse r;
    r.status = status;
    r.headers.append({"Location", std::move(location)});
    return r;
}

ScriptedResponse ScriptedResponse::drop()
{
    ScriptedResponse r;
    r.dropBeforeHeaders = true;
    return r;
}

ScriptedResponse ScriptedResponse::hang()
{
    ScriptedResponse r;
    // Only the delay is set, so a later delayed() replaces the endless wait: hang().delayed(200ms)
    // waits 200 ms.
    r.delayBeforeHeaders = kForever;
    return r;
}

ScriptedResponse &ScriptedResponse::header(QByteArray name, QByteArray value)
{
    // Appends without looking for the name, so calling this twice with one name leaves two
    // entries.
    headers.append({std::move(name), std::move(value)});
    return *this;
}

ScriptedResponse &ScriptedResponse::contentType(QByteArray value)
{
    // Any earlier entry is removed first, whatever its case, so text(...).contentType(...) ends
    // with one Content-Type instead of two.
    headers.removeIf([](const auto &h) { return h.first.compare("Content-Type", Qt::CaseInsensitive) == 0; });
    return header("Content-Type", std::move(value));
}

ScriptedResponse &ScriptedResponse::delayed(std::chrono::milliseconds delay)
{
    delayBeforeHeaders = delay;
    return *this;
}

ScriptedResponse &ScriptedResponse::stallAfter(qint64 bytes, std::chrono::milliseconds duration)
{
    stallAfterBytes = bytes;
    stallDuration = duration;
    return *this;
}

ScriptedResponse &ScriptedResponse::resetAfter(qint64 bytes)
{
    resetAfterBytes = bytes;
    return *this;
}

ScriptedResponse &ScriptedResponse::closeAfter(qint64 bytes)
{
    closeAfterBytes = bytes;
    return *this;
}

ScriptedResponse &ScriptedResponse::chunked(int chunkBytes)
{
    framing = Framing::Chunked;
    // At least one byte, since a chunk of size zero marks the end of a chunked body; chunked(0)
    // therefore gives a size of 1.
    chunkSize = qMax(1, chunkBytes);
    return *this;
}

ScriptedResponse &ScriptedResponse::closeDelimited()
{
    // Shares its field with chunked(), so the later of the two calls decides the framing.
    framing = Framing::CloseDelimited;
    return *this;
}

ScriptedResponse &ScriptedResponse::throttled(qint64 rate)
{
    bytesPerSecond = rate;
    return *this;
}

ScriptedResponse &ScriptedResponse::ranges(bool accept)
{
    // Passing false turns off the range support that file() switches on.
    acceptRanges = accept;
    return *this;
}

ScriptedResponse &ScriptedResponse::closeAfterResponse()
{
    closeConnection = true;
    return *this;
}

} // namespace kelm::test
