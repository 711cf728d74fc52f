/*
 * Converts stored values to JSON and JSON text back to stored values. Writing recurses through
 * lists and maps, and the first value that cannot be written fails the whole conversion. Reading
 * lets the parser call a builder for each token; the builder keeps a stack of open containers, and
 * each finished value goes into the container on top, or becomes the root when none is open. A
 * refusal is recorded in the builder and returned as false, which stops the parser, and the reason
 * comes out with the result.
 */
#include "core/backup/backupjson.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>
#include <limits>

namespace kelm {

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

QString text(const BackupJson &json)
{
    const auto &s = json.get_ref<const std::string &>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The JSON library would write NaN and infinity as null, which would come back as a value of
// another kind, so they are refused here.
Result<BackupJson> number(double v)
{
    if (!std::isfinite(v))
        return makeError(QStringLiteral("nombre non représentable en JSON"));
    return BackupJson(v);
}

} // namespace

// Calls itself for each element of a list and each value of a map, and passes the first error up
// unchanged, so a caller gets either the whole value or none of it.
Result<BackupJson> toBackupJson(const BoxValue &value)
{
    using Kind = BoxValue::Kind;
    switch (value.kind()) {
    case Kind::Null: return BackupJson(nullptr);
    case Kind::Int: return BackupJson(value.toInt());
    case Kind::Double: return number(value.toDouble());
    case Kind::Bool: return BackupJson(value.toBool());
    case Kind::Text: return BackupJson(utf8(value.toText()));
    case Kind::IntList: {
        BackupJson out = BackupJson::array();
        for (qint64 v : *value.as<BoxValue::IntList>())
            out.push_back(v);
        return out;
    }
    case Kind::DoubleList: {
        BackupJson out = BackupJson::array();
        for (double v : *value.as<BoxValue::DoubleList>()) {
            Result<BackupJson> n = number(v);
            if (!n)
                return n.error();
            out.push_back(std::move(*n));
        }
        return out;
    }
    case Kind::BoolList: {
        BackupJson out = BackupJson::array();
        for (bool v : *value.as<BoxValue::BoolList>())
            out.push_back(v);
        return out;
    }
    case Kind::TextList: {
        BackupJson out = BackupJson::array();
        for (const QString &v : *value.as<QStringList>())
            out.push_back(utf8(v));
        return out;
    }
    case Kind::List: {
        BackupJson out = BackupJson::array();
        for (const BoxValue &v : *value.as<BoxValue::List>()) {
            Result<BackupJson> element = toBackupJson(v);
            if (!element)
                return element.error();
            out.push_back(std::move(*element));
        }
        return out;
    }
    case Kind::Map: {
        BackupJson out = BackupJson::object();
        for (const auto &[key, v] : *value.as<BoxValue::Map>()) {
            // JSON member names are texts; turning an integer key into text would lose its kind on
            // the way back.
            if (!key.isText())
                return makeError(QStringLiteral("table dont une clé n'est pas un texte"));
            Result<BackupJson> member = toBackupJson(v);
            if (!member)
                return member.error();
            out[utf8(key.toText())] = std::move(*member);
        }
        return out;
    }
    // Named one by one rather than under a default, so that a compiler that checks switches can
    // point out a kind added later.
    case Kind::Bytes:
    case Kind::ObjectRefs:
    case Kind::DateTime:
    case Kind::BigInt:
    case Kind::Record:
        break;
    }
    return makeError(QStringLiteral("valeur d'un type non exportable"));
}

namespace {

// Builds the value as the parser walks the text: each open array or object is one level of
// the stack, closed into its parent when it ends.
class ValueBuilder {
public:
    explicit ValueBuilder(int maxDepth) : m_maxDepth(maxDepth) {}

