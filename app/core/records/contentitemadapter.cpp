/*
 * Converts a ContentItem to and from a field count followed by fields that each carry their index.
 * Reading goes through RecordFields, with a callback that picks out the extra field and decodes it
 * directly; the other fields are then fetched and type-checked one at a time. Writing emits the
 * layout by hand, so the indexes, type bytes and count used there must agree with what the reading
 * side expects. In both directions the first failure ends the work and its error is returned.
 */
#include "core/records/contentitemadapter.h"

#include "core/records/contentitem.h"
#include "core/box/boxtypes.h"
#include "core/records/recordfields.h"

#include <optional>

namespace kelm {

namespace {

// These values are the stored field indexes, from Id = 0 to SchemaVersion = 8, which makes
// FieldCount 9. Reordering them would make existing records read into the wrong members.
enum Field { Id, Name, Group, Url, Logo, EpgId, Flag, Extra, SchemaVersion, FieldCount };

// Field 7 as the writer stores it, a map with text keys, read straight into an ExtraMap:
// no intermediate map of BoxValues, and the keys (the same dozen in every item) share their
// characters. A repeated key keeps its first place and its last value, as a map read back does.
Result<ExtraMap> readExtra(BoxValueReader &reader)
{
    (void)reader.readByte(); // the map type byte, checked by the caller
    Result<quint32> count = reader.readUint32();
    if (!count)
        return count.error();
    // An entry takes at least two bytes, one for the key's type and one or more for the value, so
    // a larger count cannot be genuine. With 1500 bytes left, a count of 1000 needs 2000 and is
    // refused. The check comes before reserve so that a damaged count cannot request a huge
    // allocation.
    if (qsizetype(*count) * 2 > reader.remaining())
        return makeError(QStringLiteral("Not enough bytes available."));
    ExtraMap extra;
    extra.reserve(int(*count));
    for (quint32 i = 0; i < *count; ++i) {
        Result<quint8> keyType = reader.readByte();
        if (!keyType)
            return keyType.error();
        if (*keyType != box::TypeText)
            return makeError(QStringLiteral("Cannot read ContentItem: a key of extra is not a text."));
        Result<QString> key = reader.readSharedText();
        if (!key)
            return key.error();
        Result<BoxValue> value = reader.readValueUnder(*key);
        if (!value)
            return value.error();
        // This has to be insert, since append asserts that the key is new. Reading a=1, b=2, a=3
        // gives a=3, b=2.
        extra.insert(*key, std::move(value).value());
    }
    return extra;
}

// Serves when the callback in read produced no map: it converts the value RecordFields holds, or
// reports the wrong type. The values are moved out, so the field must not be used again
// afterwards.
Result<ExtraMap> extraFrom(RecordFields &fields)
{
    BoxValue::Map *map = fields.at(Extra).as<BoxValue::Map>();
    if (!map)
        return fields.wrongType(Extra, "extra", "a map");
    ExtraMap extra;
    extra.reserve(int(map->size()));
    for (auto &[key, value] : *map) {
        QString *text = key.as<QString>();
        if (!text)
            return makeError(QStringLiteral("Cannot read ContentItem: a key of extra is not a text."));
        // insert keeps the last of repeated keys, as a map read back does
        extra.insert(*text, std::move(value));
    }
    return extra;
}

Result<void> writeExtra(BoxValueWriter &writer, const ExtraMap &extra)
{
    // The field index comes first, then the layout readExtra consumes: map type byte, 32-bit
    // count, and for each entry a key type byte, the key text and the value.
    writer.writeByte(Extra);
    writer.writeByte(11); // map
    writer.writeUint32(quint32(extra.size()));
    for (const auto &[key, value] : extra) {
        // The reader compares this byte with box::TypeText and the map byte above with
        // box::TypeMap, so the literals must stay equal to those constants.
        writer.writeByte(4);
        writer.writeText(key);
        if (Result<void> written = writer.write(value); !written)
            return written;
    }
    return {};
}

} // namespace

int ContentItemAdapter::typeId() const
{
    return ContentItem::TypeId;
}

bool ContentItemAdapter::handles(const BoxValue &value) const
{
    return recordOf<ContentItem>(value) != nullptr;
}

Result<BoxValue> ContentItemAdapter::read(BoxValueReader &reader) const
{
    std::optional<ExtraMap> readDirectly;
    // The callback answers true when it has consumed the field's bytes itself, and false to leave
    // them to RecordFields.
    Result<RecordFields> fields = RecordFields::read(
        reader, "ContentItem", FieldCount, [&](int index, BoxValueReader &r, RecordFields &) -> Result<bool> {
            if (index != Extra)
                return false;
            readDirectly.reset(); // a later pair of index 7 replaces an earlier one
            // The type byte is only peeked at, so on false it is still there for the general
            // reading; readExtra is what consumes it.
            if (r.peekByte() != box::TypeMap)
                return false;
            Result<ExtraMap> extra = readExtra(r);
            if (!extra)
                return extra.error();
            readDirectly = std::move(extra).value();
            return true;
        });
    if (!fields)
        return fields.error();
    Result<QString> id = fields->text(Id, "id");
    if (!id)
        return id.error();
    Result<QString> name = fields->text(Name, "name");
    if (!name)
        return name.error();
    Result<std::optional<QString>> group = fields->optionalText(Group, "group");
    if (!group)
        return group.error();
    Result<QString> url = fields->text(Url, "url");
    if (!url)
        return url.error();
    Result<std::optional<QString>> logo = fields->optionalText(Logo, "logo");
    if (!logo)
        return logo.error();
    Result<std::optional<QString>> epgId = fields->optionalText(EpgId, "epgId");
    if (!epgId)
        return epgId.error();
    Result<bool> flag = fields->boolean(Flag, "flag");
    if (!flag)
        return flag.error();
    // A directly read map takes precedence; otherwise extraFrom decides, and it turns a value that
    // is not a map into an error.
    Result<ExtraMap> extra = readDirectly ? Result<ExtraMap>(std::move(*readDirectly)) : extraFrom(*fields);
    if (!extra)
        return extra.error();
    Result<qint64> schema = fields->integer(SchemaVersion, "schemaVersion");
    if (!schema)
        return schema.error();

    auto item = std::make_shared<ContentItem>(std::move(*id), std::move(*name), std::move(*group), std::move(*url),
                                              std::move(*logo), std::move(*epgId), std::move(*extra));
    item->flag = *flag;
    // The version found in the record replaces the constructor's default of CurrentSchemaVersion,
    // so reading alone does not mark an older item as current.
    item->schemaVersion = *schema;
    return BoxValue(std::move(item));
}

Result<void> ContentItemAdapter::write(BoxValueWriter &writer, const BoxValue &value) const
{
    const ContentItem *item = recordOf<ContentItem>(value);
    // The type is checked before the first byte goes out, so a foreign value adds nothing to the
    // buffer.
    if (!item)
        return makeError(QStringLiteral("ContentItemAdapter cannot write this value."));
    // Field by field straight into the buffer: this runs for every item of a catalogue.
    writer.writeByte(FieldCount);
    // The count written above promises nine fields, so a field added or dropped below must change
    // FieldCount too.
    writeTextField(writer, Id, item->id);
    writeTextField(writer, Name, item->name);
    writeOptionalTextField(writer, Group, item->group);
    writeTextField(writer, Url, item->url);
    writeOptionalTextField(writer, Logo, item->logo);
    writeOptionalTextField(writer, EpgId, item->epgId);
    // The flag and the schema version are spelled out as index, type byte and value, the same form
    // writeExtra uses for the map.
    writer.writeByte(Flag);
    writer.writeByte(3);
    writer.writeBool(item->flag);
    if (Result<void> written = writeExtra(writer, item->extra); !written)
        return written;
    writer.writeByte(SchemaVersion);
    writer.writeByte(1);
    writer.writeInt(item->schemaVersion);
    return {};
}

} // namespace kelm
