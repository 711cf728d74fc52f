/*
 * Gives settings keys a suffix that follows the active account at each call.
 */
#include "core/profiles/activeprofile.h"

namespace kelm {

QString ActiveProfileHolder::profileKey() const
{
    const ProfilePtr &active = value();
    return active ? active->id : QStringLiteral("default");
}

} // namespace kelm
