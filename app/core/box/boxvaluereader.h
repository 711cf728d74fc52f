#pragma once

#include "core/box/boxvalue.h"
#include "core/result.h"

#include <QByteArray>

namespace kelm {

class AdapterRegistry;

// Reads values in the box value encoding from a byte range. Every read checks the bytes
// left first ("Not enough bytes available."), so damaged content gives an error, never a
// read past the range. Record adapters get one to read their fields.
class BoxValueReader {
public:
    BoxValueReader(const char *data, qsizetype size, const AdapterRegistry *registry)
        : m_data(data), m_size(size), m_registry(registry)
    {
    }

    qsizetype position() const { return m_pos; }
    qsizetype remaining() const { return m_size - m_pos; }

    Result<quint8> readByte();
    Result<quint32> readUint32();
    Result<double> readDouble();
    // An integer stored as a double, truncated towards zero.
    Result<qint64> readInt();
    Result<bool> readBool();
    // Byte length, then strict UTF-8.
    Result<QString> readText();

    Result<BoxKey> readKey();
    // A value: type byte, then data. Record type bytes go to the registered adapter.
    Result<BoxValue> read();

private:
    Result<BoxValue> readOfType(quint8 type);
    Result<QString> readUtf8(qsizetype length);
    Result<BoxDateTime> readDateTime(bool withZoneByte);
    bool has(qsizetype n) const { return n >= 0 && n <= m_size - m_pos; }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    const AdapterRegistry *m_registry;
    int m_depth = 0;
};

// Strict UTF-8: malformed, overlong, surrogate or truncated sequences fail.
Result<QString> decodeUtf8Strict(const char *data, qsizetype size);

} // namespace kelm
