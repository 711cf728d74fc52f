#pragma once

#include "core/box/boxvalue.h"
#include "core/result.h"

#include <QByteArray>

namespace kelm {

class AdapterRegistry;

// Appends values in the box value encoding (little-endian, type byte first) to a buffer.
// Record adapters get one to write their fields.
class BoxValueWriter {
public:
    BoxValueWriter(QByteArray &out, const AdapterRegistry *registry) : m_out(out), m_registry(registry) {}

    void writeByte(quint8 b) { m_out.append(char(b)); }
    void writeUint32(quint32 v);
    void writeDouble(double v);
    // Integers are stored as doubles: exact up to 2^53 in magnitude.
    void writeInt(qint64 v) { writeDouble(double(v)); }
    void writeBool(bool v) { writeByte(v ? 1 : 0); }
    // Byte length, then the UTF-8 bytes.
    void writeText(const QString &text);

    // A key in the key encoding; the key must have passed validateBoxKey.
    Result<void> writeKey(const BoxKey &key);
    // A value: its type byte, then its data. Records go through their registered adapter.
    Result<void> write(const BoxValue &value);

    qsizetype size() const { return m_out.size(); }

private:
    Result<void> writeRecord(const BoxValue &value);

    QByteArray &m_out;
    const AdapterRegistry *m_registry;
};

// Refuses keys the format cannot hold: text keys over 255 UTF-8 bytes and integer keys
// outside 0..4294967295.
Result<void> validateBoxKey(const BoxKey &key);

} // namespace kelm
