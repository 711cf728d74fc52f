#include "core/box/boxvaluereader.h"

#include "core/box/adapterregistry.h"
#include "core/box/boxtypes.h"

#include <QStringDecoder>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace kelm {

namespace {

Error notEnoughBytes() { return makeError(QStringLiteral("Not enough bytes available.")); }

Error unknownType(int type)
{
    return makeError(
        QStringLiteral("Cannot read, unknown typeId: %1. Did you forget to register an adapter?").arg(type));
}

// A frame that passed its checksum can still hold a million nested lists if it was written
// wrongly; the limit keeps such a file from exhausting the stack.
constexpr int MaxNesting = 256;

} // namespace

Result<QString> decodeUtf8Strict(const char *data, qsizetype size)
{
    bool ascii = true;
    for (qsizetype i = 0; i < size; ++i)
        if (quint8(data[i]) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return QString::fromLatin1(data, size);
    // Keep a leading U+FEFF: it is part of the stored text.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(data, size));
    if (decoder.hasError())
        return makeError(QStringLiteral("Malformed UTF-8 text."));
    return text;
}

Result<quint8> BoxValueReader::readByte()
{
    if (!has(1))
        return notEnoughBytes();
    return quint8(m_data[m_pos++]);
}

Result<quint32> BoxValueReader::readUint32()
{
    if (!has(4))
        return notEnoughBytes();
    const quint32 v = qFromLittleEndian<quint32>(m_data + m_pos);
    m_pos += 4;
    return v;
}

Result<double> BoxValueReader::readDouble()
{
    if (!has(8))
        return notEnoughBytes();
    const quint64 bits = qFromLittleEndian<quint64>(m_data + m_pos);
    m_pos += 8;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

Result<qint64> BoxValueReader::readInt()
{
    Result<double> d = readDouble();
    if (!d)
        return d.error();
    const double v = std::trunc(*d);
    if (!std::isfinite(v))
        return makeError(QStringLiteral("Cannot read an integer from a non-finite number."));
    // 2^63 is exactly representable; anything at or beyond it saturates.
    if (v >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    if (v < -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(v);
}

Result<bool> BoxValueReader::readBool()
{
    Result<quint8> b = readByte();
    if (!b)
        return b.error();
    return *b != 0;
}

Result<QString> BoxValueReader::readUtf8(qsizetype length)
{
    if (!has(length))
        return notEnoughBytes();
    Result<QString> text = decodeUtf8Strict(m_data + m_pos, length);
    m_pos += length;
    return text;
}

Result<QString> BoxValueReader::readText()
{
    Result<quint32> length = readUint32();
    if (!length)
        return length.error();
    return readUtf8(qsizetype(*length));
}

Result<BoxKey> BoxValueReader::readKey()
{
    Result<quint8> type = readByte();
    if (!type)
        return type.error();
    if (*type == box::KeyInt) {
        Result<quint32> k = readUint32();
        if (!k)
            return k.error();
        return BoxKey(qint64(*k));
    }
    if (*type == box::KeyText) {
        Result<quint8> length = readByte();
        if (!length)
            return length.error();
        Result<QString> text = readUtf8(*length);
        if (!text)
            return text.error();
        return BoxKey(std::move(text).value());
    }
    return makeError(QStringLiteral("Unsupported key type. Frame might be corrupted."));
}

Result<BoxValue> BoxValueReader::read()
{
    Result<quint8> type = readByte();
    if (!type)
        return type.error();
    if (m_depth >= MaxNesting)
        return makeError(QStringLiteral("Value nested too deeply."));
    ++m_depth;
    Result<BoxValue> v = readOfType(*type);
    --m_depth;
    return v;
}

Result<BoxDateTime> BoxValueReader::readDateTime(bool withZoneByte)
{
    Result<qint64> ms = readInt();
    if (!ms)
        return ms.error();
    if (*ms > box::MaxDateTimeMs || *ms < -box::MaxDateTimeMs)
        return makeError(QStringLiteral("Date-time out of range: %1 ms.").arg(*ms));
    bool utc = false;
    if (withZoneByte) {
        Result<bool> zone = readBool();
        if (!zone)
            return zone.error();
        utc = *zone;
    }
    return BoxDateTime{*ms, utc};
}

Result<BoxValue> BoxValueReader::readOfType(quint8 type)
{
    // A count of elements that cannot fit into the bytes left is refused before anything
    // is reserved, so a bad count cannot ask for gigabytes.
    auto readCount = [this](qsizetype minElementSize) -> Result<quint32> {
        Result<quint32> n = readUint32();
        if (n && !has(qsizetype(*n) * minElementSize))
            return notEnoughBytes();
        return n;
    };

    switch (type) {
    case box::TypeNull:
        return BoxValue();
    case box::TypeInt: {
        Result<qint64> v = readInt();
        if (!v)
            return v.error();
        return BoxValue(*v);
    }
    case box::TypeDouble: {
        Result<double> v = readDouble();
        if (!v)
            return v.error();
        return BoxValue(*v);
    }
    case box::TypeBool: {
        Result<bool> v = readBool();
        if (!v)
            return v.error();
        return BoxValue(*v);
    }
    case box::TypeText: {
        Result<QString> v = readText();
        if (!v)
            return v.error();
        return BoxValue(std::move(v).value());
    }
    case box::TypeByteList: {
        Result<quint32> n = readCount(1);
        if (!n)
            return n.error();
        QByteArray bytes(m_data + m_pos, qsizetype(*n));
        m_pos += *n;
        return BoxValue(std::move(bytes));
    }
    case box::TypeIntList: {
        Result<quint32> n = readCount(8);
        if (!n)
            return n.error();
        BoxValue::IntList list;
        list.reserve(*n);
        for (quint32 i = 0; i < *n; ++i) {
            Result<qint64> v = readInt();
            if (!v)
                return v.error();
            list.push_back(*v);
        }
        return BoxValue(std::move(list));
    }
    case box::TypeDoubleList: {
        Result<quint32> n = readCount(8);
        if (!n)
            return n.error();
        BoxValue::DoubleList list;
        list.reserve(*n);
        for (quint32 i = 0; i < *n; ++i)
            list.push_back(*readDouble());
        return BoxValue(std::move(list));
    }
    case box::TypeBoolList: {
        Result<quint32> n = readCount(1);
        if (!n)
            return n.error();
        BoxValue::BoolList list;
        list.reserve(*n);
        for (quint32 i = 0; i < *n; ++i)
            list.push_back(m_data[m_pos++] != 0);
        return BoxValue(std::move(list));
    }
    case box::TypeTextList: {
        Result<quint32> n = readCount(4);
        if (!n)
            return n.error();
        QStringList list;
        list.reserve(*n);
        for (quint32 i = 0; i < *n; ++i) {
            Result<QString> s = readText();
            if (!s)
                return s.error();
            list.append(std::move(s).value());
        }
        return BoxValue(std::move(list));
    }
    case box::TypeList: {
        Result<quint32> n = readCount(1);
        if (!n)
            return n.error();
        BoxValue::List list;
        list.reserve(*n);
        for (quint32 i = 0; i < *n; ++i) {
            Result<BoxValue> v = read();
            if (!v)
                return v.error();
            list.push_back(std::move(v).value());
        }
        return BoxValue(std::move(list));
    }
    case box::TypeMap: {
        Result<quint32> n = readCount(2);
        if (!n)
            return n.error();
        BoxValue::Map map;
        map.reserve(*n);
        for (quint32 i = 0; i < *n; ++i) {
            Result<BoxValue> k = read();
            if (!k)
                return k.error();
            Result<BoxValue> v = read();
            if (!v)
                return v.error();
            map.emplace_back(std::move(k).value(), std::move(v).value());
        }
        return BoxValue(std::move(map));
    }
    case box::TypeObjectRefs: {
        Result<quint32> n = readUint32();
        if (!n)
            return n.error();
        Result<quint8> nameLength = readByte();
        if (!nameLength)
            return nameLength.error();
        if (!has(*nameLength) || !has(qsizetype(*nameLength) + qsizetype(*n) * 2))
            return notEnoughBytes();
        BoxObjectRefs refs;
        refs.boxName = QString::fromLatin1(m_data + m_pos, *nameLength);
        m_pos += *nameLength;
        refs.keys.reserve(*n);
        for (quint32 i = 0; i < *n; ++i) {
            Result<BoxKey> k = readKey();
            if (!k)
                return k.error();
            refs.keys.push_back(std::move(k).value());
        }
        return BoxValue(std::move(refs));
    }
    case box::TypeLocalDateTime:
    case box::TypeDateTime: {
        Result<BoxDateTime> dt = readDateTime(type == box::TypeDateTime);
        if (!dt)
            return dt.error();
        return BoxValue(*dt);
    }
    case box::TypeBigInt: {
        Result<quint8> length = readByte();
        if (!length)
            return length.error();
        if (!has(*length))
            return notEnoughBytes();
        BoxBigInt big{QByteArray(m_data + m_pos, *length)};
        m_pos += *length;
        return BoxValue(std::move(big));
    }
    default:
        break;
    }
    if (type >= AdapterRegistry::FirstRecordTypeByte && m_registry) {
        if (const RecordAdapter *adapter = m_registry->forTypeId(type - AdapterRegistry::FirstRecordTypeByte))
            return adapter->read(*this);
    }
    return unknownType(type);
}

} // namespace kelm
