#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kelm {

class BoxRecord;

// A key of a box: an unsigned 32-bit integer or a text of at most 255 UTF-8 bytes.
// The integer is held wider so that an out-of-range key can be refused where it is used.
class BoxKey {
public:
    BoxKey(qint64 integer) : m_key(integer) {}
    BoxKey(int integer) : m_key(qint64(integer)) {}
    BoxKey(QString text) : m_key(std::move(text)) {}
    BoxKey(const char *text) : m_key(QString::fromUtf8(text)) {}

    bool isInt() const { return m_key.index() == 0; }
    bool isText() const { return m_key.index() == 1; }
    qint64 toInt() const { return isInt() ? std::get<0>(m_key) : -1; }
    QString toText() const { return isText() ? std::get<1>(m_key) : QString(); }

    // Box key order: integer keys first, ascending, then text keys by UTF-16 code units.
    friend bool operator<(const BoxKey &a, const BoxKey &b);
    friend bool operator==(const BoxKey &a, const BoxKey &b) { return a.m_key == b.m_key; }

private:
    std::variant<qint64, QString> m_key;
};

inline bool operator<(const BoxKey &a, const BoxKey &b)
{
    if (a.isInt() != b.isInt())
        return a.isInt();
    if (a.isInt())
        return a.toInt() < b.toInt();
    return std::get<1>(a.m_key) < std::get<1>(b.m_key);
}

// A date-time as the box format keeps it: milliseconds since the Unix epoch, UTC or local.
struct BoxDateTime {
    qint64 msSinceEpoch = 0;
    bool utc = true;
    friend bool operator==(const BoxDateTime &, const BoxDateTime &) = default;
};

// An integer too large for a double, kept as its decimal text.
struct BoxBigInt {
    QByteArray decimal;
    friend bool operator==(const BoxBigInt &, const BoxBigInt &) = default;
};

// A list of references to the stored objects of another box (type byte 12).
struct BoxObjectRefs {
    QString boxName;
    std::vector<BoxKey> keys;
    friend bool operator==(const BoxObjectRefs &, const BoxObjectRefs &) = default;
};

// A rarely used wide alternative of BoxValue (a list of booleans, references to another box's
// objects), kept behind a pointer so that every BoxValue stays
// 32 bytes: a catalogue holds a million of them in its items' extra maps. Copies are deep.
template <typename T>
class BoxedValue {
public:
    BoxedValue(T v) : m_p(std::make_unique<T>(std::move(v))) {}
    BoxedValue(const BoxedValue &o) : m_p(std::make_unique<T>(*o.m_p)) {}
    BoxedValue(BoxedValue &&) noexcept = default;
    BoxedValue &operator=(const BoxedValue &o)
    {
        m_p = std::make_unique<T>(*o.m_p);
        return *this;
    }
    BoxedValue &operator=(BoxedValue &&) noexcept = default;
    T *get() const { return m_p.get(); }
    friend bool operator==(const BoxedValue &a, const BoxedValue &b) { return *a.m_p == *b.m_p; }

private:
    std::unique_ptr<T> m_p;
};

// Any value a box can hold. The alternatives map one to one onto the format's value types;
// records (type bytes 32..255) are shared and compare by identity.
class BoxValue {
public:
    using List = std::vector<BoxValue>;
    using Map = std::vector<std::pair<BoxValue, BoxValue>>; // keeps insertion order
    using IntList = std::vector<qint64>;
    using DoubleList = std::vector<double>;
    using BoolList = std::vector<bool>;
    using RecordPtr = std::shared_ptr<BoxRecord>;

    enum class Kind {
        Null, Int, Double, Bool, Text, Bytes, IntList, DoubleList, BoolList, TextList,
        List, Map, ObjectRefs, DateTime, BigInt, Record
    };

