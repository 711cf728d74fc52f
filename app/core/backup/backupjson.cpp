#include "core/backup/backupjson.h"

#include <cmath>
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

Result<BackupJson> number(double v)
{
    if (!std::isfinite(v))
        return makeError(QStringLiteral("nombre non représentable en JSON"));
    return BackupJson(v);
}

} // namespace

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
            if (!key.isText())
                return makeError(QStringLiteral("table dont une clé n'est pas un texte"));
            Result<BackupJson> member = toBackupJson(v);
            if (!member)
                return member.error();
            out[utf8(key.toText())] = std::move(*member);
        }
        return out;
    }
    case Kind::Bytes:
    case Kind::ObjectRefs:
    case Kind::DateTime:
    case Kind::BigInt:
    case Kind::Record:
        break;
    }
    return makeError(QStringLiteral("valeur d'un type non exportable"));
}

Result<BoxValue> fromBackupJson(const BackupJson &json, int maxDepth)
{
    switch (json.type()) {
    case BackupJson::value_t::null: return BoxValue();
    case BackupJson::value_t::boolean: return BoxValue(json.get<bool>());
    case BackupJson::value_t::number_integer: return BoxValue(qint64(json.get<std::int64_t>()));
    case BackupJson::value_t::number_unsigned: {
        const std::uint64_t v = json.get<std::uint64_t>();
        if (v > std::uint64_t(std::numeric_limits<qint64>::max()))
            return makeError(QStringLiteral("nombre entier trop grand"));
        return BoxValue(qint64(v));
    }
    case BackupJson::value_t::number_float: return BoxValue(json.get<double>());
    case BackupJson::value_t::string: return BoxValue(text(json));
    case BackupJson::value_t::array: {
        if (maxDepth <= 0)
            return makeError(QStringLiteral("imbrication trop profonde"));
        bool allTexts = !json.empty();
        for (const BackupJson &element : json)
            allTexts = allTexts && element.is_string();
        if (allTexts) {
            QStringList texts;
            texts.reserve(qsizetype(json.size()));
            for (const BackupJson &element : json)
                texts << text(element);
            return BoxValue(std::move(texts));
        }
        BoxValue::List list;
        list.reserve(json.size());
        for (const BackupJson &element : json) {
            Result<BoxValue> v = fromBackupJson(element, maxDepth - 1);
            if (!v)
                return v.error();
            list.push_back(std::move(*v));
        }
        return BoxValue(std::move(list));
    }
    case BackupJson::value_t::object: {
        if (maxDepth <= 0)
            return makeError(QStringLiteral("imbrication trop profonde"));
        BoxValue::Map map;
        map.reserve(json.size());
        for (const auto &[key, member] : json.items()) {
            Result<BoxValue> v = fromBackupJson(member, maxDepth - 1);
            if (!v)
                return v.error();
            map.emplace_back(BoxValue(QString::fromStdString(key)), std::move(*v));
        }
        return BoxValue(std::move(map));
    }
    case BackupJson::value_t::binary:
    case BackupJson::value_t::discarded:
        break;
    }
    return makeError(QStringLiteral("valeur JSON illisible"));
}

} // namespace kelm
