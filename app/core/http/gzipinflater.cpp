#include "core/http/gzipinflater.h"

#include <zlib.h>

#include <vector>

namespace kelm {

namespace {
constexpr size_t kOutChunk = 256 * 1024;
}

struct GzipInflater::Stream {
    z_stream z{};
    bool initialised = false;
    std::vector<char> out = std::vector<char>(kOutChunk);

    ~Stream()
    {
        if (initialised)
            inflateEnd(&z);
    }
};

GzipInflater::GzipInflater(Sink sink, qint64 outputLimit)
    : m_stream(std::make_unique<Stream>()), m_sink(std::move(sink)), m_outputLimit(outputLimit)
{
    // 16 + MAX_WBITS: expect a gzip header and trailer, not a raw zlib stream.
    if (inflateInit2(&m_stream->z, 16 + MAX_WBITS) == Z_OK)
        m_stream->initialised = true;
    else
        m_error = QStringLiteral("gzip: initialisation impossible");
}

GzipInflater::~GzipInflater() = default;

bool GzipInflater::feed(const char *data, qsizetype size)
{
    if (m_stopped || !m_error.isEmpty())
        return false;
    if (m_trailing)
        return true;
    z_stream &z = m_stream->z;
    while (size > 0) {
        if (m_memberEnded) {
            // Another member follows only if it starts with the gzip magic; trailing bytes
            // after the last member are ignored, as gunzip does with zero padding. That holds
            // for the rest of the stream, so a later piece that happens to start with 0x1F
            // is padding too, not a member.
            if (uchar(data[0]) != 0x1F) {
                m_trailing = true;
                return true;
            }
            inflateReset(&z);
            m_memberEnded = false;
        }
        m_sawInput = true;
        // zlib counts in uInt; feed very large inputs in slices.
        const uInt slice = uInt(std::min<qsizetype>(size, qsizetype(1) << 30));
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        z.avail_in = slice;
        for (;;) {
            z.next_out = reinterpret_cast<Bytef *>(m_stream->out.data());
            z.avail_out = uInt(m_stream->out.size());
            const int rc = inflate(&z, Z_NO_FLUSH);
            const qsizetype produced = qsizetype(m_stream->out.size() - z.avail_out);
            if (produced > 0) {
                m_totalOut += produced;
                if (m_totalOut > m_outputLimit) {
                    m_limitExceeded = true;
                    m_error = QStringLiteral("gzip: plus de %1 octets décompressés, lecture arrêtée")
                                  .arg(m_outputLimit);
                    return false;
                }
                if (!m_sink(m_stream->out.data(), produced)) {
                    m_stopped = true;
                    return false;
                }
            }
            if (rc == Z_STREAM_END) {
                m_memberEnded = true;
                break;
            }
            if (rc != Z_OK && rc != Z_BUF_ERROR) {
                m_error = QStringLiteral("gzip invalide: %1").arg(QString::fromLatin1(z.msg ? z.msg : "erreur zlib"));
                return false;
            }
            // Done with this slice once all input is taken and zlib holds no pending output.
            if (rc == Z_BUF_ERROR || (z.avail_in == 0 && z.avail_out != 0))
                break;
        }
        const qsizetype used = qsizetype(slice - z.avail_in);
        data += used;
        size -= used;
        if (!m_memberEnded && used == 0)
            break;
    }
    return true;
}

bool GzipInflater::finish()
{
    if (!m_error.isEmpty() || m_stopped)
        return false;
    if (!m_memberEnded) {
        m_error = m_sawInput ? QStringLiteral("gzip tronqué") : QStringLiteral("gzip vide");
        return false;
    }
    return true;
}

} // namespace kelm
