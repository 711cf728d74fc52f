#pragma once

#include "core/records/profile.h"
#include "core/result.h"

#include <QCoroTask>

#include <memory>
#include <vector>

namespace kelm {

// Turns the accounts chosen on the account screen into the working catalogue: the first one
// becomes active, their content is loaded and the home screen replaces the account screen.
// The account screen hands over the chosen records in list order and shows an error value in
// its red message bar; the composition layer installs the implementation at start-up.
class ProfileActivation {
public:
    virtual ~ProfileActivation() = default;
    virtual QCoro::Task<Result<void>> activateSelectedProfiles(std::vector<ProfilePtr> chosen) = 0;
};

// The installed activation; until the composition installs one, one that only answers with
// an error.
std::shared_ptr<ProfileActivation> profileActivation();
// Replaces the installed activation; null puts the placeholder back.
void installProfileActivation(std::shared_ptr<ProfileActivation> activation);

} // namespace kelm