    BoxValue() = default;
    BoxValue(std::nullptr_t) {}
    BoxValue(qint64 v) : m_v(v) {}
    BoxValue(int v) : m_v(qint64(v)) {}
    BoxValue(double v) : m_v(v) {}
    BoxValue(bool v) : m_v(v) {}
    BoxValue(QString v) : m_v(std::move(v)) {}
    BoxValue(const char *v) : m_v(QString::fromUtf8(v)) {}
    BoxValue(QByteArray v) : m_v(std::move(v)) {}
    BoxValue(IntList v) : m_v(std::move(v)) {}
    BoxValue(DoubleList v) : m_v(std::move(v)) {}
    BoxValue(BoolList v) : m_v(BoxedValue<BoolList>(std::move(v))) {}
    BoxValue(QStringList v) : m_v(std::move(v)) {}
    BoxValue(List v) : m_v(std::move(v)) {}
    BoxValue(Map v) : m_v(std::move(v)) {}
    BoxValue(BoxObjectRefs v) : m_v(BoxedValue<BoxObjectRefs>(std::move(v))) {}
    BoxValue(BoxDateTime v) : m_v(v) {}
    BoxValue(BoxBigInt v) : m_v(std::move(v)) {}
    BoxValue(RecordPtr v) : m_v(std::move(v)) {}
    template <typename R, typename = std::enable_if_t<std::is_base_of_v<BoxRecord, R>>>
    BoxValue(std::shared_ptr<R> v) : m_v(RecordPtr(std::move(v))) {}

    Kind kind() const { return Kind(m_v.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isInt() const { return kind() == Kind::Int; }
    bool isDouble() const { return kind() == Kind::Double; }
    bool isNumber() const { return isInt() || isDouble(); }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isText() const { return kind() == Kind::Text; }
    bool isList() const { return kind() == Kind::List; }
    bool isMap() const { return kind() == Kind::Map; }
    bool isRecord() const { return kind() == Kind::Record; }

    // Typed access; a value of another kind gives the fallback.
    qint64 toInt(qint64 fallback = 0) const { return isInt() ? std::get<qint64>(m_v) : fallback; }
    double toDouble(double fallback = 0) const
    {
        if (isDouble()) return std::get<double>(m_v);
        if (isInt()) return double(std::get<qint64>(m_v));
        return fallback;
    }
    bool toBool(bool fallback = false) const { return isBool() ? std::get<bool>(m_v) : fallback; }
    QString toText(const QString &fallback = {}) const { return isText() ? std::get<QString>(m_v) : fallback; }

    template <typename T> const T *as() const
    {
        if constexpr (std::is_same_v<T, BoxObjectRefs> || std::is_same_v<T, BoolList>) {
            const auto *boxed = std::get_if<BoxedValue<T>>(&m_v);
            return boxed ? boxed->get() : nullptr;
        } else {
            return std::get_if<T>(&m_v);
        }
    }
    template <typename T> T *as() { return const_cast<T *>(std::as_const(*this).as<T>()); }

    // The value under a text key of a Map value, or nullptr. Of a key given twice, the last
    // pair wins, as when the map is read back from a box.
    const BoxValue *find(QStringView key) const;
    // Texts of a TextList, or of a List whose elements are all texts; empty otherwise.
    QStringList toTextList() const;

    // Structural equality; records compare by identity.
    friend bool operator==(const BoxValue &a, const BoxValue &b) { return a.m_v == b.m_v; }

private:
    std::variant<std::monostate, qint64, double, bool, QString, QByteArray, IntList, DoubleList,
                 BoxedValue<BoolList>, QStringList, List, Map, BoxedValue<BoxObjectRefs>, BoxDateTime, BoxBigInt,
                 RecordPtr>
        m_v;
};

static_assert(sizeof(BoxValue) <= 32, "a catalogue holds a million of these");

inline const BoxValue *BoxValue::find(QStringView key) const
{
    if (const Map *m = as<Map>()) {
        for (auto it = m->rbegin(); it != m->rend(); ++it)
            if (it->first.isText() && *it->first.as<QString>() == key)
                return &it->second;
    }
    return nullptr;
}

inline QStringList BoxValue::toTextList() const
{
    if (const QStringList *l = as<QStringList>())
        return *l;
    QStringList out;
    if (const List *l = as<List>()) {
        for (const BoxValue &v : *l) {
            if (!v.isText())
                return {};
            out << v.toText();
        }
    }
    return out;
}

} // namespace kelm
