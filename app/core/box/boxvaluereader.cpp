/*
 * Decodes the keys and values of a box frame by moving one position, m_pos, forward through
 * m_data. Scalar readers check that enough bytes are left, take them and advance; read() takes a
 * type byte and hands over to readOfType(), which calls back into read() for the elements of lists
 * and maps and passes record bytes to a registered adapter. Errors travel up as Result values, so
 * a failure deep inside a nested value ends the whole read. SharedTexts, when the reader has one,
 * lets repeated map keys and repeated values under a key reuse a text that is already decoded.
 */
#include "core/box/boxvaluereader.h"

#include "core/box/adapterregistry.h"
#include "core/box/boxtypes.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

namespace kelm {

namespace {

Error notEnoughBytes() { return makeError(QStringLiteral("Not enough bytes available.")); }

// The number reported is the type byte as it stands in the file. For a record this still includes
// the offset of the record range, so it differs from the type id under which an adapter is looked
// up.
Error unknownType(int type)
{
    return makeError(
        QStringLiteral("Cannot read, unknown typeId: %1. Did you forget to register an adapter?").arg(type));
}

// A frame that passed its checksum can still hold a million nested lists if it was written
// wrongly; the limit keeps such a file from exhausting the stack.
constexpr int MaxNesting = 256;

// A map written with a repeated key (by another program, or damaged and re-checksummed) reads
// the way filling a map pair by pair does: the key keeps its first place and the value of its
// last pair. Every reader then agrees on which pair wins.
void keepLastOfRepeatedKeys(BoxValue::Map &map)
{
    const size_t n = map.size();
    if (n < 2)
        return;
    // firstOf[i] is the index of the first pair whose key equals that of pair i, or i itself for a
    // first occurrence. Keys a, b, a give 0, 1, 0.
    std::vector<size_t> firstOf(n);
    bool repeated = false;
    // Up to 16 pairs need at most 120 comparisons, so small maps do without hash tables and their
    // allocations.
    if (n <= 16) {
        for (size_t i = 0; i < n; ++i) {
            firstOf[i] = i;
            // Comparing with first occurrences alone keeps firstOf one step deep: a third equal
            // key points at the first, not at the second. The compaction below relies on this, as
            // newPlace is filled in for first occurrences only.
            for (size_t j = 0; j < i; ++j)
                if (firstOf[j] == j && map[j].first == map[i].first) {
                    firstOf[i] = j;
                    repeated = true;
                    break;
                }
        }
    } else {
        // Splitting the keys by kind loses no match, because BoxValue equality compares kinds too:
        // the integer 1 and the double 1.0 stay two keys. Kinds other than text and integer are
        // compared one by one with their own first occurrences.
        std::unordered_map<QString, size_t> texts;
        std::unordered_map<qint64, size_t> ints;
        std::vector<size_t> others;
        for (size_t i = 0; i < n; ++i) {
            firstOf[i] = i;
            const BoxValue &key = map[i].first;
            if (const QString *text = key.as<QString>()) {
                // try_emplace leaves an existing entry alone, so a repeated key gets the index
                // stored by its first occurrence.
                firstOf[i] = texts.try_emplace(*text, i).first->second;
            } else if (const qint64 *integer = key.as<qint64>()) {
                firstOf[i] = ints.try_emplace(*integer, i).first->second;
            } else {
                for (size_t j : others)
                    if (map[j].first == key) {
                        firstOf[i] = j;
                        break;
                    }
                if (firstOf[i] == i)
                    others.push_back(i);
            }
            repeated = repeated || firstOf[i] != i;
        }
    }
    if (!repeated)
        return;
    // Compacts in place: first occurrences slide down over the gaps, and a repeat only hands its
    // value to the place its key already has. With a:1, b:2, a:3 the pairs a and b stay at 0 and
    // 1, then the third pair overwrites the value at 0, giving a:3, b:2.
    size_t kept = 0;
    std::vector<size_t> newPlace(n);
    for (size_t i = 0; i < n; ++i) {
        if (firstOf[i] == i) {
            newPlace[i] = kept;
            // Skips moving a pair onto itself, which could leave its contents lost.
            if (kept != i)
                map[kept] = std::move(map[i]);
            ++kept;
        } else {
            // The first occurrence has a lower index than i, so its new place is known by now.
            // Later repeats overwrite earlier ones, which makes the last value win.
            map[newPlace[firstOf[i]]].second = std::move(map[i].second);
        }
    }
    map.resize(kept);
}

} // namespace

// Refuses malformed input instead of putting replacement characters in it, so a given text has one
// accepted byte form. That lets SharedTexts compare raw bytes in place of decoded texts.
Result<QString> decodeUtf8Strict(const char *data, qsizetype size)
{
    // Decoded here rather than by a QStringDecoder made for each text: a catalogue holds
    // millions of short texts, and setting up a decoder per text cost more than decoding.
    const auto *in = reinterpret_cast<const quint8 *>(data);
    qsizetype i = 0;
    while (i < size && in[i] < 0x80)
        ++i;
    // Pure ASCII reads the same as Latin-1, so such a text, and an empty one, needs no further
    // decoding.
    if (i == size)
        return QString::fromLatin1(data, size);

    QString text(size, Qt::Uninitialized); // never more UTF-16 units than bytes
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype k = 0; k < i; ++k)
        out[k] = in[k];
    char16_t *w = out + i;
    const auto malformed = [] { return makeError(QStringLiteral("Malformed UTF-8 text.")); };
    // Checks the bounds before the byte, so a sequence cut off by the end of the text counts as
    // malformed and nothing past size is read.
    const auto continuation = [&](qsizetype at) { return at < size && (in[at] & 0xC0) == 0x80; };
    while (i < size) {
        const quint8 b = in[i];
        if (b < 0x80) {
            *w++ = b;
            // Lead bytes start at C2 because C0 and C1 could only encode values below 0x80, which
            // have a one-byte form. C3 A9 gives (3 << 6) | 0x29 = 0xE9.
            ++i;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (!continuation(i + 1))
                return malformed();
            *w++ = char16_t(((b & 0x1F) << 6) | (in[i + 1] & 0x3F));
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (!continuation(i + 1) || !continuation(i + 2))
                return malformed();
            // E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC, while E0 9F BF gives 0x7FF and is
            // refused as overlong.
            const char32_t c = ((b & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F);
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) // overlong, or a surrogate
                return malformed();
            *w++ = char16_t(c);
            i += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (!continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3))
                return malformed();
            const char32_t c = ((b & 0x07) << 18) | ((in[i + 1] & 0x3F) << 12) | ((in[i + 2] & 0x3F) << 6)
                | (in[i + 3] & 0x3F);
            // The lead byte alone does not settle the range: F0 can still start an overlong form,
            // and F4 90 80 80 would give 0x110000. What passes becomes a surrogate pair, so
            // U+1F600 leaves 0xF600 after the subtraction and is written as D83D DE00.
            if (c < 0x10000 || c > 0x10FFFF)
                return malformed();
            *w++ = char16_t(0xD800 + ((c - 0x10000) >> 10));
            *w++ = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
            i += 4;
        } else {
            return malformed(); // a stray continuation byte, C0/C1, or F5..FF
        }
    }
    // Multi-byte sequences take fewer units than bytes, so the unwritten tail of the uninitialized
    // buffer has to be cut off here.
    text.truncate(w - out);
    return text;
}

