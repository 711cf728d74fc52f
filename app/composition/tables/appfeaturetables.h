#pragma once

#include "core/navigation/featuretables.h"

namespace kelm {

// What each feature shows of the others in this application: the sidebar's tools (those whose
// screens exist) and the settings tabs that other features provide.
FeatureTables appFeatureTables();

} // namespace kelm