    bool null() { return add(BoxValue()); }
    bool boolean(bool v) { return add(BoxValue(v)); }
    bool number_integer(BackupJson::number_integer_t v) { return add(BoxValue(qint64(v))); }
    bool number_unsigned(BackupJson::number_unsigned_t v)
    {
        // The parser reports whole numbers without a minus sign here. 9223372036854775807 still
        // fits the signed 64-bit value; 9223372036854775808 would turn negative in the cast.
        if (v > BackupJson::number_unsigned_t(std::numeric_limits<qint64>::max()))
            return fail(QStringLiteral("nombre entier trop grand"));
        return add(BoxValue(qint64(v)));
    }
    // The way the number is written decides the kind: 200.0 comes here and stays floating-point,
    // while 200 is reported as an integer.
    bool number_float(BackupJson::number_float_t v, const BackupJson::string_t &)
    {
        if (!std::isfinite(v))
            return fail(QStringLiteral("nombre hors limites"));
        return add(BoxValue(double(v)));
    }
    bool string(BackupJson::string_t &v) { return add(BoxValue(QString::fromUtf8(v.data(), qsizetype(v.size())))); }
    bool binary(BackupJson::binary_t &) { return fail(QStringLiteral("valeur JSON illisible")); }
    bool start_object(std::size_t) { return open(true); }
    bool key(BackupJson::string_t &k)
    {
        // A member named twice is refused: readers that take the first and readers that take
        // the last would see different backups (a checked value, then another one written).
        Level &level = m_levels.back();
        level.key = QString::fromUtf8(k.data(), qsizetype(k.size()));
        if (level.keys.contains(level.key))
            return fail(QStringLiteral("la clé \"%1\" est en double").arg(level.key.left(80)));
        level.keys.insert(level.key);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t at, const std::string &, const nlohmann::detail::exception &)
    {
        if (!m_error)
            m_error = QStringLiteral("texte JSON invalide vers l'octet %1").arg(at);
        return false;
    }

    // Callable on an rvalue builder, because it moves the root out. A recorded error comes first,
    // as it says more than the text being incomplete.
    Result<BoxValue> result() &&
    {
        if (m_error)
            return makeError(*m_error);
        if (!m_root || !m_levels.empty())
            return makeError(QStringLiteral("texte JSON incomplet"));
        return std::move(*m_root);
    }

private:
    // One open container. An array fills the list and an object fills the map; the key holds a
    // member's name from key() until add() moves it into the map with its value. That move is why
    // the names already seen are kept apart in a set.
    struct Level {
        bool object;
        BoxValue::List list;
        BoxValue::Map map;
        QString key;
        QSet<QString> keys;
    };

    bool fail(const QString &why)
    {
        if (!m_error)
            m_error = why;
        return false;
    }
    bool open(bool object)
    {
        // Checked before the push: with a limit of 32, the 32nd nested container opens and the
        // 33rd is refused.
        if (int(m_levels.size()) >= m_maxDepth)
            return fail(QStringLiteral("imbrication trop profonde"));
        m_levels.push_back(Level{object, {}, {}, {}, {}});
        return true;
    }
    bool close()
    {
        // The level leaves the stack before its value is added, so that add() puts the value into
        // the parent, or makes it the root. For example [\"a\",\"b\"] ends as a list of texts,
        // while [\"a\",1] and [] end as general lists.
        Level level = std::move(m_levels.back());
        m_levels.pop_back();
        if (level.object)
            return add(BoxValue(std::move(level.map)));
        // A non-empty array of texts only is a list of texts, as the settings' lists are stored.
        const bool texts = !level.list.empty()
                           && std::all_of(level.list.begin(), level.list.end(), [](const BoxValue &v) { return v.isText(); });
        if (!texts)
            return add(BoxValue(std::move(level.list)));
        QStringList list;
        list.reserve(qsizetype(level.list.size()));
        for (BoxValue &v : level.list)
            list << std::move(*v.as<QString>());
        return add(BoxValue(std::move(list)));
    }
    bool add(BoxValue value)
    {
        if (m_levels.empty()) {
            m_root = std::move(value);
            return true;
        }
        Level &level = m_levels.back();
        if (level.object)
            level.map.emplace_back(BoxValue(std::move(level.key)), std::move(value));
        else
            level.list.push_back(std::move(value));
        return true;
    }

    int m_maxDepth;
    std::vector<Level> m_levels;
    std::optional<BoxValue> m_root;
    std::optional<QString> m_error;
};

} // namespace

Result<BoxValue> readBackupJson(const QByteArray &text, int maxDepth)
{
    ValueBuilder builder(maxDepth);
    // The parser's own verdict is dropped because the builder holds the reason. An exception, such
    // as a failed allocation in a callback, becomes an error instead of leaving this function.
    try {
        (void)BackupJson::sax_parse(text.constBegin(), text.constEnd(), &builder);
    } catch (const std::exception &e) {
        return makeError(QStringLiteral("texte JSON illisible (%1)").arg(QString::fromUtf8(e.what())));
    }
    return std::move(builder).result();
}

} // namespace kelm
