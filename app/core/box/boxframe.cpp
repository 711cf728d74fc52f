#include "core/box/boxframe.h"

#include "core/box/boxvaluereader.h"
#include "core/box/boxvaluewriter.h"
#include "core/box/crc32.h"
#include "core/concurrency/parallelchunks.h"

#include <QtEndian>

namespace kelm {

Result<quint32> appendFrame(QByteArray &buffer, const AdapterRegistry *registry, const BoxKey &key,
                            const BoxValue *value)
{
    const qsizetype start = buffer.size();
    BoxValueWriter writer(buffer, registry);
    writer.writeUint32(0); // length, filled in below
    Result<void> written = writer.writeKey(key);
    if (written && value)
        written = writer.write(*value);
    const qsizetype length = buffer.size() - start + 4;
    if (written && length > qsizetype(0xFFFFFFFFu))
        written = makeError(QStringLiteral("Value too large for one frame."));
    if (!written) {
        buffer.truncate(start);
        return written.error();
    }
    qToLittleEndian(quint32(length), buffer.data() + start);
    writer.writeUint32(crc32(buffer.constData() + start, length - 4));
    return quint32(length);
}

namespace {

// What one frame holds, or why it stops the scan.
struct ScannedFrame {
    std::optional<DecodedFrame> frame; // empty: the frame is damaged, the good frames end here
    std::optional<Error> error;        // the frame passed its checksum but does not decode
};

ScannedFrame scanOne(const char *base, qint64 pos, quint32 length, const AdapterRegistry *registry,
                     SharedTexts *shared)
{
    const quint32 stored = qFromLittleEndian<quint32>(base + pos + length - 4);
    if (stored != crc32(base + pos, length - 4))
        return {};
    BoxValueReader reader(base + pos + 4, length - 8, registry);
    reader.setSharedTexts(shared);
    Result<BoxKey> key = reader.readKey();
    if (!key)
        return {std::nullopt, key.error()};
    DecodedFrame frame{std::move(key).value(), std::nullopt, pos, length};
    if (reader.remaining() > 0) {
        Result<BoxValue> value = reader.read();
        if (!value)
            return {std::nullopt, value.error()};
        frame.value = std::move(value).value();
    }
    return {std::move(frame), std::nullopt};
}

// Below this many frames one thread decodes them all.
constexpr qsizetype FramesPerChunk = 4096;

} // namespace

Result<qint64> scanFrames(const QByteArray &data, const AdapterRegistry *registry,
                          const std::function<void(DecodedFrame &&)> &onFrame)
{
    const char *base = data.constData();
    const qint64 size = data.size();
    // Where the frames start, by their length fields alone; checksums are checked while decoding.
    std::vector<qint64> starts;
    qint64 pos = 0;
    while (size - pos >= 4) {
        const quint32 length = qFromLittleEndian<quint32>(base + pos);
        if (length < boxframe::MinLength || qint64(length) > size - pos)
            break;
        starts.push_back(pos);
        pos += length;
    }
    const qint64 tail = pos;
    const auto lengthAt = [&](size_t i) {
        return quint32((i + 1 < starts.size() ? starts[i + 1] : tail) - starts[i]);
    };

    // Frames are decoded in consecutive ranges on several threads and handed over in file order;
    // the first damaged or undecodable frame ends the scan as if it had been read alone.
    const std::vector<ChunkRange> ranges = chunkRanges(qsizetype(starts.size()), FramesPerChunk);
    std::vector<std::vector<ScannedFrame>> decoded(ranges.size());
    runChunks(ranges, [&](ChunkRange range, size_t chunk) {
        SharedTexts shared; // map keys repeat from record to record
        std::vector<ScannedFrame> &out = decoded[chunk];
        out.reserve(range.end - range.begin);
        for (qsizetype i = range.begin; i < range.end; ++i) {
            out.push_back(scanOne(base, starts[i], lengthAt(i), registry, &shared));
            if (!out.back().frame)
                break;
        }
    });
    for (size_t chunk = 0; chunk < ranges.size(); ++chunk) {
        qsizetype index = ranges[chunk].begin;
        for (ScannedFrame &scanned : decoded[chunk]) {
            if (scanned.error)
                return *scanned.error;
            if (!scanned.frame)
                return starts[index];
            onFrame(std::move(*scanned.frame));
            ++index;
        }
        std::vector<ScannedFrame>().swap(decoded[chunk]);
    }
    return tail;
}

} // namespace kelm
