#pragma once

#include "core/state/statecontainer.h"

#include <QStringList>

namespace kelm {

// The local pseudo-groups the sidebar offers: "📁 FILMS LOCAUX" and/or "📁 SÉRIES LOCALES" as
// present in the content list; empty while it loads or after an error.
extern const Provider<DerivedHolder<QStringList>> localCategoriesProvider;

} // namespace kelm
