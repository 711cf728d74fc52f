#pragma once

#include "core/box/recordadapter.h"

namespace kelm {

// Stores ContentItem as type 0: nine fields, extra as a map with text keys.
class ContentItemAdapter final : public RecordAdapter {
public:
    int typeId() const override;
    bool handles(const BoxValue &value) const override;
    Result<BoxValue> read(BoxValueReader &reader) const override;
    Result<void> write(BoxValueWriter &writer, const BoxValue &value) const override;
};

} // namespace kelm
