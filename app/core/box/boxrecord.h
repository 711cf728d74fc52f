#pragma once

#include "core/box/boxvalue.h"

#include <optional>

namespace kelm {

class Box;

// Base of the records that registered adapters store (type bytes 32..255).
// Once put into a box or read from one, a record knows that box and its key;
// a frame that replaces or deletes it makes it leave the box again.
class BoxRecord {
public:
    BoxRecord() = default;
    // A copy is a new record: it belongs to no box until it is put into one.
    BoxRecord(const BoxRecord &) {}
    BoxRecord &operator=(const BoxRecord &) { return *this; }
    virtual ~BoxRecord() = default;
    virtual int typeId() const = 0;

    Box *box() const { return m_box; }
    std::optional<BoxKey> key() const { return m_key; }
    bool isInBox() const { return m_box != nullptr; }

private:
    friend class Box;
    friend class BoxAttachment;
    Box *m_box = nullptr;
    std::optional<BoxKey> m_key;
};

} // namespace kelm