// Compares the undecoded bytes, so a hit costs no UTF-8 decoding. A null text marks an entry that
// holds nothing yet. The returned pointer refers to the entry itself and should be copied before a
// later add() can overwrite it.
const QString *SharedTexts::find(const char *utf8, qsizetype size) const
{
    for (const Entry &e : m_entries)
        if (e.utf8.size() == size && std::memcmp(e.utf8.constData(), utf8, size_t(size)) == 0 && !e.text.isNull())
            return &e.text;
    return nullptr;
}

// Fills the entries in a ring, so once they are all used the oldest one is replaced. There is no
// search for an equal text here; readSharedText() calls this only after find() has missed.
void SharedTexts::add(const char *utf8, qsizetype size, const QString &text)
{
    Entry &e = m_entries[m_next];
    m_next = (m_next + 1) % m_entries.size();
    e.utf8 = QByteArray(utf8, size);
    e.text = text;
}

// Each key hashes to one slot holding the last text set there. Two keys may fall on the same slot,
// so the key is compared as well; a clash then costs a miss and cannot return the other key's
// text.
const QString *SharedTexts::findUnder(const QString &key, const char *utf8, qsizetype size) const
{
    const Last &l = m_last[qHash(key) % m_last.size()];
    if (l.key == key && l.utf8.size() == size && std::memcmp(l.utf8.constData(), utf8, size_t(size)) == 0)
        return &l.text;
    return nullptr;
}

void SharedTexts::setUnder(const QString &key, const char *utf8, qsizetype size, const QString &text)
{
    Last &l = m_last[qHash(key) % m_last.size()];
    l.key = key;
    l.utf8 = QByteArray(utf8, size);
    l.text = text;
}

