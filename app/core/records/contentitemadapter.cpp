#include "core/records/contentitemadapter.h"

#include "core/records/contentitem.h"
#include "core/records/recordfields.h"

namespace kelm {

namespace {

enum Field { Id, Name, Group, Url, Logo, EpgId, Flag, Extra, SchemaVersion, FieldCount };

Result<ExtraMap> extraFrom(const RecordFields &fields)
{
    const BoxValue::Map *map = fields.at(Extra).as<BoxValue::Map>();
    if (!map)
        return fields.wrongType(Extra, "extra", "a map");
    ExtraMap extra;
    extra.reserve(int(map->size()));
    for (const auto &[key, value] : *map) {
        if (!key.isText())
            return makeError(QStringLiteral("Cannot read ContentItem: a key of extra is not a text."));
        extra.insert(key.toText(), value);
    }
    return extra;
}

BoxValue extraToValue(const ExtraMap &extra)
{
    BoxValue::Map map;
    map.reserve(extra.size());
    for (const auto &[key, value] : extra)
        map.emplace_back(BoxValue(key), value);
    return BoxValue(std::move(map));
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
    Result<RecordFields> fields = RecordFields::read(reader, "ContentItem", FieldCount);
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
    Result<ExtraMap> extra = extraFrom(*fields);
    if (!extra)
        return extra.error();
    Result<qint64> schema = fields->integer(SchemaVersion, "schemaVersion");
    if (!schema)
        return schema.error();

    auto item = std::make_shared<ContentItem>(std::move(*id), std::move(*name), std::move(*group), std::move(*url),
                                              std::move(*logo), std::move(*epgId), std::move(*extra));
    item->flag = *flag;
    item->schemaVersion = int(*schema);
    return BoxValue(std::move(item));
}

Result<void> ContentItemAdapter::write(BoxValueWriter &writer, const BoxValue &value) const
{
    const ContentItem *item = recordOf<ContentItem>(value);
    if (!item)
        return makeError(QStringLiteral("ContentItemAdapter cannot write this value."));
    return writeRecordFields(writer, {
                                         BoxValue(item->id),
                                         BoxValue(item->name),
                                         optionalTextValue(item->group),
                                         BoxValue(item->url),
                                         optionalTextValue(item->logo),
                                         optionalTextValue(item->epgId),
                                         BoxValue(item->flag),
                                         extraToValue(item->extra),
                                         BoxValue(qint64(item->schemaVersion)),
                                     });
}

} // namespace kelm
