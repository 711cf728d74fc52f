/*
 * Encodes box values as a type byte followed by data appended to a byte buffer the caller owns,
 * with numbers little-endian. The central write() picks the layout by the value's kind, calling
 * itself for nested lists and maps and passing records to writeRecord(), whose adapter receives
 * this same writer. Object references use the separate key encoding of writeKey(). When a nested
 * value fails, the bytes appended before it stay in the buffer, so after an error the output is
 * incomplete.
 */
#include "core/box/boxvaluewriter.h"

#include "core/box/adapterregistry.h"
#include "core/box/boxrecord.h"
#include "core/box/boxtypes.h"

#include <QtEndian>

#include <cstring>
#include <typeinfo>
#if defined(__GNUG__)
#include <cxxabi.h>
#include <cstdlib>
#endif

namespace kelm {

namespace {

// The readable class name for the missing adapter message. A demangled "kelm::Foo" is cut after
// the last "::" to "Foo"; when demangling fails or isn't available, the raw typeid name is
// returned.
QString typeName(const BoxRecord &record)
{
    const char *raw = typeid(record).name();
#if defined(__GNUG__)
    int status = 0;
    char *demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    if (status == 0 && demangled) {
        QString name = QString::fromLatin1(demangled);
        // __cxa_demangle allocates its result with malloc, so it has to be freed here; the QString
        // already holds its own copy.
        std::free(demangled);
        return name.section(QStringLiteral("::"), -1);
    }
#endif
    return QString::fromLatin1(raw);
}

} // namespace

// The byte order is fixed by the format and not by the machine: 258 is always stored as 02 01 00
// 00.
void BoxValueWriter::writeUint32(quint32 v)
{
    char bytes[4];
    qToLittleEndian(v, bytes);
    m_out.append(bytes, 4);
}

void BoxValueWriter::writeDouble(double v)
{
    // The bit pattern is copied into an integer so that it can be put in little-endian order;
    // memcpy does this without breaking the aliasing rules.
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    char bytes[8];
    qToLittleEndian(bits, bytes);
    m_out.append(bytes, 8);
}

void BoxValueWriter::writeText(const QString &text)
{
    // Encoded straight into the buffer, without a temporary array or an encoder per text: a
    // catalogue has millions of short texts. The length is counted first so the buffer grows
    // once per text. constData(), unlike utf16(), never copies a literal's text to terminate it.
    // A surrogate without its pair becomes U+FFFD.
    const qsizetype n = text.size();
    const auto *in = reinterpret_cast<const char16_t *>(text.constData());
    // True when a high surrogate at i is followed by a low one. The i + 1 < n test keeps a high
    // surrogate at the very end from reading past the text.
    const auto paired = [&](qsizetype i) {
        return in[i] >= 0xD800 && in[i] <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF;
    };
    // This pass has to choose the same branches as the encoding pass below, since the buffer is
    // sized by its count and the second pass writes without bounds checks.
    qsizetype length = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = in[i];
        if (u < 0x80) {
            length += 1;
        } else if (u < 0x800) {
            length += 2;
        } else if (paired(i)) {
            length += 4;
            // The low half belongs to the four bytes just counted; without the skip it would be
            // counted again as a lone surrogate.
            ++i;
        } else {
            length += 3;
        }
    }
    const qsizetype start = m_out.size();
    m_out.resize(start + 4 + length);
    // Taken only after the resize, which may move the buffer.
    char *head = m_out.data() + start;
    qToLittleEndian(quint32(length), head);
    auto *w = reinterpret_cast<quint8 *>(head + 4);
    // Each unit above 0x7F adds more bytes than units: "é" gives 2 for 1, a surrogate pair 4 for
    // 2. The two counts are therefore equal only if every unit took one byte.
    if (length == n) { // ASCII only
        for (qsizetype i = 0; i < n; ++i)
            w[i] = quint8(in[i]);
        return;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = in[i];
        if (u < 0x80) {
            *w++ = quint8(u);
        } else if (u < 0x800) {
            *w++ = quint8(0xC0 | (u >> 6));
            *w++ = quint8(0x80 | (u & 0x3F));
        } else if (paired(i)) {
            // Joins the pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600, written as F0 9F 98 80.
            const char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            *w++ = quint8(0xF0 | (c >> 18));
            *w++ = quint8(0x80 | ((c >> 12) & 0x3F));
            *w++ = quint8(0x80 | ((c >> 6) & 0x3F));
            *w++ = quint8(0x80 | (c & 0x3F));
            ++i;
        } else {
            // The replacement takes three bytes (EF BF BD), just what the counting pass allowed
            // for a lone surrogate.
            const char16_t c = (u >= 0xD800 && u <= 0xDFFF) ? char16_t(0xFFFD) : u;
            *w++ = quint8(0xE0 | (c >> 12));
            *w++ = quint8(0x80 | ((c >> 6) & 0x3F));
            *w++ = quint8(0x80 | (c & 0x3F));
        }
    }
}

