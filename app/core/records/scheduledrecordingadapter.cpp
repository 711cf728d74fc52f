/*
 * Converts between a ScheduledRecording and its stored list of seven indexed fields. Writing emits
 * the fields by position; reading collects them through RecordFields, checks each type and only
 * then fills a record. The Field enum ties the two directions together, so its order has to match
 * the list in write().
 */
#include "core/records/scheduledrecordingadapter.h"

#include "core/records/recordfields.h"
#include "core/records/scheduledrecording.h"

namespace kelm {

namespace {
// These values are the stored field indexes. Swapping two fields of the same type, such as
// ChannelName and ChannelUrl, would raise no error but exchange them in records already stored.
// FieldCount comes out as 7, so a stored index of 7 or more is read past and ignored.
enum Field { Id, ChannelName, ChannelUrl, Start, End, IsCompleted, IsActive, FieldCount };
}

int ScheduledRecordingAdapter::typeId() const
{
    return ScheduledRecording::TypeId;
}

bool ScheduledRecordingAdapter::handles(const BoxValue &value) const
{
    // A value that holds no record, or a record of another class, gives null here and is declined.
    return recordOf<ScheduledRecording>(value) != nullptr;
}

Result<BoxValue> ScheduledRecordingAdapter::read(BoxValueReader &reader) const
{
    Result<RecordFields> fields = RecordFields::read(reader, "ScheduledRecording", FieldCount);
    if (!fields)
        return fields.error();
    auto rec = std::make_shared<ScheduledRecording>();
    // Every field is mandatory: an absent one reads as null, fails its type check and makes the
    // whole record unreadable. A field added later would need an optional read to keep older
    // records loading.
    Result<QString> id = fields->text(Id, "id");
    if (!id)
        return id.error();
    Result<QString> channelName = fields->text(ChannelName, "channelName");
    if (!channelName)
        return channelName.error();
    Result<QString> channelUrl = fields->text(ChannelUrl, "channelUrl");
    if (!channelUrl)
        return channelUrl.error();
    Result<BoxDateTime> start = fields->dateTime(Start, "start");
    if (!start)
        return start.error();
    Result<BoxDateTime> end = fields->dateTime(End, "end");
    if (!end)
        return end.error();
    Result<bool> isCompleted = fields->boolean(IsCompleted, "isCompleted");
    if (!isCompleted)
        return isCompleted.error();
    Result<bool> isActive = fields->boolean(IsActive, "isActive");
    if (!isActive)
        return isActive.error();

    // Reached only when all seven checks passed, so no partly filled record is returned.
    rec->id = std::move(*id);
    rec->channelName = std::move(*channelName);
    rec->channelUrl = std::move(*channelUrl);
    rec->start = *start;
    rec->end = *end;
    rec->isCompleted = *isCompleted;
    rec->isActive = *isActive;
    return BoxValue(std::move(rec));
}

Result<void> ScheduledRecordingAdapter::write(BoxValueWriter &writer, const BoxValue &value) const
{
    const ScheduledRecording *rec = recordOf<ScheduledRecording>(value);
    if (!rec)
        return makeError(QStringLiteral("ScheduledRecordingAdapter cannot write this value."));
    // Indexes are assigned by position, 0 for id up to 6 for isActive.
    return writeRecordFields(writer, {
                                         BoxValue(rec->id),
                                         BoxValue(rec->channelName),
                                         BoxValue(rec->channelUrl),
                                         BoxValue(rec->start),
                                         BoxValue(rec->end),
                                         BoxValue(rec->isCompleted),
                                         BoxValue(rec->isActive),
                                     });
}

} // namespace kelm
