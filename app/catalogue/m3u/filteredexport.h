#pragma once

#include "core/records/contentitem.h"

namespace kelm {

class StateContainer;

// What the filtered M3U export writes: the content list's items that neither a hidden group of
// the active account nor a hidden id leaves out, nor the parental lock while it is on, in list
// order, whatever their kind; empty while the content list loads or failed.
ContentList filteredExportItems(StateContainer &container);

} // namespace kelm
