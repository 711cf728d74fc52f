#pragma once

#include "core/records/profile.h"
#include "core/state/statecontainer.h"

#include <QString>

namespace kelm {

// The account active now: the first one chosen at the last activation, or none (null).
// It holds the very record object of the profile list, and nothing clears it once set:
// deleting the account leaves it here until the next activation.
class ActiveProfileHolder : public StateHolder<ProfilePtr> {
    Q_OBJECT
public:
    ActiveProfileHolder() : StateHolder<ProfilePtr>(nullptr) {}

    void setActive(ProfilePtr profile) { publish(std::move(profile)); }

    // The suffix of per-profile settings keys: the active id, or "default" when none is active.
    QString profileKey() const;
};

inline const Provider<ActiveProfileHolder> activeProfileProvider{
    "activeProfileProvider",
    [](StateContainer &) -> Result<std::unique_ptr<ActiveProfileHolder>> {
        return std::make_unique<ActiveProfileHolder>();
    }};

} // namespace kelm