// Reads a value like read(), but keeps the last short text seen under the key, so a run of records
// with the same text in one field decodes it once. Values that are not texts, and readers without
// SharedTexts, go straight to read().
Result<BoxValue> BoxValueReader::readValueUnder(const QString &key)
{
    constexpr qsizetype MaxShared = 96;
    if (!m_shared || peekByte() != box::TypeText)
        return read();
    const qsizetype typeAt = m_pos;
    ++m_pos;
    Result<quint32> length = readUint32();
    if (!length)
        return length.error();
    const qsizetype n = qsizetype(*length);
    if (!has(n))
        return notEnoughBytes();
    // Empty and long texts are not remembered. The position goes back to the type byte because
    // read() expects to consume it itself.
    if (n == 0 || n > MaxShared) {
        m_pos = typeAt;
        return read();
    }
    if (const QString *known = m_shared->findUnder(key, m_data + m_pos, n)) {
        m_pos += n;
        return BoxValue(*known);
    }
    // readUtf8() moves m_pos, so the start of the bytes is kept for storing them next to the
    // decoded text. A malformed text returns before it can be stored.
    const qsizetype at = m_pos;
    Result<QString> text = readUtf8(n);
    if (!text)
        return text.error();
    m_shared->setUnder(key, m_data + at, n, *text);
    return BoxValue(std::move(text).value());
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
    // The value is assembled from little-endian bytes whatever the byte order of the machine, and
    // m_pos need not be aligned.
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

// Integers are stored as doubles, so a fraction is cut towards zero: 2.9 gives 2 and -2.9 gives
// -2. Infinity and NaN are errors, since converting them to qint64 is undefined.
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
    // Exactly -2^63 fits into qint64, so the comparison is strict here, unlike the one at the
    // upper end.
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

// Reads a length and a text like readText(), trying the shared entries first. It expects the type
// byte to be consumed already. Empty texts and those above SharedTexts::MaxLength bypass the
// entries.
Result<QString> BoxValueReader::readSharedText()
{
    if (!m_shared)
        return readText();
    Result<quint32> length = readUint32();
    if (!length)
        return length.error();
    const qsizetype n = qsizetype(*length);
    if (!has(n))
        return notEnoughBytes();
    if (n == 0 || n > SharedTexts::MaxLength)
        return readUtf8(n);
    if (const QString *known = m_shared->find(m_data + m_pos, n)) {
        m_pos += n;
        return *known;
    }
    const qsizetype at = m_pos;
    Result<QString> text = readUtf8(n);
    if (text)
        m_shared->add(m_data + at, n, *text);
    return text;
}

// Keys have type bytes of their own, apart from those of values: 0 is an integer key here but a
// null in read(). A text key has a one-byte length, which limits it to 255 bytes.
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
    // The depth stays raised while the value is read, so values read back through this reader by a
    // record adapter count towards the limit too. Errors are returned as values, so the decrement
    // is reached on failure as well. A plain value also takes a level: it can sit inside 255
    // lists, not 256.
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
    // Both limits themselves are accepted. A number too large for qint64 was saturated by
    // readInt() and so fails this check instead of passing as a valid time.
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
        // The minimum size is the fewest bytes one element can take: 8 for a number, 4 for the
        // length of a text, 1 for the type byte of a value, 2 for a key and value pair. A map
        // claiming 1000 pairs with 500 bytes left fails here, as it needs at least 2000.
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
            // The count check covers the bytes, but a non-finite number can still fail, so each
            // element is tested.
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
        // readCount(8) has shown that all the bytes are there, and any bit pattern is accepted as
        // a double, so the result is used without a test.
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
            // Result needs a value to start with; both branches below replace this one or return.
            Result<BoxValue> k = makeError(QString());
            // Text keys take this short way round read() because the same field names recur from
            // map to map. It leaves out the depth count, which a text does not need as it holds no
            // further values.
            if (peekByte() == box::TypeText) {
                ++m_pos;
                Result<QString> text = readSharedText();
                if (!text)
                    return text.error();
                k = BoxValue(std::move(text).value());
            } else {
                k = read();
            }
            if (!k)
                return k.error();
            Result<BoxValue> v = read();
            if (!v)
                return v.error();
            map.emplace_back(std::move(k).value(), std::move(v).value());
        }
        keepLastOfRepeatedKeys(map);
        return BoxValue(std::move(map));
    }
    case box::TypeObjectRefs: {
        Result<quint32> n = readUint32();
        if (!n)
            return n.error();
        Result<quint8> nameLength = readByte();
        if (!nameLength)
            return nameLength.error();
        // Each key takes at least two bytes, a type byte and the length byte of an empty text. The
        // name and the smallest possible keys are checked together before the reserve below;
        // readKey() still checks each key's real size.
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
    // The two forms differ in the trailing zone byte: type 18 has one, while type 16 has none and
    // is read as local time.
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
    // Reached by type bytes without a case above. The adapter continues on this same reader, just
    // past the type byte, and has to consume exactly its own record, or the values after it are
    // read from the wrong position.
    if (type >= AdapterRegistry::FirstRecordTypeByte && m_registry) {
        if (const RecordAdapter *adapter = m_registry->forTypeId(type - AdapterRegistry::FirstRecordTypeByte))
            return adapter->read(*this);
    }
    return unknownType(type);
}

} // namespace kelm
