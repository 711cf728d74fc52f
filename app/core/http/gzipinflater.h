#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

namespace kelm {

// Streaming gunzip: compressed pieces in, decompressed pieces out through a callback, so the
// whole text never has to exist at once. Concatenated gzip members are read one after another.
class GzipInflater {
public:
    // Receives each decompressed piece; returning false stops the inflater.
    using Sink = std::function<bool(const char *data, qsizetype size)>;

    static constexpr qint64 DefaultOutputLimit = qint64(4) << 30; // 4 GiB

    explicit GzipInflater(Sink sink, qint64 outputLimit = DefaultOutputLimit);
    ~GzipInflater();
    GzipInflater(const GzipInflater &) = delete;
    GzipInflater &operator=(const GzipInflater &) = delete;

    // False once an error (corrupt data, output past the limit) or the sink stopped it.
    bool feed(const char *data, qsizetype size);
    // True when the last member ended cleanly. A stream cut short is an error.
    bool finish();

    const QString &error() const { return m_error; }
    bool limitExceeded() const { return m_limitExceeded; }
    qint64 totalOut() const { return m_totalOut; }

    static bool looksLikeGzip(const char *data, qsizetype size)
    {
        return size >= 3 && uchar(data[0]) == 0x1F && uchar(data[1]) == 0x8B;
    }

private:
    struct Stream;
    std::unique_ptr<Stream> m_stream;
    Sink m_sink;
    qint64 m_outputLimit;
    qint64 m_totalOut = 0;
    QString m_error;
    bool m_limitExceeded = false;
    bool m_stopped = false;
    bool m_memberEnded = false;
    bool m_trailing = false; // bytes after the last member: ignored to the end of the stream
    bool m_sawInput = false;
};

} // namespace kelm
