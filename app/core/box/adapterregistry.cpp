/*
 * Finds the adapter for a record, by type id or by value. Each adapter is owned by its slot in an
 * array, while a second list keeps the order in which add took them, for values whose own id gives
 * no match.
 */
#include "core/box/adapterregistry.h"

#include "core/box/boxrecord.h"

namespace kelm {

Result<void> AdapterRegistry::add(std::shared_ptr<RecordAdapter> adapter)
{
    if (!adapter)
        return makeError(QStringLiteral("Cannot register a null TypeAdapter."));
    const int id = adapter->typeId();
    if (id < 0 || id > MaxTypeId)
        return makeError(QStringLiteral("TypeId %1 not allowed.").arg(id));
    if (m_byId[id])
        return makeError(QStringLiteral("There is already a TypeAdapter for typeId %1.").arg(id));
    // Taken before the move below, which leaves the pointer empty.
    m_inOrder.push_back(adapter.get());
    m_byId[id] = std::move(adapter);
    return {};
}

const RecordAdapter *AdapterRegistry::forTypeId(int typeId) const
{
    if (typeId < 0 || typeId > MaxTypeId)
        return nullptr;
    return m_byId[typeId].get();
}

const RecordAdapter *AdapterRegistry::forValue(const BoxValue &value) const
{
    if (const auto *record = value.as<BoxValue::RecordPtr>(); record && *record) {
        const RecordAdapter *own = forTypeId((*record)->typeId());
        // The id alone isn't enough: the adapter must also accept the value.
        if (own && own->handles(value))
            return own;
    }
    for (const RecordAdapter *a : m_inOrder)
        if (a->handles(value))
            return a;
    return nullptr;
}

} // namespace kelm
