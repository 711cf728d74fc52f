#pragma once

#include "core/box/recordadapter.h"

namespace kelm {

// Stores EpgProgramme (wrapped in StoredEpgProgramme) as type 1: five fields, times as
// UTC date-times.
class EpgProgrammeAdapter final : public RecordAdapter {
public:
    int typeId() const override;
    bool handles(const BoxValue &value) const override;
    Result<BoxValue> read(BoxValueReader &reader) const override;
    Result<void> write(BoxValueWriter &writer, const BoxValue &value) const override;
};

} // namespace kelm
