#pragma once

#include "catalogue/local/localgroups.h"
#include "core/records/contentitem.h"

#include <QStringList>

namespace kelm {

// The local pseudo-groups present in `items`, films first.
QStringList localCategories(const ContentList &items);

} // namespace kelm
