/*
 * Converts between the StoredEpgProgramme wrapper and its five stored fields. Reading gathers the
 * fields, checks the type of each in turn, builds the plain programme and wraps it; writing
 * unwraps it and hands over the values in field order. The start's UTC offset is not among the
 * fields, so it does not survive storing and reading back.
 */
#include "core/records/epgprogrammeadapter.h"

#include "core/records/recordfields.h"
#include "core/records/storedepgprogramme.h"

namespace kelm {

namespace {
// The order here must match the order of the values listed in write.
enum Field { ChannelId, Start, End, Title, Description, FieldCount };
}

int EpgProgrammeAdapter::typeId() const
{
    return EpgProgramme::TypeId;
}

bool EpgProgrammeAdapter::handles(const BoxValue &value) const
{
    return recordOf<StoredEpgProgramme>(value) != nullptr;
}

Result<BoxValue> EpgProgrammeAdapter::read(BoxValueReader &reader) const
{
    Result<RecordFields> fields = RecordFields::read(reader, "EpgProgramme", FieldCount);
    if (!fields)
        return fields.error();
    Result<QString> channelId = fields->text(ChannelId, "channelId");
    if (!channelId)
        return channelId.error();
    // Only the instant of each date-time is used further down.
    Result<BoxDateTime> start = fields->dateTime(Start, "start");
    if (!start)
        return start.error();
    Result<BoxDateTime> end = fields->dateTime(End, "end");
    if (!end)
        return end.error();
    Result<QString> title = fields->text(Title, "title");
    if (!title)
        return title.error();
    Result<std::optional<QString>> description = fields->optionalText(Description, "description");
    if (!description)
        return description.error();

    // The braces fill the members of EpgProgramme in declaration order; startOffsetMinutes, the
    // last one, is left empty.
    auto stored = std::make_shared<StoredEpgProgramme>(EpgProgramme{
        std::move(*channelId), start->msSinceEpoch, end->msSinceEpoch, std::move(*title), std::move(*description)});
    return BoxValue(std::move(stored));
}

Result<void> EpgProgrammeAdapter::write(BoxValueWriter &writer, const BoxValue &value) const
{
    const StoredEpgProgramme *stored = recordOf<StoredEpgProgramme>(value);
    if (!stored)
        return makeError(QStringLiteral("EpgProgrammeAdapter cannot write this value."));
    const EpgProgramme &p = stored->programme;
    // No indexes are passed, so each value's place in this list decides its field. An absent
    // description still takes its place.
    return writeRecordFields(writer, {
                                         BoxValue(p.channelId),
                                         BoxValue(BoxDateTime{p.start, true}),
                                         BoxValue(BoxDateTime{p.end, true}),
                                         BoxValue(p.title),
                                         optionalTextValue(p.description),
                                     });
}

} // namespace kelm
