#pragma once

#include <QString>

namespace kelm {

class BoxStore;

// Empties an outdated channel cache: when channelsBox holds records and its first one is
// missing or older than the current schema, channelsBox is cleared and every per-profile
// cache ("storage_profile_…") in the data folder is deleted. Returns whether it migrated.
bool migrateChannelCache(BoxStore &store, const QString &dataFolder);

} // namespace kelm
