/*
 * Connects the ScheduledRecording type to the box's adapter interface. It holds no state; the
 * stored field order is defined in the implementation file.
 */
#pragma once

#include "core/box/recordadapter.h"

namespace kelm {

// Stores ScheduledRecording as type 2: seven fields.
class ScheduledRecordingAdapter final : public RecordAdapter {
public:
    int typeId() const override;
    bool handles(const BoxValue &value) const override;
    Result<BoxValue> read(BoxValueReader &reader) const override;
    Result<void> write(BoxValueWriter &writer, const BoxValue &value) const override;
};

} // namespace kelm
