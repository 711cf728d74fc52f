/*
 * Packs a whole buffer into one gzip member with a single deflate call, and returns an empty array
 * when zlib reports a failure.
 */
#include "support/gzip.h"

#include <zlib.h>

namespace kelm::test {

QByteArray gzipCompress(const QByteArray &data)
{
    z_stream stream{};
    // 16 + MAX_WBITS asks zlib for the gzip wrapper instead of the zlib one.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound gives the worst-case size, so one Z_FINISH call has room to reach Z_STREAM_END;
    // the unused tail is cut off afterwards.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))) + 32, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int rc = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (rc != Z_STREAM_END)
        return {};
    out.truncate(qsizetype(stream.total_out));
    return out;
}

} // namespace kelm::test
