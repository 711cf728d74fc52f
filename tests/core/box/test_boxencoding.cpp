// Byte-level conformance of the value and key encodings, the checksum and the registry.
#include "boxtesthelpers.h"

#include "core/box/adapterregistry.h"
#include "core/box/boxrecord.h"
#include "core/box/boxvaluereader.h"
#include "core/box/boxvaluewriter.h"
#include "core/box/crc32.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace kelm;
using kelm::test::hex;

namespace {

// A failed write is reported but does not end the test, so the caller still gets whatever bytes
// were written before the error. Without a registry only the built-in value types are expected to
// encode.
QByteArray encode(const BoxValue &value, const AdapterRegistry *registry = nullptr)
{
    QByteArray out;
    BoxValueWriter writer(out, registry);
    Result<void> r = writer.write(value);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.errorMessage().toStdString());
    return out;
}

// Reads one value from the start of the bytes and does not check that the input was used up.
// Callers pass temporaries and look at the result after those are gone, so a decoded value must
// not point into the input.
Result<BoxValue> decode(const QByteArray &bytes, const AdapterRegistry *registry = nullptr)
{
    BoxValueReader reader(bytes.constData(), bytes.size(), registry);
    return reader.read();
}

// Gives the eight raw bytes of a double as the format stores them: 1.0 becomes 00 00 00 00 00 00
// F0 3F.
QByteArray le(double v)
{
    char b[8];
    std::memcpy(b, &v, 8); // the test machines are little-endian
    return QByteArray(b, 8);
}

// Works one bit at a time, so it needs no lookup table and shares no code with crc32(). The
// register starts as all ones and is inverted at the end, which makes the checksum of empty input
// ~0xFFFFFFFF = 0.
quint32 referenceCrc(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data) {
        // Where char is signed, a byte from 0x80 up would sign-extend and flip the upper 24 bits
        // too; the cast keeps the exclusive-or to the low byte.
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// The bytes are written as hex text, with spaces between the fields that hex() strips before
// decoding.
struct Row {
    const char *name;
    BoxValue value;
    const char *bytes;
};

} // namespace

TEST(BoxCrc, MatchesTheStandardCheckValueAndABitwiseReference)
{
    EXPECT_EQ(crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32("", 0), 0u);
    // Every length and alignment around the eight-byte stride.
    QByteArray data;
    // 37 is odd, so the 80 bytes all differ modulo 256, and many have the high bit set. Swapped or
    // skipped bytes therefore show up in the checksum.
    for (int i = 0; i < 80; ++i)
        data.append(char(i * 37 + 11));
    for (int start = 0; start < 8; ++start)
        for (int len = 0; start + len <= data.size(); ++len) {
            const QByteArray slice = data.mid(start, len);
            ASSERT_EQ(crc32(slice.constData(), slice.size()), referenceCrc(slice)) << start << "+" << len;
        }
}

