#pragma once

#include "core/box/box.h"
#include "core/box/boxrecord.h"

#include <memory>

namespace kelm {

// Puts a record again under its own key, in its own box: how a stored record is saved
// after a change. A record that is in no box gives an error.
BoxWrite saveRecord(const std::shared_ptr<BoxRecord> &record);

// Deletes a record from its box. A record that is in no box gives an error.
BoxWrite deleteRecord(BoxRecord &record);

} // namespace kelm
