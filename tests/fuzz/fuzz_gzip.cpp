// Arbitrary bytes through the streaming gunzip, whole and in pieces of a size chosen by the
// input. Both give the same bytes and the same verdict; the pieces handed to the sink add up
// to what it reports, and never pass the limit.
#include "fuzzsupport.h"

#include "core/http/gzipinflater.h"

#include <QCryptographicHash>

#include <cstdio>

namespace {
constexpr qint64 kLimit = qint64(4) << 20;

struct Outcome {
    QByteArray digest;
    qint64 received = 0;
    bool clean = false;
    QString error;
};

Outcome inflate(const char *bytes, qsizetype length, qsizetype piece)
{
    Outcome o;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    kelm::GzipInflater inflater(
        [&](const char *out, qsizetype n) {
            if (n < 0 || (n > 0 && !out))
                std::abort();
            hash.addData(QByteArrayView(out, n));
            o.received += n;
            return true;
        },
        kLimit);
    for (qsizetype at = 0; at < length; at += piece)
        if (!inflater.feed(bytes + at, std::min(piece, length - at)))
            break;
    o.clean = inflater.finish();
    o.error = inflater.error();
    if (o.received != inflater.totalOut() || o.received > kLimit)
        std::abort();
    if (o.clean && (!o.error.isEmpty() || inflater.limitExceeded()))
        std::abort();
    o.digest = hash.result();
    return o;
}
} // namespace

KELM_FUZZ_INITIALISE_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype piece = 1 + data[0] % 128;
    const char *bytes = reinterpret_cast<const char *>(data) + 1;
    const qsizetype length = qsizetype(size) - 1;
    const Outcome whole = inflate(bytes, length, std::max<qsizetype>(length, 1));
    const Outcome pieces = inflate(bytes, length, piece);
    if (whole.clean != pieces.clean || whole.received != pieces.received || whole.digest != pieces.digest) {
        if (qEnvironmentVariableIsSet("KELM_FUZZ_VERBOSE"))
            fprintf(stderr, "whole: clean %d, %lld bytes, '%s'\npieces of %lld: clean %d, %lld bytes, '%s'\n",
                    whole.clean, (long long)whole.received, qPrintable(whole.error), (long long)piece,
                    pieces.clean, (long long)pieces.received, qPrintable(pieces.error));
        std::abort();
    }
    return 0;
}
