/*
 * Ensures the data folder before building the notifier on it; a folder error goes back to the
 * caller and nothing is built.
 */
#include "catalogue/guide/epgprovider.h"

#include "core/clock.h"
#include "core/startup/datafolder.h"

namespace kelm {

Result<std::unique_ptr<EpgNotifier>> createEpgNotifier(StateContainer &container)
{
    Result<QString> folder = ensureDataFolder();
    if (!folder)
        return folder.error();
    return std::make_unique<EpgNotifier>(folder.value(), Settings::of(container), systemClock());
}

} // namespace kelm
