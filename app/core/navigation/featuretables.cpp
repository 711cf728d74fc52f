/*
 * Holds the process's one set of feature tables, empty until installFeatureTables replaces it as a
 * whole.
 */
#include "core/navigation/featuretables.h"

namespace kelm {

namespace {

FeatureTables &installed()
{
    static FeatureTables tables;
    return tables;
}

} // namespace

const FeatureTables &featureTables()
{
    return installed();
}

void installFeatureTables(FeatureTables tables)
{
    installed() = std::move(tables);
}

} // namespace kelm
