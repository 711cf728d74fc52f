#pragma once

#include "core/box/boxvalue.h"
#include "core/box/boxvaluereader.h"
#include "core/box/boxvaluewriter.h"
#include "core/result.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace kelm {

// The stored form shared by every record: a field count, then (index, value) pairs.
// Reading keeps the last value of a repeated index and ignores indexes the type does not
// know; a field that is absent reads as null.
class RecordFields {
public:
    static Result<RecordFields> read(BoxValueReader &reader, const char *typeName, int knownFields)
    {
        return read(reader, typeName, knownFields, [](int, BoxValueReader &, RecordFields &) { return false; });
    }

    // As above; `special(index, reader, fields)` may read a field's value itself (and return
    // true), for a field that has a faster way than a BoxValue. It must then leave that field's
    // entry null, and forget what it read when it declines a later pair of the same index.
    template <typename Special>
    static Result<RecordFields> read(BoxValueReader &reader, const char *typeName, int knownFields, Special &&special)
    {
        RecordFields fields(typeName, knownFields);
        Result<quint8> count = reader.readByte();
        if (!count)
            return count.error();
        for (int i = 0; i < *count; ++i) {
            Result<quint8> index = reader.readByte();
            if (!index)
                return index.error();
            if (*index < knownFields) {
                Result<bool> handled = special(int(*index), reader, fields);
                if (!handled)
                    return handled.error();
                if (*handled) {
                    fields.m_values[*index] = BoxValue();
                    continue;
                }
            }
            Result<BoxValue> value = reader.read();
            if (!value)
                return value.error();
            if (*index < knownFields)
                fields.m_values[*index] = std::move(value).value();
        }
        return fields;
    }

    const BoxValue &at(int index) const { return m_values[index]; }
    BoxValue &at(int index) { return m_values[index]; }

    Result<QString> text(int index, const char *field) const
    {
        if (!at(index).isText())
            return wrongType(index, field, "a text");
        return at(index).toText();
    }
    Result<std::optional<QString>> optionalText(int index, const char *field) const
    {
        if (at(index).isNull())
            return std::optional<QString>();
        if (!at(index).isText())
            return wrongType(index, field, "a text or null");
        return std::optional<QString>(at(index).toText());
    }
    Result<bool> boolean(int index, const char *field) const
    {
        if (!at(index).isBool())
            return wrongType(index, field, "a boolean");
        return at(index).toBool();
    }
    Result<qint64> integer(int index, const char *field) const
    {
        if (!at(index).isInt())
            return wrongType(index, field, "an integer");
        return at(index).toInt();
    }
    Result<BoxDateTime> dateTime(int index, const char *field) const
    {
        const BoxDateTime *dt = at(index).as<BoxDateTime>();
        if (!dt)
            return wrongType(index, field, "a date-time");
        return *dt;
    }

    Error wrongType(int index, const char *field, const char *expected) const
    {
        return makeError(QStringLiteral("Cannot read %1: field %2 (%3) is %4, expected %5.")
                             .arg(QLatin1String(m_typeName))
                             .arg(index)
                             .arg(QLatin1String(field),
                                  at(index).isNull() ? QStringLiteral("missing") : QStringLiteral("of another type"),
                                  QLatin1String(expected)));
    }

private:
    static constexpr int MaxFields = 16;
    RecordFields(const char *typeName, int knownFields) : m_typeName(typeName)
    {
        Q_ASSERT(knownFields <= MaxFields);
    }

    const char *m_typeName;
    std::array<BoxValue, MaxFields> m_values; // no allocation per record

};

inline BoxValue optionalTextValue(const std::optional<QString> &text)
{
    return text ? BoxValue(*text) : BoxValue();
}

// Field writers for adapters that write their fields one by one.
inline void writeTextField(BoxValueWriter &writer, quint8 index, const QString &text)
{
    writer.writeByte(index);
    writer.writeByte(4);
    writer.writeText(text);
}

inline void writeOptionalTextField(BoxValueWriter &writer, quint8 index, const std::optional<QString> &text)
{
    if (text) {
        writeTextField(writer, index, *text);
    } else {
        writer.writeByte(index);
        writer.writeByte(0);
    }
}

// Writes every field, in index order.
inline Result<void> writeRecordFields(BoxValueWriter &writer, std::initializer_list<BoxValue> fields)
{
    writer.writeByte(quint8(fields.size()));
    quint8 index = 0;
    for (const BoxValue &value : fields) {
        writer.writeByte(index++);
        if (Result<void> written = writer.write(value); !written)
            return written;
    }
    return {};
}

template <typename T>
T *recordOf(const BoxValue &value)
{
    const BoxValue::RecordPtr *p = value.as<BoxValue::RecordPtr>();
    return p ? dynamic_cast<T *>(p->get()) : nullptr;
}

} // namespace kelm
