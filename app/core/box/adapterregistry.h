#pragma once

#include "core/box/recordadapter.h"
#include "core/result.h"

#include <array>
#include <memory>
#include <vector>

namespace kelm {

// The record adapters of one store, by type id (0..223, stored as type byte id + 32).
// The built-in date-time and big-integer types (16, 17, 18) are handled by the value
// reader and writer themselves and need no entry here.
class AdapterRegistry {
public:
    static constexpr int MaxTypeId = 223;
    static constexpr int FirstRecordTypeByte = 32;

    Result<void> add(std::shared_ptr<RecordAdapter> adapter);
    const RecordAdapter *forTypeId(int typeId) const;
    // The adapter that writes this record value: the one registered for the record's own
    // type id, else the first registered one that accepts it.
    const RecordAdapter *forValue(const BoxValue &value) const;

private:
    std::array<std::shared_ptr<RecordAdapter>, MaxTypeId + 1> m_byId;
    std::vector<const RecordAdapter *> m_inOrder;
};

} // namespace kelm
