#pragma once

#include "core/box/recordadapter.h"

namespace kelm {

// Stores Profile as type 3: seven fields; a profile stored without id gets a new one.
class ProfileAdapter final : public RecordAdapter {
public:
    int typeId() const override;
    bool handles(const BoxValue &value) const override;
    Result<BoxValue> read(BoxValueReader &reader) const override;
    Result<void> write(BoxValueWriter &writer, const BoxValue &value) const override;
};

} // namespace kelm
