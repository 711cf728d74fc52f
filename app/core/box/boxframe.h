#pragma once

#include "core/box/boxvalue.h"
#include "core/result.h"

#include <QByteArray>

#include <functional>
#include <optional>

namespace kelm {

class AdapterRegistry;

// Frame layout: length (u32 LE, whole frame), key, value (absent in a deletion frame),
// CRC-32 of everything before it (u32 LE).
namespace boxframe {
constexpr qsizetype MinLength = 8;
}

// Appends one frame to the buffer and returns its length. On error the buffer is left as
// it was. A null value pointer makes a deletion frame.
Result<quint32> appendFrame(QByteArray &buffer, const AdapterRegistry *registry, const BoxKey &key,
                            const BoxValue *value);

struct DecodedFrame {
    BoxKey key;
    std::optional<BoxValue> value; // empty for a deletion
    qint64 offset;
    quint32 length;
};

// Parses frames from offset 0 and hands each to onFrame. Stops quietly at the first torn or
// damaged frame (short tail, bad length, checksum mismatch) and returns the offset where the
// good frames end. Content that passed its checksum but cannot be decoded is an error.
Result<qint64> scanFrames(const QByteArray &data, const AdapterRegistry *registry,
                          const std::function<void(DecodedFrame &&)> &onFrame);

} // namespace kelm
