#pragma once

#include "core/result.h"

namespace kelm {

class BoxStore;

// Registers the adapters of the four stored record types, in type-id order:
// ContentItem (0), EpgProgramme (1), ScheduledRecording (2), Profile (3).
Result<void> registerRecordAdapters(BoxStore &store);

} // namespace kelm
