#pragma once

#include "core/accounts/profileactivation.h"

#include <memory>

namespace kelm {

// The activation the composition installs until the catalogue loading and the home screen
// are wired in: choosing accounts answers "activation not available yet", which the account
// screen shows in its red message bar.
std::shared_ptr<ProfileActivation> pendingActivation();

} // namespace kelm