Result<void> validateBoxKey(const BoxKey &key)
{
    if (key.isInt()) {
        // The bounds are those of the quint32 that writeKey() stores; the upper one is compared as
        // qint64 so that it isn't cut or turned negative.
        if (key.toInt() < 0 || key.toInt() > qint64(0xFFFFFFFFu))
            return makeError(QStringLiteral("Integer keys need to be in the range 0 - 4294967295, got %1.")
                                 .arg(key.toInt()));
        return {};
    }
    const QString text = key.toText();
    if (text.size() <= 255 / 3)
        return {}; // at most three UTF-8 bytes per UTF-16 code unit: no need to count them
    // Only texts of 86 or more units get here, and the real byte count decides: 200 ASCII letters
    // pass, 100 characters of three bytes each make 300 and are refused.
    const qsizetype bytes = text.toUtf8().size();
    if (bytes > 255)
        return makeError(QStringLiteral("Text keys can have at most 255 UTF-8 bytes, got %1.").arg(bytes));
    return {};
}

Result<void> BoxValueWriter::writeKey(const BoxKey &key)
{
    // Checked before the first byte is written, so a refused key leaves the buffer as it was, and
    // the narrowing casts below can't lose anything.
    if (Result<void> valid = validateBoxKey(key); !valid)
        return valid;
    if (key.isInt()) {
        writeByte(box::KeyInt);
        writeUint32(quint32(key.toInt()));
    } else {
        const QByteArray utf8 = key.toText().toUtf8();
        writeByte(box::KeyText);
        writeByte(quint8(utf8.size()));
        m_out.append(utf8);
    }
    return {};
}

