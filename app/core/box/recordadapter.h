#pragma once

#include "core/box/boxvalue.h"
#include "core/result.h"

#include <QByteArray>
#include <QString>

namespace kelm {

class BoxValueReader;
class BoxValueWriter;

// Turns one record type into its stored form and back (type byte = typeId + 32).
class RecordAdapter {
public:
    virtual ~RecordAdapter() = default;
    virtual int typeId() const = 0;
    // Whether the value is a record this adapter writes.
    virtual bool handles(const BoxValue &value) const = 0;
    virtual Result<BoxValue> read(BoxValueReader &reader) const = 0;
    virtual Result<void> write(BoxValueWriter &writer, const BoxValue &value) const = 0;
};

} // namespace kelm
