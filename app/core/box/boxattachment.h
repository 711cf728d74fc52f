#pragma once

#include "core/box/boxrecord.h"

namespace kelm {

// Ties a stored record to the box and key it lives under, and unties it again.
class BoxAttachment {
public:
    static BoxRecord *record(const BoxValue &value)
    {
        const BoxValue::RecordPtr *p = value.as<BoxValue::RecordPtr>();
        return p ? p->get() : nullptr;
    }
    static void attach(const BoxValue &value, Box *box, const BoxKey &key)
    {
        if (BoxRecord *r = record(value)) {
            r->m_box = box;
            r->m_key = key;
        }
    }
    // Unties the record only if it is still tied to that box and key.
    static void detach(const BoxValue &value, const Box *box, const BoxKey &key)
    {
        if (BoxRecord *r = record(value); r && r->m_box == box && r->m_key == key) {
            r->m_box = nullptr;
            r->m_key.reset();
        }
    }
};

} // namespace kelm