Result<void> BoxValueWriter::write(const BoxValue &value)
{
    using K = BoxValue::Kind;
    switch (value.kind()) {
    case K::Null:
        writeByte(box::TypeNull);
        return {};
    case K::Int:
        writeByte(box::TypeInt);
        // Rounded beyond 2^53: 9007199254740993 is stored as 9007199254740992.
        writeInt(value.toInt());
        return {};
    case K::Double:
        writeByte(box::TypeDouble);
        writeDouble(value.toDouble());
        return {};
    case K::Bool:
        writeByte(box::TypeBool);
        writeBool(value.toBool());
        return {};
    case K::Text:
        writeByte(box::TypeText);
        writeText(*value.as<QString>());
        return {};
    case K::Bytes: {
        const QByteArray &bytes = *value.as<QByteArray>();
        writeByte(box::TypeByteList);
        writeUint32(quint32(bytes.size()));
        m_out.append(bytes);
        return {};
    }
    case K::IntList: {
        const auto &list = *value.as<BoxValue::IntList>();
        writeByte(box::TypeIntList);
        writeUint32(quint32(list.size()));
        for (qint64 v : list)
            writeInt(v);
        return {};
    }
    case K::DoubleList: {
        const auto &list = *value.as<BoxValue::DoubleList>();
        writeByte(box::TypeDoubleList);
        writeUint32(quint32(list.size()));
        for (double v : list)
            writeDouble(v);
        return {};
    }
    case K::BoolList: {
        const auto &list = *value.as<BoxValue::BoolList>();
        writeByte(box::TypeBoolList);
        writeUint32(quint32(list.size()));
        for (bool v : list)
            writeBool(v);
        return {};
    }
    case K::TextList: {
        const auto &list = *value.as<QStringList>();
        writeByte(box::TypeTextList);
        writeUint32(quint32(list.size()));
        for (const QString &s : list)
            writeText(s);
        return {};
    }
    case K::List: {
        const auto &list = *value.as<BoxValue::List>();
        writeByte(box::TypeList);
        // The count goes out before the elements, so a failing element leaves a header that
        // promises more than follows.
        writeUint32(quint32(list.size()));
        for (const BoxValue &v : list)
            if (Result<void> r = write(v); !r)
                return r;
        return {};
    }
    case K::Map: {
        const auto &map = *value.as<BoxValue::Map>();
        writeByte(box::TypeMap);
        writeUint32(quint32(map.size()));
        for (const auto &[k, v] : map) {
            // Map keys are written as full values with their own type byte, not in the compact
            // form of writeKey().
            if (Result<void> r = write(k); !r)
                return r;
            if (Result<void> r = write(v); !r)
                return r;
        }
        return {};
    }
    case K::ObjectRefs: {
        const BoxObjectRefs &refs = *value.as<BoxObjectRefs>();
        // Lowercased, so references that differ only in the case of the box name give the same
        // bytes.
        const QByteArray name = refs.boxName.toLower().toLatin1();
        // The length is stored in one byte, so a longer name is refused before anything is
        // written.
        if (name.size() > 255)
            return makeError(QStringLiteral("Box name too long for an object reference: %1.").arg(refs.boxName));
        writeByte(box::TypeObjectRefs);
        writeUint32(quint32(refs.keys.size()));
        writeByte(quint8(name.size()));
        m_out.append(name);
        for (const BoxKey &k : refs.keys)
            if (Result<void> r = writeKey(k); !r)
                return r;
        return {};
    }
    case K::DateTime: {
        const BoxDateTime &dt = *value.as<BoxDateTime>();
        // The limit is the same in both directions from the epoch, and both ends are allowed.
        if (dt.msSinceEpoch > box::MaxDateTimeMs || dt.msSinceEpoch < -box::MaxDateTimeMs)
            return makeError(QStringLiteral("Date-time out of range: %1 ms.").arg(dt.msSinceEpoch));
        writeByte(box::TypeDateTime);
        writeInt(dt.msSinceEpoch);
        writeBool(dt.utc);
        return {};
    }
    case K::BigInt: {
        // The digits are stored as text behind a one-byte length, hence the limit of 255, to which
        // a sign in the text would count too.
        const QByteArray &digits = value.as<BoxBigInt>()->decimal;
        if (digits.size() > 255)
            return makeError(QStringLiteral("Big integer too long: %1 digits.").arg(digits.size()));
        writeByte(box::TypeBigInt);
        writeByte(quint8(digits.size()));
        m_out.append(digits);
        return {};
    }
    case K::Record:
        return writeRecord(value);
    }
    // Reached only if kind() returns something the switch doesn't list.
    return makeError(QStringLiteral("Cannot write, unknown value kind."));
}

Result<void> BoxValueWriter::writeRecord(const BoxValue &value)
{
    const BoxValue::RecordPtr &record = *value.as<BoxValue::RecordPtr>();
    // A null record pointer gives the same single byte as a null value, and no adapter is looked
    // up.
    if (!record) {
        writeByte(box::TypeNull);
        return {};
    }
    const RecordAdapter *adapter = m_registry ? m_registry->forValue(value) : nullptr;
    if (!adapter)
        return makeError(QStringLiteral("Cannot write, unknown type: %1. Did you forget to register an adapter?")
                             .arg(typeName(*record)));
    // The record's type byte is the adapter's id shifted by FirstRecordTypeByte; the adapter then
    // appends the fields after it.
    writeByte(quint8(adapter->typeId() + AdapterRegistry::FirstRecordTypeByte));
    return adapter->write(*this, value);
}

} // namespace kelm
