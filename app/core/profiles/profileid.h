#pragma once

#include "core/result.h"

#include <QString>

namespace kelm {

// Whether `id` is a profile id as the store makes them: a canonical lower-case UUID
// (8-4-4-4-12 hex digits, no braces). Profile ids end up in box and file names, so any
// other text (a path separator, "..", a very long text) is refused where it enters.
bool isValidProfileId(const QString &id);

// The name of an account's content box: "storage_profile_" followed by its id, or an error
// for an id that isValidProfileId refuses. Every caller that names such a box goes through here.
Result<QString> profileCacheBoxName(const QString &id);

} // namespace kelm