TEST(BoxValueEncoding, EveryValueTypeHasItsExactBytesAndReadsBack)
{
    // A value is a type byte followed by its content. Counts and text lengths take four
    // little-endian bytes, and integers are stored as doubles: 3 is 0x4008000000000000, hence 01
    // 0000000000000840. The typed lists 06 to 09 leave out a type byte per element, while the
    // general list 0A and the map 0B keep one for each value. Object references and big integers
    // use a one-byte length instead, such as 1E for 30 digits.
    const Row rows[] = {
        {"null", BoxValue(), "00"},
        {"integer 3", BoxValue(3), "01 0000000000000840"},
        {"negative integer", BoxValue(qint64(-2)), "01 00000000000000C0"},
        {"double", BoxValue(1.5), "02 000000000000F83F"},
        {"true", BoxValue(true), "03 01"},
        {"false", BoxValue(false), "03 00"},
        {"text utf-8", BoxValue(QStringLiteral("é")), "04 02000000 C3A9"},
        {"empty text", BoxValue(QString()), "04 00000000"},
        {"bytes", BoxValue(QByteArray("\x01\x02", 2)), "05 02000000 0102"},
        {"integer list", BoxValue(BoxValue::IntList{1, -2}), "06 02000000 000000000000F03F 00000000000000C0"},
        {"double list", BoxValue(BoxValue::DoubleList{0.5}), "07 01000000 000000000000E03F"},
        {"bool list", BoxValue(BoxValue::BoolList{true, false}), "08 02000000 01 00"},
        {"text list", BoxValue(QStringList{QStringLiteral("a"), QString()}), "09 02000000 01000000 61 00000000"},
        {"list with a null", BoxValue(BoxValue::List{BoxValue(1), BoxValue(), BoxValue("a")}),
         "0A 03000000 01 000000000000F03F 00 04 01000000 61"},
        {"map {a: 1}", BoxValue(BoxValue::Map{{BoxValue("a"), BoxValue(1)}}), "0B 01000000 04 01000000 61 01 000000000000F03F"},
        {"map keeps key types", BoxValue(BoxValue::Map{{BoxValue(2), BoxValue(true)}}),
         "0B 01000000 01 0000000000000040 03 01"},
        {"object references", BoxValue(BoxObjectRefs{QStringLiteral("channelsbox"), {BoxKey(0), BoxKey("x")}}),
         "0C 02000000 0B 6368616E6E656C73626F78 00 00000000 01 01 78"},
        {"utc date-time", BoxValue(BoxDateTime{1000, true}), "12 00000000 00408F40 01"},
        {"local date-time", BoxValue(BoxDateTime{-1000, false}), "12 00000000 00408FC0 00"},
        {"big integer", BoxValue(BoxBigInt{"123456789012345678901234567890"}),
         "11 1E 313233343536373839303132333435363738393031323334353637383930"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(encode(row.value).toHex(' '), hex(row.bytes).toHex(' '));
        // Decoding starts from the expected bytes, not from the writer's output, so a mistake that
        // writer and reader share cannot cancel itself out.
        Result<BoxValue> back = decode(hex(row.bytes));
        // The assertion must come before the dereference below, as a failed result holds no value
        // to compare.
        ASSERT_TRUE(back.ok()) << back.errorMessage().toStdString();
        EXPECT_TRUE(*back == row.value);
    }
}

TEST(BoxValueEncoding, ReadOnlyFormsDecode)
{
    // The bytes are a QByteArray here because some rows join hex text with a double from le().
    struct ReadRow {
        const char *name;
        QByteArray bytes;
        BoxValue expected;
    };
    // These inputs differ from what the writer produces or sit at the edge of the conversion. An
    // integer arrives as a double, so 2.9 gives 2, -2.9 gives -2, and 1e300 has to be clamped
    // before the cast, since converting an out-of-range double to an integer is undefined in C++.
    const ReadRow rows[] = {
        {"date-time without zone reads as local", hex("10 00000000 00408F40"), BoxValue(BoxDateTime{1000, false})},
        {"any non-zero byte is true", hex("03 07"), BoxValue(true)},
        {"integer truncates towards zero", hex("01") + le(2.9), BoxValue(2)},
        {"negative integer truncates towards zero", hex("01") + le(-2.9), BoxValue(-2)},
        {"integer beyond 2^63 saturates", hex("01") + le(1e300), BoxValue(std::numeric_limits<qint64>::max())},
        {"integer 2^40 reads exactly", hex("01") + le(1099511627776.0), BoxValue(qint64(1) << 40)},
        {"integer -2^53 reads exactly", hex("01") + le(-9007199254740992.0), BoxValue(-(qint64(1) << 53))},
        {"leading byte-order mark kept", hex("04 05000000 EFBBBF 4142"), BoxValue(QString(QChar(0xFEFF)) + "AB")},
        {"text list reads as texts", hex("09 01000000 02000000 C3A9"), BoxValue(QStringList{QStringLiteral("é")})},
    };
    for (const ReadRow &row : rows) {
        SCOPED_TRACE(row.name);
        Result<BoxValue> v = decode(row.bytes);
        ASSERT_TRUE(v.ok()) << v.errorMessage().toStdString();
        EXPECT_TRUE(*v == row.expected);
    }
}

TEST(BoxValueEncoding, RepeatedMapKeyReadsAsItsLastPairInEveryReader)
{
    // The length is fixed at 1, so this helper suits only texts of a single byte.
    const auto textValue = [](const char *t) { return hex("04") + hex("01000000") + QByteArray(t); };
    const auto intValue = [](double v) { return hex("01") + le(v); };
    // Three pairs are stored, a=1, b=2, a=3. The result must have two entries, with a still first
    // but now holding 3.
    const QByteArray small = hex("0B 03000000") + textValue("a") + intValue(1) + textValue("b") + intValue(2)
        + textValue("a") + intValue(3);
    Result<BoxValue> v = decode(small);
    ASSERT_TRUE(v.ok()) << v.errorMessage().toStdString();
    EXPECT_TRUE(*v == BoxValue(BoxValue::Map{{"a", 3}, {"b", 2}})) << "first place, last value";
    EXPECT_EQ(v->find(u"a")->toInt(), 3);

    // A large map takes another path through the reader; the rule is the same.
    QByteArray large = hex("0B 15000000");
    // The count 0x15 is 21: twenty distinct keys k0 to k19 and one repeat of k7 at the end.
    BoxValue::Map expected;
    for (int i = 0; i < 20; ++i) {
        const QByteArray key = "k" + QByteArray::number(i);
        // Builds the four-byte length by hand: the size as two hex digits, then three zero bytes.
        // For "k12" that is 03 00 00 00.
        large += hex("04") + QByteArray::fromHex(QByteArray::number(key.size(), 16).rightJustified(2, '0')) + hex("000000")
            + key + intValue(i);
        // The expected entry for k7 keeps its eighth place but already carries 99, the value of
        // the repeated pair appended after the loop.
        expected.emplace_back(BoxValue(QString::fromLatin1(key)), BoxValue(i == 7 ? 99 : i));
    }
    large += hex("04 02000000") + "k7" + intValue(99);
    v = decode(large);
    ASSERT_TRUE(v.ok()) << v.errorMessage().toStdString();
    EXPECT_TRUE(*v == BoxValue(expected));

    // A map built in memory with a repeated key answers its last pair too.
    const BoxValue built(BoxValue::Map{{"x", 1}, {"x", 2}});
    // This map never goes through the reader, so the lookup itself has to prefer the later of two
    // equal keys.
    EXPECT_EQ(built.find(u"x")->toInt(), 2);
}

TEST(BoxTextEncoding, AgreesWithQtsUtf8CodecByteForByte)
{
    // The store encodes and decodes texts itself; stored bytes must stay what Qt's codec gave,
    // and whatever Qt's strict decoder refused must still be refused.
    std::mt19937 random(20240611);
    // The units sit on both sides of the points where UTF-8 grows by a byte (0x7F/0x80,
    // 0x7FF/0x800) and at the ends of both surrogate ranges. Random order yields valid pairs as
    // well as lone surrogates. The fixed seed repeats the same texts on each run.
    const char16_t units[] = {u'a', u'\0', 0x7F, 0x80, 0xE9, 0x7FF, 0x800, 0xFEFF, 0xFFFD, 0xFFFF,
                              0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0x4E2D, 0x0627};
    for (int n = 0; n < 20000; ++n) {
        QString text;
        for (int k = int(random() % 6); k > 0; --k)
            text += QChar(units[random() % std::size(units)]);
        // A stateless encoder treats each text as complete, so a high surrogate at the end is
        // handled at once instead of being held back for a next call.
        QStringEncoder reference(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QByteArray expected = reference.encode(text);
        QByteArray written;
        BoxValueWriter(written, nullptr).writeText(text);
        // writeText() puts no type byte in front, so skipping the four-byte length leaves just the
        // encoded text.
        ASSERT_EQ(written.mid(4), expected) << "text units " << text.toUcs4().size();
    }

    // These bytes lie at the limits of the UTF-8 rules. After ED, for example, 9F is allowed but
    // A0 would encode a surrogate; after F4, 8F is allowed but 90 goes past U+10FFFF. C0, C1, F5
    // and FF are never valid.
    const quint8 bytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBB, 0xBD, 0xBF, 0xC0, 0xC1,
                            0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    for (int n = 0; n < 200000; ++n) {
        QByteArray input;
        for (int k = int(random() % 7); k > 0; --k)
            input += char(bytes[random() % std::size(bytes)]);
        // ConvertInitialBom keeps a leading EF BB BF as U+FEFF instead of dropping it, matching
        // the store's own decoder. Stateless makes a sequence cut off at the end count as an error
        // rather than as input still to come.
        QStringDecoder reference(QStringConverter::Utf8,
                                 QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        // decode() does its work only when its result is converted, so storing it as a QString
        // must happen before hasError() is asked.
        const QString expected = reference.decode(input);
        const Result<QString> decoded = decodeUtf8Strict(input.constData(), input.size());
        // Both directions matter: refusing text that Qt accepts fails here just as accepting text
        // that Qt refuses does. The texts are compared only when both accept.
        ASSERT_EQ(decoded.ok(), !reference.hasError()) << input.toHex(' ').toStdString();
        if (decoded.ok())
            ASSERT_EQ(*decoded, expected) << input.toHex(' ').toStdString();
    }
}

TEST(BoxValueEncoding, DamagedContentIsAnErrorNeverACrash)
{
    // Nests 100000 lists of one element each around a single null. All the counts are truthful, so
    // only a depth limit can refuse this input; plain recursion would run out of stack.
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep += hex("0A 01000000");
    deep += hex("00");

    // The error is a part of the message, so a row can name just the words that identify the
    // failure.
    struct ErrorRow {
        const char *name;
        QByteArray bytes;
        const char *error;
    };
    // The huge counts announce up to 4294967295 elements with almost no bytes behind them, so a
    // count must be checked against the remaining bytes before memory is set aside for it. The
    // record type byte 28 is reported as its decimal value 40, because no registry is passed.
    const ErrorRow rows[] = {
        {"unassigned type 13", hex("0D"), "Cannot read, unknown typeId: 13. Did you forget to register an adapter?"},
        {"unassigned type 19", hex("13"), "Cannot read, unknown typeId: 19. Did you forget to register an adapter?"},
        {"unregistered record type", hex("28 00"), "Cannot read, unknown typeId: 40. Did you forget to register an adapter?"},
        {"text longer than the bytes", hex("04 05000000 6162"), "Not enough bytes available."},
        {"cut inside a double", hex("02 0000"), "Not enough bytes available."},
        {"empty input", QByteArray(), "Not enough bytes available."},
        {"huge list count", hex("0A FFFFFFFF 00"), "Not enough bytes available."},
        {"huge integer list count", hex("06 FFFFFFFF"), "Not enough bytes available."},
        {"huge map count", hex("0B FFFFFF7F"), "Not enough bytes available."},
        {"bad continuation byte", hex("04 02000000 C328"), "Malformed UTF-8 text."},
        {"overlong encoding", hex("04 02000000 C080"), "Malformed UTF-8 text."},
        {"encoded surrogate", hex("04 03000000 EDA080"), "Malformed UTF-8 text."},
        {"truncated sequence", hex("04 01000000 C3"), "Malformed UTF-8 text."},
        {"beyond U+10FFFF", hex("04 04000000 F4908080"), "Malformed UTF-8 text."},
        {"date-time beyond the range", hex("12") + le(8640000000000001.0) + hex("01"), "Date-time out of range"},
        {"integer from NaN", hex("01") + le(std::nan("")), "non-finite"},
        {"nesting deeper than the stack allows", deep, "nested too deeply"},
    };
    for (const ErrorRow &row : rows) {
        SCOPED_TRACE(row.name);
        Result<BoxValue> v = decode(row.bytes);
        ASSERT_FALSE(v.ok());
        EXPECT_TRUE(v.errorMessage().contains(QLatin1String(row.error))) << v.errorMessage().toStdString();
    }
}

TEST(BoxKeyEncoding, KeysHaveTheirBytesAndOutOfFormatKeysAreRefused)
{
    struct KeyRow {
        BoxKey key;
        const char *bytes;
    };
    // An integer key is 00 and four unsigned bytes, so 4294967295 is the largest. A text key is
    // 01, a one-byte length and UTF-8; the length counts bytes, which is why "é" has 02.
    const KeyRow rows[] = {
        {BoxKey(0), "00 00000000"},
        {BoxKey(qint64(4294967295)), "00 FFFFFFFF"},
        {BoxKey("k"), "01 01 6B"},
        {BoxKey(QStringLiteral("é")), "01 02 C3A9"},
    };
    for (const KeyRow &row : rows) {
        QByteArray out;
        BoxValueWriter writer(out, nullptr);
        ASSERT_TRUE(writer.writeKey(row.key).ok());
        EXPECT_EQ(out.toHex(' '), hex(row.bytes).toHex(' '));
        BoxValueReader reader(out.constData(), out.size(), nullptr);
        Result<BoxKey> back = reader.readKey();
        ASSERT_TRUE(back.ok());
        EXPECT_TRUE(*back == row.key);
    }

    // 255 is the most that the one-byte length can express.
    const QString longest(255, QLatin1Char('x'));
    EXPECT_TRUE(validateBoxKey(BoxKey(longest)).ok());
    // 128 two-byte characters: 256 UTF-8 bytes although only 128 UTF-16 units.
    EXPECT_FALSE(validateBoxKey(BoxKey(QString(128, QChar(0xE9)))).ok());
    EXPECT_FALSE(validateBoxKey(BoxKey(QString(256, QLatin1Char('x')))).ok());
    EXPECT_FALSE(validateBoxKey(BoxKey(qint64(-1))).ok());
    // 4294967296 is 2^32, whose low four bytes are all zero; written unchecked it would become the
    // key 0.
    EXPECT_FALSE(validateBoxKey(BoxKey(qint64(4294967296))).ok());

    // Only 00 and 01 introduce a key, so 02 must be refused by its first byte.
    const QByteArray bad = hex("02 00");
    BoxValueReader reader(bad.constData(), bad.size(), nullptr);
    Result<BoxKey> key = reader.readKey();
    ASSERT_FALSE(key.ok());
    EXPECT_EQ(key.errorMessage(), QStringLiteral("Unsupported key type. Frame might be corrupted."));
}

namespace {

// A record whose type id matches an adapter registered in the last test, although that adapter
// declines it.
class Orphan : public BoxRecord {
public:
    int typeId() const override { return 7; }
};

// Stands in for an adapter where only its id matters. It handles no value, and its write() reports
// success without writing anything, so picking it by mistake would turn an expected error into a
// success.
class DummyAdapter : public RecordAdapter {
public:
    explicit DummyAdapter(int id) : m_id(id) {}
    int typeId() const override { return m_id; }
    bool handles(const BoxValue &) const override { return false; }
    Result<BoxValue> read(BoxValueReader &) const override { return BoxValue(); }
    Result<void> write(BoxValueWriter &, const BoxValue &) const override { return {}; }

private:
    int m_id;
};

} // namespace

TEST(BoxAdapterRegistry, RefusesOutOfRangeAndDuplicateTypeIds)
{
    AdapterRegistry registry;
    // 0 and 223 are the two ends of the permitted range; 224 and -1 below are the first ids
    // outside it.
    EXPECT_TRUE(registry.add(std::make_shared<DummyAdapter>(0)).ok());
    EXPECT_TRUE(registry.add(std::make_shared<DummyAdapter>(223)).ok());

    // A new adapter object with a used id is refused, so the clash is decided by the id and not by
    // the instance.
    Result<void> duplicate = registry.add(std::make_shared<DummyAdapter>(0));
    ASSERT_FALSE(duplicate.ok());
    EXPECT_EQ(duplicate.errorMessage(), QStringLiteral("There is already a TypeAdapter for typeId 0."));
    Result<void> tooHigh = registry.add(std::make_shared<DummyAdapter>(224));
    ASSERT_FALSE(tooHigh.ok());
    EXPECT_EQ(tooHigh.errorMessage(), QStringLiteral("TypeId 224 not allowed."));
    Result<void> negative = registry.add(std::make_shared<DummyAdapter>(-1));
    ASSERT_FALSE(negative.ok());
    EXPECT_EQ(negative.errorMessage(), QStringLiteral("TypeId -1 not allowed."));
}

TEST(BoxValueEncoding, ARecordWithoutAdapterCannotBeWritten)
{
    AdapterRegistry registry;
    // Its id equals the one Orphan returns, which shows that the writer goes by handles() and not
    // by a matching type id.
    ASSERT_TRUE(registry.add(std::make_shared<DummyAdapter>(7)).ok()); // declines every value
    QByteArray out;
    BoxValueWriter writer(out, &registry);
    Result<void> r = writer.write(BoxValue(std::make_shared<Orphan>()));
    ASSERT_FALSE(r.ok());
    // Orphan supplies no name of its own, so the message has to take it from the runtime type,
    // without the enclosing unnamed namespace.
    EXPECT_EQ(r.errorMessage(), QStringLiteral("Cannot write, unknown type: Orphan. Did you forget to register an adapter?"));
}
