#include "core/box/boxframe.h"

#include "core/box/boxvaluereader.h"
#include "core/box/boxvaluewriter.h"
#include "core/box/crc32.h"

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

Result<qint64> scanFrames(const QByteArray &data, const AdapterRegistry *registry,
                          const std::function<void(DecodedFrame &&)> &onFrame)
{
    const char *base = data.constData();
    const qint64 size = data.size();
    qint64 pos = 0;
    SharedTexts shared; // map keys repeat from record to record
    while (size - pos >= 4) {
        const quint32 length = qFromLittleEndian<quint32>(base + pos);
        if (length < boxframe::MinLength || qint64(length) > size - pos)
            break;
        const quint32 stored = qFromLittleEndian<quint32>(base + pos + length - 4);
        if (stored != crc32(base + pos, length - 4))
            break;

        BoxValueReader reader(base + pos + 4, length - 8, registry);
        reader.setSharedTexts(&shared);
        Result<BoxKey> key = reader.readKey();
        if (!key)
            return key.error();
        DecodedFrame frame{std::move(key).value(), std::nullopt, pos, length};
        if (reader.remaining() > 0) {
            Result<BoxValue> value = reader.read();
            if (!value)
                return value.error();
            frame.value = std::move(value).value();
        }
        onFrame(std::move(frame));
        pos += length;
    }
    return pos;
}

} // namespace kelm
