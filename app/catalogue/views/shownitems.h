#pragma once

#include "core/records/contentitem.h"

namespace kelm {

class StateContainer;

// Every item a screen may list now: the unlocked catalogue without the hidden groups and ids,
// in content-list order. Empty while the content list loads, failed or holds nothing.
ContentList shownCatalogueItems(StateContainer &container);

} // namespace kelm
